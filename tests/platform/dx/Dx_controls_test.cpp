// The component pack's controls: the page control's sheets and tabs, the ribbon skins' painting and
// life, the bar manager, and the GDI+ painting of alpha colours and checkerboards.
#include "platform/dx/cxPC.h"
#include "platform/dx/dxBar.h"
#include "platform/dx/dxGDIPlusClasses.h"
#include "platform/dx/dxRibbon.h"
#include "platform/dx/dxSkins.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"
#include "platform/win/Win_input.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page control whose clicks the test makes.
class Clicked_pages : public TcxPageControl {
public:
    using TcxPageControl::TcxPageControl;
    void click(TMouseButton button, int x, int y) { MouseDown(button, TShiftState(), x, y); }
};

struct PageControl : ::testing::Test {
    TcxTabSheet* sheet(const char16_t* caption) {
        auto* s = new TcxTabSheet(owner.get());
        s->SetCaption(caption);
        s->SetPageControl(pages);
        return s;
    }
    TObjectPtr<TComponent> owner = NewObject<TComponent>(nullptr);
    Clicked_pages* pages = new Clicked_pages(owner.get());
    int changes = 0;
};

TColor pixel(TBitmap& bitmap, int x, int y) {
    return TColor(bitmap.Canvas()->Pixels[x][y]);
}

} // namespace

TEST_F(PageControl, TheFirstSheetIsActiveAndTheActivePageMovesWhenItsSheetLeaves) {
    pages->OnChange = [&](TObject*) {
        ++changes;
    };
    TcxTabSheet* one = sheet(u"One");
    TcxTabSheet* two = sheet(u"Two");
    TcxTabSheet* three = sheet(u"Three");
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->ActivePage(), one);
    EXPECT_TRUE(one->Visible());
    EXPECT_FALSE(two->Visible());
    EXPECT_EQ(changes, 1);

    pages->SetActivePage(two);
    EXPECT_EQ(pages->ActivePage(), two);
    EXPECT_FALSE(one->Visible());
    EXPECT_TRUE(two->Visible());
    EXPECT_EQ(changes, 2);

    // A sheet of another control is not taken.
    Clicked_pages other(nullptr);
    auto* foreign = new TcxTabSheet(owner.get());
    foreign->SetPageControl(&other);
    pages->SetActivePage(foreign);
    EXPECT_EQ(pages->ActivePage(), two);
    foreign->SetPageControl(nullptr);

    // The active sheet leaves: the first one left takes its place.
    two->SetPageControl(nullptr);
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), one);
    EXPECT_EQ(two->PageControl(), nullptr);
    EXPECT_EQ(two->Parent(), nullptr);

    // The active sheet is freed while the control lives on (as an owner frees its components): it
    // leaves the pages too.
    pages->SetActivePage(three);
    three->Free();
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(pages->ActivePage(), one);
    one->SetPageControl(nullptr);
    EXPECT_EQ(pages->PageCount(), 0);
    EXPECT_EQ(pages->ActivePage(), nullptr);
}

// Keys must reach what the user sees: the focus on a page that goes moves to the first control of the
// page shown, in tab order, or to the page control when that page has none; a focus outside the pages
// stays where it is.
TEST(PageControlFocus, TheFocusOnAPageThatGoesMovesToThePageShown) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    auto* outside = new TEdit(form.get());
    outside->SetParent(form.get());
    outside->SetBounds(5, 5, 80, 20);
    auto* pages = new TcxPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetBounds(0, 40, 400, 260);
    auto page = [&](std::initializer_list<int> tops) {
        auto* s = new TcxTabSheet(form.get());
        s->SetPageControl(pages);
        std::vector<TEdit*> edits;
        for (int top : tops) {
            auto* e = new TEdit(form.get());
            e->SetParent(s);
            e->SetBounds(10, top, 80, 20);
            edits.push_back(e);
        }
        return std::pair{s, edits};
    };
    auto [first, firstEdits] = page({10, 40});
    auto [second, secondEdits] = page({10, 40});
    auto [empty, none] = page({});
    secondEdits[1]->SetTabOrder(0); // the lower one comes first in tab order
    form->Show();

    firstEdits[1]->SetFocus();
    pages->SetActivePage(second);
    EXPECT_TRUE(secondEdits[1]->Focused());
    pages->SetActivePage(empty);
    EXPECT_TRUE(pages->Focused());
    pages->SetActivePage(first);
    EXPECT_TRUE(pages->Focused()) << "the page control had the focus, not the page that went";

    outside->SetFocus();
    pages->SetActivePage(second);
    EXPECT_TRUE(outside->Focused());
}

