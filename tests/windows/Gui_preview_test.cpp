// The report preview: its grid's rows, colours and sorting, the deferred regeneration, the progress of a
// heavy run, the options, selecting a row's objects, colouring the model, and saving the workbook.
#include "Preview_fixture.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win/Atomic_write.h"
#include "platform/win/Win_dialogs.h"
#include "platform/win/Win_system.h"
#include "tests/support/Run_host.h"
#include "tests/support/Scripted_input.h"
#include "windows/Update_design.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

using windows_test::PreviewFixture;

struct Gui_preview_test : PreviewFixture {
    GridCellData cell(gui::TformPreview& preview, int col, int row) {
        GridCellData data;
        data.col = data.col_id = col;
        data.row = row;
        data.row_data = preview.grid->getNode(row);
        preview.gridOnCellData(nullptr, data);
        return data;
    }
};

TEST_F(Gui_preview_test, TheGridShowsTheSheetWithHeadsGroupsAndTotals) {
    auto preview = makePreview();
    preview->regenerate();
    // Heads: the number, the report columns, the count.
    EXPECT_EQ(rowTexts(*preview, 0),
              (std::vector<std::string>{"No.", definition.columns[0].headText().toUtf8(),
                                        definition.columns[1].headText().toUtf8(),
                                        definition.columns[2].headText().toUtf8(), "Count"}));
    // The root with the total, the slab's group first (summary on top), then the walls'.
    EXPECT_EQ(rowTexts(*preview, 1), (std::vector<std::string>{"", "", "", "15", "3"}));
    EXPECT_EQ(rowTexts(*preview, 2), (std::vector<std::string>{"1", "IfcSlab", "", "9", "1"}));
    EXPECT_EQ(rowTexts(*preview, 3), (std::vector<std::string>{"1.1", "IfcSlab", "Slab", "9", ""}));
    EXPECT_EQ(rowTexts(*preview, 4), (std::vector<std::string>{"2", "IfcWall", "", "6", "2"}));

    GridCellData group = cell(*preview, 2, 4);
    const xls::Row& groupRow = *static_cast<xls::Row*>(preview->grid->getNode(4));
    EXPECT_EQ(uint32_t(group.back_color), groupRow.cells[0].themeFill);
    EXPECT_TRUE(group.hasFlags(CS_BOLD));
    GridCellData number = cell(*preview, 4, 5);
    EXPECT_TRUE(number.hasOptions(0x02)) << "numbers are right-aligned";
    EXPECT_EQ(uint32_t(number.back_color), 0xFFFFFFu) << "an object row without colour is white";

    // Without theme colours the group row is white like any row without an object colour.
    definition.UseColors = false;
    EXPECT_EQ(uint32_t(cell(*preview, 2, 4).back_color), 0xFFFFFFu);

    // Collapsed to the groups, a group whose own cell is empty shows its summary's total in grey.
    definition.SummaryOnTop = false;
    preview->regenerate();
    preview->expandToLevel(1);
    preview->reloadGrid();
    const xls::Row& wallGroup = *static_cast<xls::Row*>(preview->grid->getNode(3));
    ASSERT_NE(wallGroup.summaryRow, nullptr);
    GridCellData total = cell(*preview, 4, 3);
    EXPECT_EQ(total.text.toUtf8(), "6");
    // In grey, darkened until it reads at 4.5:1 on the white cell.
    uint32_t grey = uint32_t(ColorToRGB(total.text_color));
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_GT(grey, 0x404040u);
    EXPECT_GE(contrast_ratio(total.text_color, TColor(0xFFFFFF)), 4.5);
}

// The grid measures its rows again when it is resized, as when the options panel is hidden: the heads,
// of two lines and more, keep the room their lines take.
TEST_F(Gui_preview_test, TheHeadsKeepTheirLinesWhenTheGridIsResized) {
    auto preview = makePreview();
    preview->Show();
    preview->regenerate();
    int head = preview->grid->RowHeights(0);
    ASSERT_EQ(head, preview->headHeight());
    ASSERT_GT(head, 2 * preview->grid->DefaultRowHeight()) << "the heads take more than one line";
    for (int width : {1200, 500, 800}) {
        preview->SetBounds(0, 0, width, 500);
        EXPECT_EQ(preview->grid->RowHeights(0), preview->headHeight()) << width;
    }
}

