// The library's panel, caption panel and custom button: their painting, collapsing by a click on the
// caption bar, the drop-down menu, and drawing routines that go when the design that installed them goes.
#include "tests/support/Controls_fixture.h"

#include "platform/vcl/StdCtrls.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

namespace {

// Paints panels and custom buttons into bitmaps to read single pixels or count drawing calls, and
// clicks them on a shown form to check collapsing and the drop-down menu. The drawing routines are
// static members of the button class, shared by its buttons and installed by the constructor of a
// design. A design must therefore take its routines away when it is destroyed, unless a newer one
// has replaced them. Each design here is a local of its test, so none is left installed for the
// next.
TColor pixel(TBitmap* bmp, int x, int y) {
    return bmp->Canvas()->Pixels[x][y];
}

using Panels = Form_fixture;

TEST_F(Panels, APanelFillsWithItsColourOrItsGradient) {
    auto* panel = add<ZK_Panel>(0, 0, 40, 40);
    // Without a bevel only the fill is painted.
    panel->BevelOuter = bvNone;
    panel->SetColor(clRed);
    EXPECT_EQ(pixel(painted(panel).get(), 20, 20), clRed) << "both gradient colours 0: its own colour";
    // Both ends of the gradient are blue, so the middle pixel is exactly blue whatever way the
    // gradient runs.
    panel->set_grad(1, clBlue);
    panel->set_grad(0, clBlue);
    EXPECT_EQ(pixel(painted(panel).get(), 20, 20), clBlue);
    panel->BevelOuter = bvLowered;
    panel->set_colors(0, clGreen);
    EXPECT_EQ(pixel(painted(panel).get(), 0, 0), clGreen) << "lowered: the dark colour at the top-left";
}

TEST_F(Panels, ACaptionPanelCollapsesByItsCaptionBarOnlyAndComesBackToItsHeight) {
    auto* panel = add<ZK_CaptionPanel>(10, 10, 200, 150);
    auto* child = add<TEdit>(0, 0, 50, 20, panel);
    form->Show();
    EXPECT_GE(child->Top(), 0);
    // The child's bounds must count from the panel's client origin: adding that origin's screen
    // position gives the same row as asking the child itself. A caption bar counted twice or left
    // out would break the equality.
    EXPECT_EQ(child->BoundsRect().top + panel->ClientToScreen(TPoint(0, 0)).y,
              child->ClientToScreen(TPoint(0, 0)).y);
    TPoint below = panel->ClientToScreen(TPoint(100, 100));
    win::click(POINT{below.x, below.y});
    EXPECT_TRUE(panel->Expanded());

    // The handler reads this variable at each call, so changing it later changes the reply without
    // a new handler.
    bool allow = false;
    panel->OnCollapse = [&](TObject*, bool& a) {
        a = allow;
    };
    // The point is worked out once and used for all three clicks on the bar. Collapsing changes
    // the height but not the top, so it stays on the bar.
    TPoint bar = panel->ClientToScreen(TPoint(100, 5));
    win::click(POINT{bar.x, bar.y});
    EXPECT_TRUE(panel->Expanded()) << "the handler refused";
    EXPECT_TRUE(child->Visible());

    allow = true;
    win::click(POINT{bar.x, bar.y});
    EXPECT_FALSE(panel->Expanded());
    // Collapsed, the panel keeps its caption bar and one more pixel row.
    EXPECT_EQ(panel->Height(), panel->CaptionHeight() + 1);
    EXPECT_FALSE(child->Visible());
    win::click(POINT{bar.x, bar.y});
    EXPECT_TRUE(panel->Expanded());
    // The height from before the collapse is remembered, not worked out from the content.
    EXPECT_EQ(panel->Height(), 150);
    EXPECT_TRUE(child->Visible());
}

// A design that counts what it was asked to paint.
class Counting_design : public ZK_button_design {
public:
    Counting_design() { install_button_routines(); }
    int normal = 0, hover = 0, down = 0;

protected:
    void draw_normal(ZK_custom_button*, TCanvas*) override { ++normal; }
    void draw_hover(ZK_custom_button*, TCanvas*) override { ++hover; }
    void draw_down(ZK_custom_button*, TCanvas*) override { ++down; }
};

using Custom_button = Form_fixture;

TEST_F(Custom_button, RoutinesGoWithTheDesignThatInstalledThem) {
    auto* button = add<ZK_custom_button>(10, 10, 60, 24);
    button->SetCaption(u"Run");
    auto first = std::make_unique<Counting_design>();
    painted(button);
    EXPECT_EQ(first->normal, 1);
    first.reset();
    EXPECT_FALSE(ZK_custom_button::m_draw_normal.draw);
    painted(button); // would call into the deleted design

    auto older = std::make_unique<Counting_design>();
    // Created second, so its routines replace those of the older design, which is then destroyed
    // first.
    Counting_design current;
    older.reset(); // no longer the installer: the current routines stay
    painted(button);
    EXPECT_EQ(current.normal, 1);
}

TEST_F(Custom_button, DisabledDownButtonIsPaintedNormallyOnceAndWithoutRoutinesOnlyItsCaption) {
    auto* button = add<ZK_custom_button>(10, 10, 60, 24);
    button->SetCaption(u"Run");
    painted(button); // nothing installed: no routine runs
    Counting_design design;
    // The group comes before the down state, since a VCL speed button stays down only as a member
    // of a group.
    button->GroupIndex = 1;
    button->SetDown(true);
    button->SetEnabled(false);
    painted(button);
    EXPECT_EQ(design.normal, 1) << "as the background only";
    button->DownWhenDisabled = false;
    painted(button);
    // The counter is not reset between paintings, so 2 means one call in this one.
    EXPECT_EQ(design.normal, 2) << "once more over everything";
}

TEST_F(Custom_button, WholeButtonDropDownOpensTheMenuFromAnyPointAndNoClickFollows) {
    auto* button = add<ZK_custom_button>(10, 10, 80, 24);
    auto* menu = new TPopupMenu(form.get());
    auto* source = new TMenuItem(form.get());
    auto* sub = new TMenuItem(nullptr);
    sub->Caption = u"First";
    // The item is created without an owner and belongs to the source through this call.
    source->Add(sub);
    button->PopupMenu = menu;
    button->setMenuItem(source);
    button->WholeBtnDropDown = true;
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
    };
    form->Show();
    TPoint p = button->ClientToScreen(TPoint(5, 5));
    win::click(POINT{p.x, p.y});
    EXPECT_EQ(menu->PopupCount, 1);
    // The menu opens at the button's lower left corner, not at the point clicked.
    EXPECT_EQ(menu->PopupPoint, button->ClientToScreen(TPoint(0, button->Height())));
    // The popup menu was created empty; its one item comes from the source item set on the button.
    ASSERT_EQ(menu->Items()->Count(), 1);
    EXPECT_EQ(menu->Items()->Items(0)->Caption, u"First");
    EXPECT_EQ(clicks, 0);

    button->WholeBtnDropDown = false;
    win::click(POINT{p.x, p.y});
    EXPECT_EQ(clicks, 1) << "outside the drop-down zone a press is a click";
    // Three pixels inside the right edge, x = 77 of 80, lies in the drop-down zone. The menu count
    // rises to 2 and the click count stays at 1.
    TPoint zone = button->ClientToScreen(TPoint(button->Width() - 3, 5));
    win::click(POINT{zone.x, zone.y});
    EXPECT_EQ(menu->PopupCount, 2);
    EXPECT_EQ(clicks, 1);
}

} // namespace