TEST_F(PageControl, TheSheetsFillTheControlBelowTheTabsAndAClickOnATabShowsItsSheet) {
    pages->SetBounds(0, 0, 300, 200);
    TcxTabSheet* hidden = sheet(u"Hidden");
    hidden->TabVisible = false;
    TcxTabSheet* first = sheet(u"First");
    TcxTabSheet* second = sheet(u"Second");
    pages->Realign();
    EXPECT_EQ(first->BoundsRect(), TRect(0, TcxPageControl::TabHeight, 300, 200));

    // The tabs stand side by side from x = 2, a hidden sheet without one.
    int firstWidth = pages->Canvas()->TextWidth(u"First") + 16;
    int secondX = 2 + firstWidth + 1;
    pages->click(mbRight, secondX, 5);
    pages->click(mbLeft, secondX, TcxPageControl::TabHeight + 5);
    EXPECT_EQ(pages->ActivePage(), hidden);
    pages->click(mbLeft, secondX, 5);
    EXPECT_EQ(pages->ActivePage(), second);
    pages->click(mbLeft, 3, 5);
    EXPECT_EQ(pages->ActivePage(), first);
}

TEST_F(PageControl, SheetsTakeTheFaceOfTheSkinNamed) {
    TcxTabSheet* one = sheet(u"One");
    TcxTabSheet* two = sheet(u"Two");
    struct Case {
        const char16_t* skin;
        TColor face;
    };
    for (const Case& c :
         {Case{u"Office2013DarkGray", TColor(0x4A4A4A)}, Case{u"Office2010Black", TColor(0x4A4A4A)},
          Case{u"Office2007Blue", TColor(0xF7E9DB)}, Case{u"NoSuchSkin", clBtnFace}}) {
        pages->LookAndFeel.SkinName = c.skin;
        pages->LookAndFeelChanged();
        EXPECT_EQ(one->Color(), c.face) << UnicodeString(c.skin).toUtf8();
        EXPECT_EQ(two->Color(), c.face) << UnicodeString(c.skin).toUtf8();
    }
}

// The strip of tabs takes the skin's face across the whole control, beside the tabs too, whatever the
// control's own colour (light by default, which a dark skin left showing); the current tab its own colour.
TEST_F(PageControl, TheTabStripIsPaintedInTheSkinsColoursBesideTheTabsToo) {
    pages->SetBounds(0, 0, 300, 100);
    sheet(u"Columns");
    sheet(u"Preview");
    auto* tabs = new TcxTabControl(owner.get());
    tabs->SetBounds(0, 0, 300, 100);
    tabs->Tabs()->Add(u"Report");
    tabs->TabIndex = 0;
    for (const char16_t* skin : {u"Office2013White", u"Office2007Blue", u"Office2013DarkGray"}) {
        const TcxSkinColors& skinColours = cxSkinColors(skin);
        const TColor face = TColor(ColorToRGB(skinColours.face)),
                     active = TColor(ColorToRGB(skinColours.activeTab));
        std::string name = UnicodeString(skin).toUtf8();
        pages->LookAndFeel.SkinName = skin;
        pages->LookAndFeelChanged();
        tabs->LookAndFeel.SkinName = skin;
        for (TControl* control : {static_cast<TControl*>(pages), static_cast<TControl*>(tabs)}) {
            TBitmap bitmap(300, 100);
            control->PaintTo(bitmap.Canvas()->Handle(), 0, 0);
            for (int y : {0, 5, TcxPageControl::TabHeight - 1}) {
                EXPECT_EQ(pixel(bitmap, 299, y), face) << name << " beside the tabs, row " << y;
                EXPECT_EQ(pixel(bitmap, 200, y), face) << name << " beside the tabs, row " << y;
            }
            EXPECT_EQ(pixel(bitmap, 0, 10), face) << name << " left of the first tab";
            EXPECT_EQ(pixel(bitmap, 5, 4), active) << name << " the current tab";
        }
    }
}