// A column cut by the grid's right edge keeps its width: its head and cells are laid out as when it shows
// whole, and the edge only cuts them off (never centred or right-aligned against the edge).
TEST_F(Gui_preview_test, AColumnCutByTheRightEdgeIsLaidOutWhole) {
    auto preview = makePreview();
    preview->Show();
    preview->regenerate();
    ZK_tree_grid& grid = *preview->grid;
    const int last = grid.ColCount() - 1;
    auto paint = [&](int width) {
        preview->SetBounds(0, 0, width, 500);
        TObjectPtr<TBitmap> shot = NewObject<TBitmap>();
        shot->SetSize(grid.Width(), grid.Height());
        grid.PaintTo(shot->Canvas()->Handle(), 0, 0);
        return shot;
    };
    const int wide = 1200;
    TObjectPtr<TBitmap> whole = paint(wide);
    TRect full = grid.CellRect(last, 0);
    ASSERT_FALSE(full.IsEmpty());
    ASSERT_LT(full.right, grid.ClientWidth()) << "the last column shows whole";
    // The grid narrowed so that its edge runs through the middle of the last column.
    int cutAt = (full.left + full.right) / 2;
    TObjectPtr<TBitmap> cut = paint(wide - (grid.ClientWidth() - cutAt));
    TRect shown = grid.CellRect(last, 0);
    ASSERT_EQ(shown.left, full.left);
    ASSERT_LT(shown.right, full.right) << "the edge cuts the column";
    ASSERT_GT(shown.Width(), full.Width() / 3);
    const int bottom = grid.CellRect(last, grid.RowCount() - 1).bottom;
    ASSERT_GT(bottom, grid.RowHeights(0)) << "rows below the heads show";
    int differing = 0;
    for (int y = 0; y < bottom; ++y)
        for (int x = shown.left; x < shown.right; ++x)
            if (TColor(whole->Canvas()->Pixels[x][y]) != TColor(cut->Canvas()->Pixels[x][y]))
                ++differing;
    EXPECT_EQ(differing, 0) << "of the pixels the cut column shows";
}

// Each column is as wide as its widest text as drawn: group rows and the root's total are bold and wider
// than the same digits in an object's row, and the root is a row of the grid too; no number is cut.
TEST_F(Gui_preview_test, ColumnsFitTheBoldTotalsOfGroupsAndOfTheRoot) {
    object(u"IfcWall", u"Wall C", 1234567890.25);
    readModel();
    auto preview = makePreview();
    preview->regenerate();
    ASSERT_EQ(rowTexts(*preview, 1)[3], "1234567905.25"); // the root's total
    for (int col : {1, 2, 4})
        for (int row = 1; row < preview->grid->RowCount(); ++row)
            EXPECT_LE(preview->grid->GetCellTextWidth(col, row), preview->grid->ColWidths(col))
                << "column " << col << ", row " << row << " \""
                << preview->grid->GetCellText(col, row).toUtf8() << "\"";
}

TEST_F(Gui_preview_test, ObjectColoursFillTheRowOrOnlyTheNumberBesideAGradient) {
    auto preview = makePreview();
    preview->regenerate();
    auto* row = static_cast<xls::Row*>(preview->grid->getNode(3));
    row->objectColor = 0x202020; // dark: a white font
    for (bool gradient : {false, true}) {
        preview->gradientColumns = gradient;
        GridCellData label = cell(*preview, 1, 3), name = cell(*preview, 3, 3);
        EXPECT_EQ(uint32_t(label.back_color), 0x202020u);
        EXPECT_EQ(uint32_t(label.text_color), 0xFFFFFFu);
        EXPECT_EQ(uint32_t(name.back_color), gradient ? 0xFFFFFFu : 0x202020u) << gradient;
    }
}

