// The date picker typed into, the splitter's three looks read back pixel by pixel, and the summary
// panel's width and held-back painting.
#include "tests/support/Controls_fixture.h"

#include "platform/vcl/StdCtrls.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/controls/Zk_sum_panel.h"

namespace {

using Date_picker = Form_fixture;

TEST_F(Date_picker, EscRestoresTheDateOfTheEntryAndEnterMovesOn) {
    auto* picker = add<ZK_date_picker>(10, 10, 120, 22);
    auto* next = add<TEdit>(10, 40, 120, 22);
    picker->SetText(u"2024-02-28");
    // Set before the picker is entered: the colour is expected on entry and gone again once Enter
    // has moved the focus on.
    picker->set_color(3, clYellow);
    form->Show();
    picker->SetFocus();
    EXPECT_EQ(picker->Color(), clYellow);
    // 2024 is a leap year, so one step up from 28 February is the 29th and not 1 March.
    win::pressKey(VK_UP);
    EXPECT_EQ(picker->Text(), u"2024-02-29");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(picker->Text(), u"2024-02-28");
    EXPECT_TRUE(picker->Aborted());
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), next);
    EXPECT_EQ(picker->Color(), clWindow);
    picker->SetText(u"2024-02-30");
    EXPECT_EQ(picker->Text(), u"2024-02-28") << "an impossible date changes nothing";
}

using Splitter = Form_fixture;

TEST_F(Splitter, DotsLieFourPixelsApartAroundTheCentre) {
    auto* holder = add<TPanel>(0, 0, 50, 100);
    holder->BevelOuter = bvNone;
    auto* vertical = add<ZK_splitter>(0, 0, 6, 100, holder);
    vertical->Beveled = true;
    vertical->setBevelType(bvtDots);
    vertical->SetColor(clWhite);
    vertical->setColorBorderLo(clBlack);
    // The row numbers expected below hold for a splitter 100 pixels high, so a different size
    // stops the test first.
    ASSERT_EQ(vertical->Height(), 100);
    ASSERT_EQ(vertical->Width(), 6);
    auto bmp = painted(vertical);
    std::vector<int> dots;
    // Records the first row of each black run, so a dot more than one pixel high counts once. The
    // test for y == 0 keeps the look at the row above inside the bitmap.
    for (int y = 0; y < 100; ++y)
        if (bmp->Canvas()->Pixels[2][y] == clBlack && (y == 0 || bmp->Canvas()->Pixels[2][y - 1] != clBlack))
            dots.push_back(y);
    // Five dots from 39 to 39 + 4 * 4 = 55, with the middle one at 47.
    EXPECT_EQ(dots, (std::vector<int>{39, 43, 47, 51, 55}));
    EXPECT_EQ(TColor(bmp->Canvas()->Pixels[1][39]), clWhite);
}

TEST_F(Splitter, HorizontalBevelsSwapTheirColoursBetweenLoweredAndRaised) {
    auto* splitter = add<ZK_splitter>(0, 0, 40, 6);
    splitter->SetAlign(alTop);
    splitter->SetHeight(6);
    splitter->Beveled = true;
    splitter->SetColor(clWhite);
    splitter->setColorBorderLo(clBlack);
    splitter->setColorBorderHi(clRed);
    // Paints anew on each call, so the second reading shows the bevel type set in between.
    auto lines = [&] {
        auto bmp = painted(splitter);
        std::vector<TColor> column;
        for (int y = 0; y < 6; ++y)
            column.push_back(bmp->Canvas()->Pixels[20][y]);
        return column;
    };
    // Before a type is set the bevel is lowered: Lo, face, Hi in rows 0 to 2 and again in rows 3
    // to 5. Raised swaps Lo and Hi and leaves the face rows alone.
    EXPECT_EQ(lines(), (std::vector<TColor>{clBlack, clWhite, clRed, clBlack, clWhite, clRed}));
    splitter->setBevelType(bvtRaised);
    EXPECT_EQ(lines(), (std::vector<TColor>{clRed, clWhite, clBlack, clRed, clWhite, clBlack}));
}

using Sum_panel = Form_fixture;

TEST_F(Sum_panel, WidthFollowsTheCaptionAboveMinWidth) {
    auto* panel = add<ZK_sum_panel>(0, 0, 50, 24);
    panel->MinWidth = 200;
    panel->set_caption(u"Sum");
    EXPECT_EQ(panel->Width(), 200);
    // Eighty wide letters need more than 200 pixels, so the text now decides the width instead of
    // MinWidth.
    panel->set_caption(UnicodeString(80, u'W'));
    EXPECT_GT(panel->Width(), 200);
    EXPECT_GT(ZK_sum_panel::GetPanelTextSize(panel), 4);
}

// Counts its paints.
class Counting_sum_panel : public ZK_sum_panel {
public:
    using ZK_sum_panel::ZK_sum_panel;
    int paints = 0;

protected:
    void Paint() override {
        ++paints;
        ZK_sum_panel::Paint();
    }
};

TEST_F(Sum_panel, HeldBackPaintingIsValidatedAndTheLastEndUpdateRepaints) {
    auto* panel = add<Counting_sum_panel>(0, 0, 100, 24);
    form->Show();
    Application->ProcessMessages();
    // Showing the form may already have painted the panel, so counting starts after those messages
    // are processed.
    panel->paints = 0;
    panel->BeginUpdate();
    panel->BeginUpdate();
    panel->Invalidate();
    // Windows goes on producing WM_PAINT while a window has an update region, so a held-back paint
    // must still validate it.
    panel->Perform(WM_PAINT);
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(panel->Handle(), &pending, FALSE)) << "the held-back paint is validated";
    Application->ProcessMessages();
    EXPECT_EQ(panel->paints, 0);
    // BeginUpdate was called twice, so after this first EndUpdate one hold is still open and
    // nothing may be painted.
    panel->EndUpdate();
    Application->ProcessMessages();
    EXPECT_EQ(panel->paints, 0);
    // The earlier paint request was validated away, so the last EndUpdate has to ask for the
    // repaint itself.
    panel->EndUpdate();
    Application->ProcessMessages();
    EXPECT_EQ(panel->paints, 1);
}

} // namespace