namespace {

// A form with a page control of three pages (the middle one without a tab), an edit on each page, and on
// the last page a page control of its own with one page.
struct PageKeys : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TcxPageControl* pages = new TcxPageControl(form.get());
    std::vector<TcxTabSheet*> sheets;
    std::vector<TEdit*> edits;
    TEdit* inner = nullptr;
    void SetUp() override {
        form->SetBounds(100, 100, 400, 300);
        pages->SetParent(form.get());
        pages->SetBounds(0, 0, 400, 300);
        for (const char16_t* caption : {u"Columns", u"Objects", u"Preview"}) {
            auto* s = new TcxTabSheet(form.get());
            s->SetCaption(caption);
            s->SetPageControl(pages);
            auto* e = new TEdit(form.get());
            e->SetParent(s);
            e->SetBounds(10, 10, 80, 20);
            sheets.push_back(s);
            edits.push_back(e);
        }
        sheets[1]->TabVisible = false;
        auto* options = new TcxPageControl(form.get());
        options->SetParent(sheets[2]);
        options->SetBounds(10, 40, 200, 100);
        auto* only = new TcxTabSheet(form.get());
        only->SetCaption(u"Report");
        only->SetPageControl(options);
        inner = new TEdit(form.get());
        inner->SetParent(only);
        inner->SetBounds(5, 5, 80, 20);
        form->Show();
    }
};

} // namespace