// Pelorin's dark theme gives the grids light text for its dark panels, while the report's heads and cells
// keep their light faces: every head and cell text must still read on its background.
TEST_F(Gui_preview_test, HeadsAndCellsStayReadableInTheDarkTheme) {
    pelorin::host().setTheme(2);
    auto preview = makePreview();
    ZK_text_elem_table* elements = preview->grid->TextElemTable();
    ASSERT_NE(elements, nullptr);
    ZK_text_elem_table shared = *elements; // the design changes the table that every grid shares
    preview->regenerate();
    vcl_zk::UpdateDesign(pluginId).applyToChildren(preview.get());
    preview->applyDesign();
    auto* wall = static_cast<xls::Row*>(preview->grid->getNode(5));
    wall->objectColor = 0xE0F0F0; // a light object colour
    auto luminance = [](TColor c) {
        auto rgb = uint32_t(ColorToRGB(c));
        return (299 * int(rgb & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int((rgb >> 16) & 0xFF)) / 1000;
    };
    struct Case {
        int col, row;
        bool gradient;
    };
    // The theme and type strips take the sheet's colour (no light bands on the dark sheet), their labels
    // readable on them.
    for (auto [panel, label] : {std::pair{preview->panelTheme, preview->labelTheme},
                                std::pair{preview->panelModelImages, preview->labelView}}) {
        EXPECT_EQ(ColorToRGB(panel->Color()), ColorToRGB(panel->Parent()->Color())) << panel->Name().toUtf8();
        EXPECT_LT(luminance(panel->Color()), 128) << panel->Name().toUtf8();
        EXPECT_GE(std::abs(luminance(label->Font()->Color()) - luminance(panel->Color())), 100)
            << label->Name().toUtf8();
    }
    for (bool themeColours : {true, false})
        for (const Case& c : {Case{2, 0, false}, Case{0, 3, false}, Case{2, 3, false}, Case{4, 3, false},
                              Case{2, 4, false}, Case{3, 5, false}, Case{3, 5, true}}) {
            definition.UseColors = themeColours;
            preview->gradientColumns = c.gradient;
            // Through the grid's own preparation of a cell, as its painting does.
            ASSERT_TRUE(preview->grid->getCellData(c.col, c.row, false, nullptr, TRect(0, 0, 100, 20)));
            const GridCellData& data = preview->grid->cellData();
            ASSERT_EQ(data.cell_state & (CS_FOCUSED | CS_SELECTED), 0u) << c.col << "," << c.row;
            // Heads and the fixed column without a colour of their own show the grid's header gradient.
            bool head =
                data.back_color == clNone && data.cell_type >= gctHeader && data.cell_type <= gctFixed;
            TColor back = head ? preview->grid->Colors()->color(ZKC_GRADIENT_HI) : data.elem.back_color;
            // The report's cells stay light, not the grids' dark cells of the theme.
            EXPECT_GE(luminance(back), 200) << "cell " << c.col << "," << c.row;
            EXPECT_GE(std::abs(luminance(data.getTextColor()) - luminance(back)), 100)
                << "cell " << c.col << "," << c.row << " gradient " << c.gradient << " theme colours "
                << themeColours << std::hex << " text " << uint32_t(ColorToRGB(data.getTextColor())) << " on "
                << uint32_t(ColorToRGB(back));
        }
    // The current cell lies on the marking gradient, dark in this theme, whatever ink the report gives it.
    TColor marking = preview->grid->Colors()->color(ZKC_FOCUS_GRADIENT_LO); // the gradient's middle
    ASSERT_LT(luminance(marking), 128);
    definition.UseColors = true; // the theme's fills come with dark ink
    preview->gradientColumns = false;
    for (const Case& c : {Case{2, 0, false}, Case{2, 3, false}, Case{4, 3, false}, Case{3, 5, false}}) {
        TGridDrawState current = gdSelected | gdFocused;
        ASSERT_TRUE(preview->grid->getCellData(c.col, c.row, false, &current, TRect(0, 0, 100, 20)));
        const GridCellData& data = preview->grid->cellData();
        ASSERT_NE(data.cell_state & CS_FOCUSED, 0u);
        EXPECT_GE(std::abs(luminance(data.getTextColor()) - luminance(marking)), 100)
            << "current cell " << c.col << "," << c.row;
    }
    preview.reset();
    pelorin::host().setTheme(0);
    *elements = shared;
}

// The theme list paints a swatch before each name, the same on every paint.
TEST_F(Gui_preview_test, TheThemeListKeepsItsSwatchWhenPaintedAgain) {
    auto preview = makePreview();
    preview->Show();
    preview->comboTheme->SetItemIndex(0);
    auto paint = [&] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(preview->comboTheme->Width(), preview->comboTheme->Height());
        preview->comboTheme->PaintTo(bitmap->Canvas()->Handle(), 0, 0);
        std::vector<uint32_t> row;
        for (int x = 0; x < 40; ++x)
            row.push_back(uint32_t(bitmap->Canvas()->Pixels[x][12]));
        return row;
    };
    std::vector<uint32_t> first = paint();
    EXPECT_EQ(paint(), first);
}

