// The design over a form of every class it knows: skins by theme word, colours by Tag and exact class,
// the ribbon skin's life, and the custom buttons painted through the skin.
#include "Windows_fixture.h"

#include "platform/dx/cxPC.h"
#include "platform/dx/dxBar.h"
#include "platform/dx/dxRibbon.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "windows/Update_design.h"
#include "windows/Window_layer.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

// No plug-in object lives in this program.
cpp::PluginBase* cpp::createPlugin(HMODULE) {
    return nullptr;
}

namespace {

using windows_test::hostColor;

class Own_panel : public ZK_Panel {
public:
    using ZK_Panel::ZK_Panel;
    VCL_CLASS_INFO(Own_panel, ZK_Panel)
};

struct Design_test : windows_test::WindowsTest {
    template <typename T> T* add(TWinControl* parent, int32_t tag = 0) {
        auto* control = new T(form.get());
        control->SetParent(parent);
        control->Tag = tag;
        return control;
    }
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
};

TEST_F(Design_test, ThemeWordsChooseTheSkinsAndTheSplitterReadsTheWholeWord) {
    struct Case {
        uint32_t word;
        const char16_t *lookAndFeel, *bars, *ribbon;
        int bevel;
    };
    for (const Case& c : {Case{0, u"Office2013White", u"Office2013LightGray", u"White2013", 3},
                          Case{1, u"Office2007Blue", u"Office2007Blue", u"Blue", 2},
                          Case{2, u"Office2013DarkGray", u"Office2010Black", u"Black2010", 2},
                          Case{0x0102, u"Office2013DarkGray", u"Office2010Black", u"Black2010", 1}}) {
        theme(c.word);
        TObjectPtr<TForm> f = NewObject<TForm>(nullptr);
        auto* pages = new TcxPageControl(f.get());
        pages->SetParent(f.get());
        auto* tabs = new TcxTabControl(f.get());
        tabs->SetParent(f.get());
        auto* ribbon = new TdxRibbon(f.get());
        ribbon->SetParent(f.get());
        auto* bars = new TdxBarManager(f.get());
        auto* splitter = new ZK_splitter(f.get());
        splitter->SetParent(f.get());
        splitter->setBevelType(1);
        vcl_zk::UpdateDesign design(id);
        design.applyToControl(f.get());
        EXPECT_EQ(pages->LookAndFeel.SkinName, c.lookAndFeel) << c.word;
        EXPECT_FALSE(pages->LookAndFeel.NativeStyle);
        EXPECT_EQ(tabs->LookAndFeel.SkinName, c.lookAndFeel) << c.word;
        EXPECT_EQ(bars->LookAndFeel.SkinName, c.bars) << c.word;
        EXPECT_EQ(ribbon->ColorSchemeName, c.ribbon) << c.word;
        EXPECT_EQ(design.ribbonSkin()->Name(), c.ribbon) << c.word;
        EXPECT_EQ(int(splitter->BevelType()), c.bevel) << c.word;
        EXPECT_TRUE(splitter->Beveled);
        EXPECT_EQ(splitter->Color(), hostColor(1));
        EXPECT_EQ(splitter->ColorBorderHi(), hostColor(0));
        EXPECT_EQ(splitter->ColorBorderLo(), hostColor(5));
    }
}

TEST_F(Design_test, PanelsTakeTheirColourByTagAndBothBorders) {
    struct Case {
        uint32_t theme;
        int32_t tag;
        bool parentColor;
        TColor color; // clNone: untouched
        TColor borderHi;
    };
    for (const Case& c :
         {Case{0, 1, false, hostColor(1), hostColor(0)}, Case{0, 2, false, hostColor(2), hostColor(0)},
          Case{1, 3, false, hostColor(3), hostColor(4)}, Case{1, 0, false, hostColor(0), hostColor(4)},
          Case{2, 7, false, hostColor(0), hostColor(4)}, Case{2, -1, true, clNone, hostColor(4)},
          Case{0x0100, -2, false, TColor(0x123456), hostColor(0)}}) {
        theme(c.theme);
        auto* outer = add<TPanel>(form.get());
        outer->SetColor(TColor(0x654321));
        auto* panel = add<ZK_Panel>(outer, c.tag);
        panel->SetColor(TColor(0x123456));
        vcl_zk::UpdateDesign(id).applyToControl(form.get());
        EXPECT_EQ(panel->ParentColor(), c.parentColor) << c.tag;
        EXPECT_EQ(panel->Color(), c.parentColor ? outer->Color() : c.color) << c.tag;
        EXPECT_EQ(panel->ColorBorderHi(), c.borderHi) << c.tag;
        EXPECT_EQ(panel->ColorBorderLo(), hostColor(5)) << c.tag;
    }
}

TEST_F(Design_test, ClassesAreMatchedExactlyAndContainersAreWalked) {
    auto* own = add<Own_panel>(form.get(), 2);
    own->SetColor(TColor(0x123456));
    auto* inner = add<ZK_Panel>(own, 1);
    auto* pages = add<TcxPageControl>(form.get());
    auto* sheet = new TcxTabSheet(form.get());
    sheet->SetPageControl(pages);
    sheet->Tag = 1;
    sheet->SetColor(TColor(0x111111));
    auto* onSheet = add<ZK_Panel>(sheet, 3);
    form->Tag = 2;
    vcl_zk::UpdateDesign(id).applyToControl(form.get());
    EXPECT_EQ(form->Color(), hostColor(2));
    // A panel subclass is walked as a windowed control, not coloured as a panel.
    EXPECT_EQ(own->Color(), TColor(0x123456));
    EXPECT_EQ(own->ColorBorderLo(), clBtnShadow);
    EXPECT_EQ(inner->Color(), hostColor(1));
    // The sheets take no colour of Pelorin's by their Tag but their skin's face; their children are designed.
    EXPECT_EQ(sheet->Color(), cxSkinColors(pages->LookAndFeel.SkinName).face);
    EXPECT_NE(sheet->Color(), hostColor(1));
    EXPECT_EQ(onSheet->Color(), hostColor(3));
}

// Text painted straight on a themed background takes Pelorin's text colour, or a dark theme hides it;
// text on a control's own background (a box of its own colour) keeps the control's font; an edit takes
// Pelorin's window colour and text colour, so that no light field stays on a dark window.
TEST_F(Design_test, TextOnTheThemedBackgroundTakesTheTextColour) {
    // Pelorin's dark theme: dark panels, light text.
    theme(2);
    const TColor light = TColorOf(0xF0F0F0);
    pelorin::host().guiColors[0] = 0x3C3C3C;
    pelorin::host().guiColors[10] = uint32_t(light);
    auto* panel = add<ZK_Panel>(form.get());
    auto* radio = add<TRadioButton>(panel);
    radio->SetParentColor(true);
    auto* check = add<TCheckBox>(panel);
    check->SetParentColor(true);
    auto* label = new TLabel(form.get()); // transparent
    label->SetParent(panel);
    auto* button = add<ZK_custom_button>(panel);
    auto* ownColour = add<TCheckBox>(panel);
    ownColour->SetColor(clWhite);
    auto* edit = add<TEdit>(panel);
    auto* captioned = add<ZK_Panel>(form.get());
    captioned->SetCaption(u"Filter");
    // A tab sheet takes the dark skin's face: the label on it turns light too.
    auto* pages = add<TcxPageControl>(form.get());
    auto* sheet = new TcxTabSheet(form.get());
    sheet->SetPageControl(pages);
    sheet->SetColor(clWhite);
    auto* onSheet = new TLabel(form.get());
    onSheet->SetParent(sheet);
    TColor untouched = panel->Font()->Color();
    vcl_zk::UpdateDesign(id).applyToControl(form.get());
    for (TControl* c : std::initializer_list<TControl*>{radio, check, label, button, captioned, onSheet})
        EXPECT_EQ(c->Font()->Color(), light) << c->ClassName();
    EXPECT_EQ(ownColour->Font()->Color(), untouched);
    EXPECT_EQ(edit->Font()->Color(), light);
    EXPECT_EQ(ColorToRGB(edit->Color()), 0x3C3C3C);
    // A panel without a caption passes no colour on to the edits it holds.
    EXPECT_EQ(panel->Font()->Color(), untouched);
}

// Fixed text colours (navy group rows, grey samples) read at 4.5:1 on every background a cell or panel
// has in each theme: navy stays on light panels, grey darkens there and lightens on dark ones, and each
// stays apart from the ordinary text colour.
TEST_F(Design_test, FixedTextColoursReadOnEveryBackgroundOfTheTheme) {
    struct Case {
        uint32_t theme;
        TColor ink;
        bool kept;
    };
    // One design through the themes: an ink made for one theme's colours is not kept for the next.
    vcl_zk::UpdateDesign design(id);
    for (const Case& c :
         {Case{0, TColor(0x800000), true}, Case{0, TColor(0x808080), false}, Case{1, TColor(0x808080), false},
          Case{2, TColor(0x800000), false}, Case{2, TColor(0x808080), false}}) {
        pelorin::host().setTheme(c.theme);
        auto themed = [](int index) {
            return TColor(pelorin::host().guiColors[size_t(index)]);
        };
        TColor ink = design.readable(c.ink);
        EXPECT_EQ(ink == c.ink, c.kept) << c.theme << ' ' << std::hex << c.ink;
        EXPECT_NE(ColorToRGB(ink), ColorToRGB(themed(10))) << c.theme;
        for (int index : {0, 1, 2, 6, 14})
            EXPECT_GE(contrast_ratio(ink, themed(index)), 4.5) << c.theme << ' ' << index;
    }
}

TEST_F(Design_test, TreeGridsTakeTheirColourSetAndTheSharedTextElements) {
    auto* grid = add<ZK_tree_grid>(form.get());
    auto* other = new ZK_tree_grid(form.get()); // not on the form: it shares the default elements
    ZK_text_elem_table saved = ZK_common_grid::DefElems;
    ASSERT_GT(saved.size(), size_t(TE_NORMAL));
    vcl_zk::UpdateDesign(id).applyToControl(form.get());
    // Colour set slot by Pelorin's colour index.
    for (auto [slot, index] : {std::pair{0, 4},
                               {1, 5},
                               {13, 8},
                               {12, 9},
                               {2, 11},
                               {3, 12},
                               {4, 16},
                               {6, 18},
                               {5, 17},
                               {7, 13},
                               {9, 15},
                               {8, 14},
                               {11, 7},
                               {15, 6}})
        EXPECT_EQ(grid->Colors()->color(slot), hostColor(index)) << slot;
    EXPECT_NE(other->Colors()->color(3), hostColor(12));
    ASSERT_EQ(other->TextElemTable(), grid->TextElemTable());
    const ZK_text_elem_table& elems = *other->TextElemTable();
    EXPECT_EQ(elems[TE_READONLY].back_color, hostColor(1));
    EXPECT_EQ(elems[TE_READONLY].text_color, hostColor(10)); // readable on the panel colour
    // Ordinary cells on the grid background, with the text made for it.
    EXPECT_EQ(elems[TE_NORMAL].back_color, hostColor(6));
    EXPECT_EQ(elems[TE_NORMAL].text_color, hostColor(10));
    EXPECT_EQ(elems[TE_FIXED].text_color, hostColor(10));
    EXPECT_EQ(elems[TE_FIXED].back_color, saved[TE_FIXED].back_color);
    // The current and selected rows lie on Pelorin's focus and selection colours, dark in a dark theme.
    EXPECT_EQ(elems[TE_FOCUSED].text_color, hostColor(10));
    EXPECT_EQ(elems[TE_SELECTED].text_color, hostColor(10));
    ZK_common_grid::DefElems = saved;
}

TEST_F(Design_test, RefreshReplacesTheRibbonSkinAndDeletingTheDesignFreesIt) {
    int before = TdxCustomRibbonSkin::liveCount;
    {
        vcl_zk::UpdateDesign design(id);
        EXPECT_EQ(design.ribbonSkin()->Name(), u"White2013");
        EXPECT_EQ(design.ribbonSkin()->References(), 1);
        theme(1);
        design.refresh();
        EXPECT_EQ(design.ribbonSkin()->Name(), u"Blue");
        EXPECT_EQ(design.ribbonSkin()->References(), 1);
        EXPECT_EQ(TdxCustomRibbonSkin::liveCount, before + 1);
    }
    EXPECT_EQ(TdxCustomRibbonSkin::liveCount, before);
}

struct Button_case {
    bool menu, whole, vertical, down;
    const char* routine;
    std::vector<std::string> painted;
};

TEST_F(Design_test, CustomButtonsPaintThroughTheSkinInTheirStates) {
    TMenuItem menu;
    for (const Button_case& c : std::vector<Button_case>{
             {false, false, false, false, "hover", {"small-button 2 0,0,40,22"}},
             {false, false, false, true, "normal", {"large-button 7 0,0,40,22"}},
             {false, false, false, false, "down", {"small-button 4 0,0,40,22"}},
             {true, true, false, false, "hover", {"small-button 2 0,0,40,22", "arrow 3 30,9,35,13"}},
             {true, true, false, false, "down", {"small-button 4 0,0,40,22", "arrow 3 30,9,35,13"}},
             {true,
              false,
              false,
              false,
              "hover",
              {"small-button 2 0,0,40,22", "small-button-main 2 0,0,26,22", "small-button-drop 3 26,0,40,22",
               "arrow 3 30,9,35,13"}},
             {true,
              false,
              true,
              false,
              "down",
              {"large-button-main 4 0,0,40,8", "large-button-drop 3 0,8,40,22", "arrow 3 17,13,22,17"}},
         }) {
        vcl_zk::UpdateDesign design(id);
        ZK_custom_button button;
        button.SetBounds(0, 0, 40, 22);
        button.DropDownWidth = 15;
        button.WholeBtnDropDown = c.whole;
        button.Vertical = c.vertical;
        button.setMenuItem(c.menu ? &menu : nullptr);
        if (c.down)
            button.SetDown(true);
        std::string routine = c.routine;
        auto& draw = routine == "hover"  ? ZK_custom_button::m_draw_hover
                     : routine == "down" ? ZK_custom_button::m_draw_down
                                         : ZK_custom_button::m_draw_normal;
        ASSERT_EQ(draw.installer, &design);
        draw.draw(&button, nullptr);
        EXPECT_EQ(design.ribbonSkin()->painted, c.painted)
            << c.routine << " menu " << c.menu << " whole " << c.whole << " vertical " << c.vertical;
    }
}

} // namespace