// Ctrl+Tab and Ctrl+PgDn turn to the next page with a tab, Ctrl+Shift+Tab and Ctrl+PgUp back, round the
// ends, from wherever the focus is inside; the focus goes to the page shown. A page control with one page
// inside lets the key through to the one around it.
TEST_F(PageKeys, CtrlTabAndCtrlPageKeysTurnThePagesWithTabs) {
    edits[0]->SetFocus();
    struct Step {
        UINT key;
        unsigned shift;
        int page;
    } steps[] = {{VK_TAB, win::Ctrl, 2},
                 {VK_TAB, win::Ctrl, 0},
                 {VK_NEXT, win::Ctrl, 2},
                 {VK_PRIOR, win::Ctrl, 0},
                 {VK_TAB, win::Ctrl | win::Shift, 2}};
    for (const Step& s : steps) {
        win::pressKey(s.key, s.shift);
        EXPECT_EQ(pages->ActivePage(), sheets[size_t(s.page)]) << s.key << " " << s.shift;
        EXPECT_TRUE(edits[size_t(s.page)]->Focused()) << s.key << " " << s.shift;
    }
    inner->SetFocus();
    win::pressKey(VK_TAB, win::Ctrl);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    EXPECT_TRUE(edits[0]->Focused());
    // Without Ctrl, Tab still moves the focus and PgDn stays the control's.
    win::pressKey(VK_NEXT);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

// With the focus on the tabs, the arrows turn the pages (stopping at the ends), the current tab shows the
// focus mark, and a screen reader reads the tabs as page tabs, the current one selected and focused.
TEST_F(PageKeys, TheTabsTakeTheArrowsShowTheFocusAndReadAsPageTabs) {
    edits[0]->SetFocus();
    TObjectPtr<TBitmap> unfocused = NewObject<TBitmap>();
    unfocused->SetSize(pages->Width(), TcxPageControl::TabHeight);
    pages->PaintTo(unfocused->Canvas()->Handle(), 0, 0);
    pages->SetFocus();
    TObjectPtr<TBitmap> focused = NewObject<TBitmap>();
    focused->SetSize(pages->Width(), TcxPageControl::TabHeight);
    pages->PaintTo(focused->Canvas()->Handle(), 0, 0);
    // The dotted mark runs along the top of the current tab, inside its frame, in the caption's colour.
    int tabWidth = pages->Canvas()->TextWidth(u"Columns") + 16, marked = 0;
    for (int x = 5; x < 2 + tabWidth - 3; ++x) {
        marked += pixel(*focused, x, 4) == ColorToRGB(clWindowText);
        EXPECT_NE(pixel(*unfocused, x, 4), ColorToRGB(clWindowText)) << x;
    }
    EXPECT_GT(marked, tabWidth / 3);

    EXPECT_EQ(win::readAccessible(pages->Handle()),
              (std::vector<std::u16string>{u"\"\" page tab list, focused focusable",
                                           u"1: \"Columns\" page tab, selected focused focusable selectable",
                                           u"2: \"Preview\" page tab, focusable selectable"}));
    win::pressKey(VK_RIGHT);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_TRUE(pages->Focused()) << "the tabs keep the focus";
    win::pressKey(VK_RIGHT);
    EXPECT_EQ(pages->ActivePage(), sheets[2]) << "the arrows stop at the last tab";
    EXPECT_EQ(win::readAccessible(pages->Handle())[2],
              u"2: \"Preview\" page tab, selected focused focusable selectable");
    win::pressKey(VK_LEFT);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

// A button part's state picks its face; every state but the normal one is framed.
TEST(RibbonSkins, ButtonStatesPaintTheirFacesAndNormalIsUnframed) {
    TdxBlueRibbonSkin skin;
    const TColor frame = TColor(0xA0785A);
    struct Case {
        int state;
        TColor face;
    };
    for (const Case& c : {Case{2, TColor(0xFFEBDA)}, Case{3, TColor(0x9DE4FF)}, Case{4, TColor(0x4BB0FB)},
                          Case{6, TColor(0x78C8FD)}, Case{7, TColor(0x4BB0FB)}}) {
        TBitmap bitmap(40, 22);
        skin.DrawSmallButton(bitmap.Canvas(), TRect(0, 0, 40, 22), c.state);
        EXPECT_EQ(pixel(bitmap, 20, 11), c.face) << c.state;
        EXPECT_EQ(pixel(bitmap, 0, 11), c.state == 2 ? c.face : frame) << c.state;
    }
    // Without a canvas or with an empty rectangle the part is recorded and nothing is painted.
    skin.painted.clear();
    skin.DrawLargeButtonGlyph(nullptr, TRect(0, 0, 10, 10), 3);
    TBitmap untouched(10, 10);
    skin.DrawLargeButtonDropButton(untouched.Canvas(), TRect(5, 5, 5, 9), 4);
    EXPECT_EQ(pixel(untouched, 5, 6), clWhite);
    EXPECT_EQ(skin.painted,
              (std::vector<std::string>{"large-button-main 3 0,0,10,10", "large-button-drop 4 5,5,5,9"}));
}

TEST(RibbonSkins, ASeparatorRunsAlongTheLongerSide) {
    TdxWhiteRibbon2013Skin skin;
    const TColor frame = TColor(0xABABAB);
    TBitmap bitmap(40, 40);
    skin.DrawSeparator(bitmap.Canvas(), TRect(0, 0, 30, 10)); // wide: across at y = 5
    EXPECT_EQ(pixel(bitmap, 15, 5), frame);
    EXPECT_EQ(pixel(bitmap, 15, 2), clWhite);
    skin.DrawSeparator(bitmap.Canvas(), TRect(0, 20, 6, 40)); // tall: down at x = 3
    EXPECT_EQ(pixel(bitmap, 3, 30), frame);
    EXPECT_EQ(pixel(bitmap, 1, 30), clWhite);
}

TEST(RibbonSkins, TheRibbonOwnsItsColourSchemeAndTakesItsName) {
    const int before = TdxCustomRibbonSkin::liveCount;
    {
        TObjectPtr<TdxRibbon> ribbon = NewObject<TdxRibbon>(nullptr);
        ribbon->SetColorScheme(new TdxBlackRibbon2010Skin);
        EXPECT_EQ(ribbon->ColorSchemeName, u"Black2010");
        ribbon->SetColorScheme(new TdxWhiteRibbon2013Skin);
        EXPECT_EQ(ribbon->ColorSchemeName, u"White2013");
        EXPECT_EQ(TdxCustomRibbonSkin::liveCount, before + 1);
        ribbon->SetColorScheme(nullptr);
        EXPECT_EQ(ribbon->ColorSchemeName, u"");
        EXPECT_EQ(TdxCustomRibbonSkin::liveCount, before);
        ribbon->SetColorScheme(new TdxBlueRibbonSkin);
        TdxRibbonTab* tab = ribbon->AddTab(u"Metrolis");
        EXPECT_EQ(ribbon->Tab(0), tab);
        EXPECT_EQ(ribbon->Tab(0)->Caption, u"Metrolis");
    }
    EXPECT_EQ(TdxCustomRibbonSkin::liveCount, before);
}

TEST(BarManager, BarsKeepTheirCaptionsAndOnlyEnabledItemsClick) {
    TObjectPtr<TdxBarManager> manager = NewObject<TdxBarManager>(nullptr);
    TdxBar* bar = manager->AddBar(u"Metrolis");
    EXPECT_EQ(manager->Bars()->Count(), 1);
    EXPECT_EQ(manager->Bar(0), bar);
    EXPECT_EQ(bar->Caption, u"Metrolis");
    TdxBarLargeButton button(manager.get());
    int clicks = 0;
    button.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
    };
    button.Click();
    button.Enabled = false;
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(GdiPlusPainting, AlphaColoursResolveSystemColoursAndSwapToArgb) {
    EXPECT_EQ(dxColorToAlphaColor(clRed), ARGB(0xFFFF0000));
    EXPECT_EQ(dxColorToAlphaColor(TColor(0x123456), 0x80), ARGB(0x80563412));
    EXPECT_EQ(dxColorToAlphaColor(clBtnFace, 0), ARGB(0x00F0F0F0));
}

TEST(GdiPlusPainting, CheckerboardsAlternateAndClipTheirLastSquares) {
    TBitmap bitmap(12, 12);
    dxDrawCheckerboard(bitmap.Canvas()->Handle(), TRect(0, 0, 10, 6), clRed, clBlue, 4, 255);
    EXPECT_EQ(pixel(bitmap, 0, 0), clRed);
    EXPECT_EQ(pixel(bitmap, 4, 0), clBlue);
    EXPECT_EQ(pixel(bitmap, 0, 4), clBlue);
    EXPECT_EQ(pixel(bitmap, 4, 5), clRed);
    EXPECT_EQ(pixel(bitmap, 9, 5), clBlue);
    EXPECT_EQ(pixel(bitmap, 10, 0), clWhite);
    EXPECT_EQ(pixel(bitmap, 0, 6), clWhite);
    // No squares of no size.
    TBitmap blank(4, 4);
    dxDrawCheckerboard(blank.Canvas()->Handle(), TRect(0, 0, 4, 4), clRed, clBlue, 0, 255);
    EXPECT_EQ(pixel(blank, 0, 0), clWhite);
}

TEST(GdiPlusPainting, TheRectangleOutlinesInsideItsEdgesAndLeavesOutWhatHasNoAlpha) {
    TdxGPPaintCanvas& canvas = dxGPPaintCanvas();
    TBitmap bitmap(20, 20);
    canvas.BeginPaint(bitmap.Canvas()->Handle(), TRect(0, 0, 20, 20));
    canvas.Rectangle(TRect(2, 2, 12, 12), clRed, clBlue, 1, gppsSolid, 255, 255);
    // No outline: the fill reaches the edges.
    canvas.Rectangle(TRect(14, 14, 18, 18), clRed, clLime, 1, gppsSolid, 0, 255);
    canvas.EndPaint();
    EXPECT_EQ(pixel(bitmap, 2, 6), clRed);
    EXPECT_EQ(pixel(bitmap, 11, 6), clRed);
    EXPECT_EQ(pixel(bitmap, 6, 6), clBlue);
    EXPECT_EQ(pixel(bitmap, 12, 6), clWhite);
    EXPECT_EQ(pixel(bitmap, 14, 14), clLime);
    EXPECT_EQ(pixel(bitmap, 17, 17), clLime);
    // After EndPaint nothing is drawn.
    canvas.Rectangle(TRect(0, 0, 20, 20), clRed, clRed, 1, gppsSolid, 255, 255);
    EXPECT_EQ(pixel(bitmap, 0, 0), clWhite);
}