TEST_F(Gui_preview_test, HeadClicksSortDescendingThenAscendingKeepingSummariesLast) {
    definition.SummaryOnTop = false;
    definition.ExtraSpacing = true;
    auto preview = makePreview();
    preview->regenerate();
    auto namesOfWalls = [&] {
        std::vector<std::string> names;
        for (int r = 1; r < preview->grid->RowCount(); ++r) {
            auto* row = static_cast<xls::Row*>(preview->grid->getNode(r));
            if (row && row->parentRow() && row->parentRow()->cells[0].value.displayText() == u"IfcWall")
                names.push_back(row->label.value.displayText().toUtf8() + " " +
                                row->cells[1].value.displayText().toUtf8());
        }
        return names;
    };
    preview->gridOnClickHead(nullptr, 1, 0); // the number column: nothing
    EXPECT_EQ(preview->grid->SortColNumber(), -1);
    preview->gridOnClickHead(nullptr, 3, 0);
    // The summary and spacing rows stay last in their group, the outline follows the new order.
    EXPECT_EQ(namesOfWalls(), (std::vector<std::string>{"2.1 Wall B", "2.2 Wall A", " ", " "}));
    preview->gridOnClickHead(nullptr, 3, 0);
    EXPECT_EQ(namesOfWalls(), (std::vector<std::string>{"2.1 Wall A", "2.2 Wall B", " ", " "}));
    auto* walls = static_cast<xls::Row*>(preview->grid->getNode(1))->firstChildRow()->nextRow();
    ASSERT_NE(walls, nullptr);
    EXPECT_EQ(walls->last_child, walls->spacingRow);
    EXPECT_EQ(walls->spacingRow->prev, walls->summaryRow);

    // Another column keeps the direction (ascending now); the count column sorts the groups by counts.
    preview->gridOnClickHead(nullptr, preview->countColumn(), 0);
    EXPECT_EQ(rowTexts(*preview, 2)[1], "IfcSlab");
    preview->gridOnClickHead(nullptr, preview->countColumn(), 0);
    EXPECT_EQ(rowTexts(*preview, 2)[1], "IfcWall");
}

TEST_F(Gui_preview_test, MixedKindsSortByTheirTexts) {
    auto number = [](double n) {
        xls::Value v;
        v.kind = xls::Value::Number;
        v.number = n;
        return v;
    };
    auto text = [](const char16_t* t) {
        xls::Value v;
        v.kind = xls::Value::Text;
        v.text = xls::CellText(t);
        return v;
    };
    struct Case {
        xls::Value a, b;
        bool before;
    };
    for (const Case& k : {Case{number(10), number(9), false}, Case{number(10), text(u"9"), true},
                          Case{text(u"abc"), number(5), false}, Case{xls::Value{}, text(u"a"), true},
                          Case{text(u"a"), text(u"B"), true}})
        EXPECT_EQ(k.a.sortsBefore(k.b), k.before)
            << k.a.displayText().toUtf8() << " " << k.b.displayText().toUtf8();
}

TEST_F(Gui_preview_test, TwoPostedRegenerationsGiveOneRun) {
    auto preview = makePreview();
    preview->postRegenerate();
    preview->postRegenerate();
    Application->ProcessMessages();
    EXPECT_EQ(preview->runCount, 1);
    EXPECT_FALSE(definition.needsRegeneration);
    EXPECT_FALSE(preview->actionRegenerate->Enabled);
    // Nothing changed: a later request finds nothing to do.
    preview->postRegenerate();
    Application->ProcessMessages();
    EXPECT_EQ(preview->runCount, 1);
}

TEST_F(Gui_preview_test, AHeavyRunShowsProgressAndHidesItAlsoWhenItThrows) {
    definition.columns.append(
        std::make_unique<exporter::Column>(u"Volume", u"", exporter::Column::VolumeColumn));
    auto preview = makePreview();
    pelorin::host().progressLog.clear();
    preview->regenerate();
    EXPECT_EQ(pelorin::host().progressLog, (std::vector<std::u16string>{u"open Metrolis", u"close"}));
    EXPECT_EQ(calls({"update_progress_bar"}).front(),
              "update_progress_bar(" + std::to_string(pluginId) + ", 0, \"Generating\", 0, 0)");

    // A run that fails on its way: the bar goes, the grid shows what the sheet holds, the user is told.
    host_api::unbind();
    host_api::bindFrom([](const char* name) -> FARPROC {
        if (std::string(name) == "update_progress_bar")
            return reinterpret_cast<FARPROC>(
                +[](int32_t, int32_t percent, const char16_t*, int32_t, int32_t) {
                    if (percent > 0)
                        throw std::runtime_error("lost");
                    return int32_t(1);
                });
        return GetProcAddress(GetModuleHandleW(nullptr), name);
    });
    pelorin::host().progressLog.clear();
    pelorin::host().messageAnswers.clear();
    definition.needsRegeneration = true;
    preview->postRegenerate();
    EXPECT_NO_THROW(Application->ProcessMessages());
    EXPECT_EQ(pelorin::host().progressLog, (std::vector<std::u16string>{u"open Metrolis", u"close"}));
    EXPECT_TRUE(definition.needsRegeneration);
    EXPECT_TRUE(preview->actionRegenerate->Enabled);
    EXPECT_EQ(preview->grid->RowCount(), preview->grid->countGridRows());
    EXPECT_EQ(callsOf("message_box"), 1u);
}

TEST_F(Gui_preview_test, RestoringDefaultsResetsTheOptionsAndKeepsTheSettings) {
    auto preview = makePreview();
    preview->loadOptions(false);
    preview->regenerate();
    preview->checkDistinct->SetChecked(true); // the user's choice reaches option and setting
    preview->comboTheme->SetItemIndex(3);
    preview->comboTheme->OnChange(preview->comboTheme);
    EXPECT_TRUE(definition.Distinct && settings.previewDistinct);
    EXPECT_EQ(settings.previewTheme, PreviewSettings::Orange);
    int runs = preview->runCount;
    EXPECT_EQ(runs, 3) << "each of the two options regenerated at once";

    preview->restoreDefaultSettings();
    EXPECT_FALSE(definition.Distinct);
    EXPECT_EQ(definition.Theme, exporter::Exporter::Green);
    EXPECT_FALSE(preview->checkDistinct->Checked());
    EXPECT_EQ(preview->comboTheme->ItemIndex(), 0);
    EXPECT_TRUE(settings.previewDistinct) << "the settings keep the user's last choice";
    EXPECT_EQ(settings.previewTheme, PreviewSettings::Orange);
    EXPECT_EQ(preview->runCount, runs) << "the option boxes were set without their handlers";
    Application->ProcessMessages();
    EXPECT_EQ(preview->runCount, runs + 1);
}

TEST_F(Gui_preview_test, SelectingAGroupRowSelectsEveryObjectBelowIt) {
    auto preview = makePreview();
    preview->regenerate();
    pelorin::host().takeCalls();
    preview->selectRowObjects(4); // the walls' group
    std::string id = std::to_string(pluginId), all = std::to_string(pelorin::AllObjectsId);
    std::vector<std::string> wanted = {"select(" + id + ", " + all + ", false)",
                                       "unselect_openings(" + id + ", " + all + ")",
                                       "apply_select_rules(" + id + ")", "invalidate(" + id + ")"};
    std::vector<std::string> got =
        calls({"select", "unselect_openings", "select_many", "apply_select_rules", "invalidate"});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].rfind("select_many(" + id + ", ", 0), 0u);
    EXPECT_NE(got[2].find(", 2, 2)"), std::string::npos) << got[2];
    got.erase(got.begin() + 2);
    EXPECT_EQ(got, wanted);
    EXPECT_FALSE(model().find(slab)->selected);
    EXPECT_TRUE(model().find(wallA)->selected && model().find(wallB)->selected);

    // The root selects every object of the report.
    preview->selectRowObjects(1);
    EXPECT_TRUE(model().find(slab)->selected && model().find(wallA)->selected);
}

TEST_F(Gui_preview_test, RowsSelectAsTheCurrentRowMovesOrOnADoubleClickByTheAutoSelectSetting) {
    auto preview = makePreview();
    preview->Show();
    preview->regenerate();
    preview->grid->SetFocus();
    preview->grid->setRow(2); // the slab's group
    auto selected = [&] {
        std::vector<uint64_t> ids;
        for (uint64_t id : {wallA, wallB, slab})
            if (model().find(id)->selected)
                ids.push_back(id);
        return ids;
    };
    auto rowCentre = [&](int row) {
        TRect r = preview->grid->CellRect(2, row);
        return POINT(preview->grid->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    };
    settings.autoSelect = true;
    win::pressKey(VK_DOWN);
    EXPECT_EQ(selected(), std::vector<uint64_t>{slab}) << "the slab's row became current";
    win::doubleClick(rowCentre(4));
    EXPECT_EQ(selected(), (std::vector<uint64_t>{wallA, wallB})) << "the click made the walls' group current";

    settings.autoSelect = false;
    pelorin::host().selectIds({});
    win::pressKey(VK_UP);
    EXPECT_TRUE(selected().empty()) << "moving alone selects nothing";
    win::doubleClick(rowCentre(5));
    EXPECT_FALSE(selected().empty()) << "the double click selects the row under the mouse";
}

TEST_F(Gui_preview_test, UpdateModelInSelectedModeColoursThenShowsOnlyTheScope) {
    definition.selector.Mode = predicate::Selected;
    pelorin::host().selectIds({wallB});
    auto preview = makePreview();
    pelorin::host().takeCalls();
    preview->updateModel();
    std::string id = std::to_string(pluginId), all = std::to_string(pelorin::AllObjectsId);
    std::vector<std::string> got = calls({"set_object_default_color", "get_selected", "set_object_visible",
                                          "invalidate", "set_default_color"});
    // Default colours first, then the scope, the rules' walk over the whole model, the visibility, one
    // redraw.
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got.front(), "set_object_default_color(" + id + ", " + all + ", false)");
    EXPECT_EQ(got[1].rfind("get_selected(", 0), 0u);
    size_t defaults = size_t(std::count_if(
        got.begin(), got.end(), [](const std::string& c) { return c.rfind("set_default_color(", 0) == 0; }));
    EXPECT_EQ(defaults, 4u) << "the root and the three objects";
    std::vector<std::string> tail(got.end() - 3, got.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"set_object_visible(" + id + ", " + all + ", 0, false)",
                                              "set_object_visible(" + id + ", " + std::to_string(wallB) +
                                                  ", 1, false)",
                                              "invalidate(" + id + ")"}));
    EXPECT_FALSE(model().find(wallA)->visible);
    EXPECT_TRUE(model().find(wallB)->visible);

    // Restoring the colours leaves the hidden objects hidden.
    preview->restoreDefaultColors();
    EXPECT_FALSE(model().find(wallA)->visible);
}

TEST_F(Gui_preview_test, TheDropDownMenusRunTheGridContextMenusCommands) {
    auto preview = makePreview();
    // Every item of the two drop-downs is an item of the grid's context menu, with the same action.
    auto actionsOf = [](TPopupMenu* menu) {
        std::vector<TAction*> list;
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (TAction* a = menu->Items()->Items(i)->Action)
                list.push_back(a);
        return list;
    };
    std::vector<TAction*> context = actionsOf(preview->popupMenu);
    EXPECT_EQ(actionsOf(preview->popupGrid),
              (std::vector<TAction*>{preview->actionAdjustColWidths, preview->actionSingleLine,
                                     preview->actionExpand, preview->actionCollapse}));
    EXPECT_EQ(actionsOf(preview->popupUpdateColors),
              (std::vector<TAction*>{preview->actionRestoreDefaultColors}));
    for (TPopupMenu* menu : {preview->popupGrid, preview->popupUpdateColors})
        for (TAction* a : actionsOf(menu))
            EXPECT_NE(std::find(context.begin(), context.end(), a), context.end()) << a->Name().toUtf8();

    pelorin::host().takeCalls();
    preview->popupUpdateColors->Items()->Items(0)->Click();
    std::string id = std::to_string(pluginId), all = std::to_string(pelorin::AllObjectsId);
    EXPECT_EQ(calls({"set_object_default_color"}),
              (std::vector<std::string>{"set_object_default_color(" + id + ", " + all + ", false)"}));
    bool singleLine = settings.singleLine;
    preview->popupGrid->Items()->Items(1)->Click();
    EXPECT_NE(settings.singleLine, singleLine);
}

TEST_F(Gui_preview_test, TheSpinEditSetsTheExpandLevelWithinOneToEight) {
    auto preview = makePreview();
    preview->regenerate();
    // The stored level (all levels) lies above the range: the edit shows 8 and the setting is kept.
    EXPECT_EQ(preview->spinExpandLevel->Value(), 8);
    EXPECT_EQ(settings.expandLevel, 8);
    int all = preview->grid->RowCount();
    preview->spinExpandLevel->SetValue(1);
    EXPECT_EQ(settings.expandLevel, 0);
    EXPECT_EQ(preview->grid->RowCount(), 2) << "the head and the root row";
    preview->spinExpandLevel->SetValue(20);
    EXPECT_EQ(preview->spinExpandLevel->Value(), 8);
    EXPECT_EQ(settings.expandLevel, 7);
    EXPECT_EQ(preview->grid->RowCount(), all);
}

TEST_F(Gui_preview_test, TheProposedWorkbookNameIsTheModelsName) {
    auto preview = makePreview();
    for (auto [path, name] : {std::pair{u"/models/Tower A.ifc", u"ML_Tower A"}, std::pair{u"", u"ML_"},
                              std::pair{u"C:\\work\\house.v2.ifc", u"ML_house.v2"}}) {
        model().path = path;
        EXPECT_EQ(preview->proposedFileName(), UnicodeString(name));
    }
}

// Rows dropped with the model they were made from: a write before the preview is made again runs the report
// first, so that the workbook holds the loaded model's objects and never none or those that are gone.
TEST_F(Gui_preview_test, AWriteAfterTheRowsWentRunsTheReportFirst) {
    std::filesystem::path folder = testing_support::scratchFolder("preview-dropped");
    std::u16string target = win::fromUtf8((folder / "report.xlsx").string());
    auto preview = makePreview();
    preview->regenerate();
    preview->dropRows();
    EXPECT_EQ(definition.sheet.root.first_child, nullptr);
    win::setShellLaunching(false);
    win::clearSaveAnswers();
    win::queueSaveAnswer(target);
    int runs = preview->runCount;
    preview->saveToExcel();
    EXPECT_EQ(preview->runCount, runs + 1);
    ASSERT_NE(definition.findRow(wallA), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "report.xlsx"));
    // Made once, the rows are written as they are.
    win::queueSaveAnswer(target);
    preview->saveToExcel();
    EXPECT_EQ(preview->runCount, runs + 1);
}

TEST_F(Gui_preview_test, AWriteErrorAsksAgainUntilTheUserSaysNo) {
    std::filesystem::path folder = testing_support::scratchFolder("preview-save");
    std::u16string target = win::fromUtf8((folder / "report.xlsx").string());
    model().path = u"/models/house.ifc";
    auto preview = makePreview();
    preview->regenerate();
    win::setShellLaunching(false);
    win::clearShellRequests();
    win::clearSaveAnswers();
    win::queueSaveAnswer(target);
    win::queueSaveAnswer(target);
    win::failWrites("report.xlsx");
    pelorin::host().progressLog.clear();
    std::vector<std::u16string> questions;
    testing_support::Script user;
    auto answer = [&](const char16_t* button) {
        HWND box = win::findWindow(u"#32770");
        ASSERT_NE(box, nullptr);
        questions.push_back(win::windowInfo(win::findWindow(u"Static", box)).caption);
        win::clickWindow(win::findWindow(button, box), 2, 2);
    };
    user.then([&] { answer(u"&Yes"); });
    user.then([&] { answer(u"&No"); });
    preview->saveToExcel();
    win::clearWriteFaults();
    // Each with the system's reason.
    const std::u16string question = u"Cannot write " + target + u". Try again?\n\nCannot write \"" + target +
                                    u"\": No space left on device";
    EXPECT_EQ(questions, (std::vector<std::u16string>{question, question}));
    // Yes showed the dialog again with the chosen name; the bar closed after each attempt; nothing opened.
    const auto& shown = win::saveDialogsShown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(std::vector<std::u16string>(shown.end() - 2, shown.end()),
              (std::vector<std::u16string>{u"ML_house", target}));
    EXPECT_EQ(pelorin::host().progressLog,
              (std::vector<std::u16string>{u"open Metrolis", u"close", u"open Metrolis", u"close"}));
    EXPECT_TRUE(win::shellRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "report.xlsx"));

    // Written: the workbook opens with its program, through the shell's open verb and never a command line.
    win::queueSaveAnswer(target);
    preview->saveToExcel();
    ASSERT_EQ(win::shellRequests().size(), 1u);
    EXPECT_EQ(win::shellRequests()[0].file, target);
    EXPECT_TRUE(std::filesystem::exists(folder / "report.xlsx"));
}

} // namespace

namespace {

using windows_test::PreviewFixture;

// The cells the grid asks for while a shown preview regenerates a report of many columns grow with the
// columns: the widths are set once for all, and the rows shown are measured again once, not once per
// column.
TEST_F(PreviewFixture, ManyColumnsAreSizedWithWorkLinearInTheirCount) {
    auto cellsAsked = [this](int columns) {
        definition.columns.clear();
        for (int c = 0; c < columns; ++c)
            column(c % 2 ? u"Length" : u"Name", c % 2 ? u"Dimensions" : u" Element Specific");
        auto preview = makePreview();
        preview->Show();
        Application->ProcessMessages();
        int asked = 0;
        auto fill = preview->grid->OnCellData;
        preview->grid->OnCellData = [&](TObject* sender, GridCellData& data) {
            ++asked;
            fill(sender, data);
        };
        preview->regenerate();
        EXPECT_EQ(preview->grid->ColCount(), columns + 3);
        return asked;
    };
    int small = cellsAsked(250), large = cellsAsked(1000);
    // Four times the columns: four times the cells, with room to spare; once per column would be 16.
    EXPECT_LE(large, small * 5) << small << " then " << large;
}

} // namespace
