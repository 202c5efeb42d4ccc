// The report columns frame in a plain dialog over the stand-in host: units and their factors, the rows
// and cells of the grid, the grouping limit, adding and changing columns through the chooser, removing
// and moving, the scope's radio buttons, and colouring the model; also driven by a host script.
#include "Report_fixture.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_input.h"
#include "tests/support/Script_run.h"
#include "tests/support/Scripted_input.h"
#include "windows/Gui_columns.h"
#include "windows/Gui_gradient_editor.h"
#include "windows/Gui_property_choose.h"
#include "windows/Update_design.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_edit.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_custom_button.h"

namespace {

using gui::TformColumns;
using testing_support::Script;

// The frame placed into a dialog that translates it, as the report dialog does.
struct ColumnsHost {
    // The frame joins the dialog before translate runs, so its controls are translated along with
    // it. The caption is empty during that call and set afterwards, which makes it "Columns"
    // whatever the translation does.
    explicit ColumnsHost(gui::ReportContext& context) {
        dialog = NewObject<vcl::Dialog>(&context.pluginBase(), nullptr);
        dialog->SetName(u"Columns");
        dialog->SetCaption(u"");
        dialog->SetBounds(100, 80, 640, 420);
        frame = NewObject<TformColumns>(context);
        frame->SetParent(dialog.get());
        frame->SetAlign(alClient);
        frame->SetVisible(true);
        dialog->translate();
        dialog->SetCaption(u"Columns");
        if (vcl_zk::UpdateDesign* design = vcl_zk::design())
            design->applyToControl(dialog.get());
    }
    // The frame is released first, while the dialog that is its parent still exists.
    ~ColumnsHost() {
        frame.reset();
        dialog.reset();
    }
    TObjectPtr<vcl::Dialog> dialog;
    TObjectPtr<TformColumns> frame;
};

// Each test gets a fresh dialog with the frame in it, bound to the fixture's context. Tests change
// the definition's columns directly and must then call reload for the frame to show them; the
// frame's own actions write to the same definition.
struct ColumnsFrame : windows_test::ReportWindowsTest {
    void SetUp() override {
        ReportWindowsTest::SetUp();
        auto& texts = pelorin::host().plugin(id)->texts;
        // The texts have to be in the host's table before the dialog is built, because its
        // constructor already translates the frame.
        for (const char* key : {"text.Add", "text.AddMultiple", "text.Remove", "text.MoveUp", "text.MoveDown",
                                "text.UpdateColors", "text.UpdateColorsHint", "text.RestoreDefaultColors",
                                "text.RemoveUnavailableColumns", "text.Thickness"})
            texts[key] = english(key);
        // Quantity is the only one of the three with a unit, which the tests of the unit column
        // and of chosen properties build on.
        addProperty(u"Metrolis", u"Quantity", u"12.5", "m2");
        addProperty(u"Metrolis", u"CO2", u"3");
        addProperty(u"Metrolis", u"Budget", u"100");
        // These pairs decide which property columns count as available. The space before "Element
        // Specific" is part of the set's name, and a pair without it would not be found.
        context.properties = {{u" Element Specific", u"IfcEntity"}, {u" Element Specific", u"Name"}};
        host = std::make_unique<ColumnsHost>(context);
    }
    void TearDown() override {
        // The dialog and the frame were made from the context of the base fixture, so they go
        // before it is torn down.
        host.reset();
        objects::info().readModel();
        ReportWindowsTest::TearDown();
    }
    exporter::Columns& columns() { return context.definition.columns; }
    // The column is allocated on its own and handed over, so tests keep using the returned
    // reference after adding more. The default set is the one the properties of SetUp belong to.
    exporter::Column& add(const char16_t* name, const char16_t* set = u"Metrolis",
                          int32_t kind = exporter::Column::PropertyColumn) {
        return columns().append(std::make_unique<exporter::Column>(name, set, kind));
    }
    // The cell's content is taken straight from the frame's handler, without painting, so it works
    // for a hidden dialog too. For the head row the column's caption is filled in first, as the
    // handler starts from it.
    GridCellData cell(TformColumns& f, int row, int colId) {
        GridCellData c;
        c.row = row;
        c.col_id = colId;
        c.text = row == 0 ? f.grid->column(colId)->Caption : UnicodeString();
        f.gridOnCellData(nullptr, c);
        return c;
    }
    // Each column gives its name, then a slash and the set if it has one, then a space, so an
    // expected text ends with a space too. Link columns show as "(link)" in place of a name.
    std::string names() {
        std::string out;
        for (size_t i = 0; i < columns().size(); ++i)
            out += (columns()[i].Type == exporter::Column::ObjectLinkColumn ? "(link)"
                                                                            : columns()[i].Name.toUtf8()) +
                   (columns()[i].Set.empty() ? "" : "/" + columns()[i].Set.toUtf8()) + " ";
        return out;
    }
    // Clicks a cell of the frame's grid (the host dialog must show).
    void clickCell(TformColumns& f, int row, int colId) {
        // CellRect wants the position of a column, not its id, hence the lookup by get_col_nr.
        TRect r = f.grid->CellRect(f.grid->get_col_nr(colId), row);
        win::clickWindow(f.grid->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    TformColumns& frame() { return *host->frame; }
    std::unique_ptr<ColumnsHost> host;
};

// The factor is what a value in the first unit is multiplied by to get the second: 1 m2 is 10000
// cm2, and 1 mm3 is 1e-9 m3. Units of different groups, unknown ones and an empty one give 1.
TEST(UnitFactors, ConvertWithinAGroupAndShowOthersUnchanged) {
    struct Case {
        const char* from;
        const char* to;
        double factor;
    } cases[] = {
        {"m", "mm", 1000},
        {"m", "km", 0.001},
        {"m2", "cm2", 10000},
        {"kg", "t", 0.001},
        {"m", "m", 1},
        {"mm3", "m3", 1e-9},
        {"km2", "m2", 1e6},
        // No conversion: the values stay as they are (never 0, which would zero them all).
        {"ft", "mm", 1},
        {"", "mm", 1},
        {"m", "kg", 1},
        {"m3", "Mm3", 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gui::unitFactor(c.from, c.to), c.factor) << c.from << " -> " << c.to;
    // The group comes back from the smallest unit to the largest. The unit combo lists it in this
    // order, so its item 1 for "m2" is "cm2".
    EXPECT_EQ(gui::unitGroupOf("m2"), (std::vector<std::string>{"mm2", "cm2", "dm2", "m2", "km2"}));
    EXPECT_EQ(gui::unitGroupOf("t"), (std::vector<std::string>{"kg", "t"}));
    EXPECT_TRUE(gui::unitGroupOf("M2").empty()) << "units compare case-sensitively";
}

TEST_F(ColumnsFrame, RowsShowTheColumnsThenTheAddRow) {
    host->dialog->Show();
    EXPECT_EQ(frame().grid->RowCount(), 2) << "head and add row";
    GridCellData plus = cell(frame(), 1, TformColumns::ColPropertyName);
    EXPECT_EQ(plus.text, u"Plus Add");
    EXPECT_EQ(plus.text_color, vcl_zk::readableInk(TColor(0x808080))) << "the grey, made to read on the rows";
    EXPECT_TRUE(cell(frame(), 1, TformColumns::ColUnit).hasFlags(CS_READONLY));
    EXPECT_FALSE(frame().actionRemove->Enabled);
    EXPECT_FALSE(frame().actionMoveUp->Enabled);
    EXPECT_FALSE(frame().actionMoveDown->Enabled);

    // The defaults are three columns: the entity, the name and the link. With the layer as the
    // fourth and the classification as the fifth, the grid has seven rows, counting the head and
    // the add row.
    context.definition.setDefaultColumns();
    exporter::Column& layer = add(u"", u"", exporter::Column::LayerThicknessColumn);
    layer.Index = 1;
    // A unit makes the cell editable and gives it its text; the columns without one stay read-only
    // there.
    layer.unit.Name = layer.unit.OriginalName = "m";
    add(u"Rooms", u"Uniclass", exporter::Column::ClassificationColumn).Edition = u"2015";
    frame().reload();
    EXPECT_EQ(frame().grid->RowCount(), 7);
    EXPECT_EQ(cell(frame(), 0, TformColumns::ColGroup).text, u"Group");
    struct Row {
        int row;
        const char16_t* name;
        const char16_t* source;
        bool available;
    } rows[] = {
        {1, u"IfcEntity", u" Element Specific", true},
        {3, nullptr, u"", true},
        {4, nullptr, u"Materials", false},
        {5, u"Rooms - 2015", u"Classifications", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        GridCellData name = cell(frame(), r.row, TformColumns::ColPropertyName);
        EXPECT_EQ(name.text, r.name ? UnicodeString(r.name) : columns()[size_t(r.row - 1)].displayName());
        EXPECT_TRUE(name.hasFlags(CS_EDITABLE));
        EXPECT_EQ(cell(frame(), r.row, TformColumns::ColPropertySet).text, r.source);
        EXPECT_EQ(name.text_color, r.available ? clNone : vcl_zk::readableInk(TColor(0x808080)));
    }
    EXPECT_EQ(cell(frame(), 4, TformColumns::ColUnit).text, u"m");
    EXPECT_TRUE(cell(frame(), 4, TformColumns::ColUnit).hasFlags(CS_EDITABLE));
    EXPECT_TRUE(cell(frame(), 1, TformColumns::ColUnit).hasFlags(CS_READONLY)) << "no known unit";
    EXPECT_TRUE(cell(frame(), 1, TformColumns::ColGroup).check_state == 1);

    // Buttons follow the row: the first column cannot move up, the last not down, the add row neither.
    auto buttonsAt = [&](int row) {
        frame().grid->setRow(row);
        host->dialog->UpdateActions(); // as when the application is idle
        return std::string(frame().actionRemove->Enabled ? "R" : "-") +
               (frame().actionMoveUp->Enabled ? "U" : "-") + (frame().actionMoveDown->Enabled ? "D" : "-") +
               (frame().buttonMoveUp->Enabled() ? "u" : "-") + (frame().itemMoveDown->Enabled ? "d" : "-");
    };
    EXPECT_EQ(buttonsAt(1), "R-D-d");
    EXPECT_EQ(buttonsAt(3), "RUDud");
    EXPECT_EQ(buttonsAt(5), "RU-u-");
    EXPECT_EQ(buttonsAt(6), "-----") << "the add row";

    // Remove unavailable columns takes the layer and the classification only.
    context.definition.needsRegeneration = false;
    // Rows 4 and 5 go, which leaves three columns and five rows. The flag was cleared just before,
    // so it can only have been set by this action.
    frame().actionRemoveUnavailable->Execute();
    EXPECT_EQ(names(), "IfcEntity/ Element Specific Name/ Element Specific (link) ");
    EXPECT_TRUE(context.definition.needsRegeneration);
    EXPECT_EQ(frame().grid->RowCount(), 5);

    TObjectPtr<TBitmap> shot = NewObject<TBitmap>();
    shot->SetSize(host->dialog->Width(), host->dialog->Height());
    host->dialog->PaintTo(shot->Canvas()->Handle(), 0, 0);
    shot->SaveToFile(UnicodeString::fromUtf8(pngPath("columns_frame").string()));
}

// Seven is the limit. Below it every box can be clicked; at seven the unchecked ones are disabled
// while the checked ones stay live, since otherwise the user could never get below the limit
// again.
TEST_F(ColumnsFrame, AtMostSevenColumnsGroupAndDontDistinctNeedsSummary) {
    // Columns 1 to 6 start grouped and 7 and 8 do not, which is one short of the limit.
    for (int i = 0; i < 8; ++i)
        add(u"Name").Grouping = i < 6;
    frame().reload();
    host->dialog->Show();
    EXPECT_EQ(frame().groupingCount, 6);
    EXPECT_TRUE(cell(frame(), 7, TformColumns::ColGroup).check_enabled) << "six group: a seventh may";
    clickCell(frame(), 7, TformColumns::ColGroup);
    EXPECT_EQ(frame().groupingCount, 7);
    EXPECT_TRUE(columns()[6].Grouping);
    EXPECT_FALSE(cell(frame(), 8, TformColumns::ColGroup).check_enabled);
    EXPECT_TRUE(cell(frame(), 1, TformColumns::ColGroup).check_enabled) << "a checked box can be unchecked";
    clickCell(frame(), 8, TformColumns::ColGroup);
    EXPECT_FALSE(columns()[7].Grouping) << "a disabled box raises no click";
    // Unchecking the first column brings the count from 7 back to 6, and with that the eighth box
    // becomes available again.
    clickCell(frame(), 1, TformColumns::ColGroup);
    EXPECT_EQ(frame().groupingCount, 6);
    EXPECT_TRUE(cell(frame(), 8, TformColumns::ColGroup).check_enabled);

    // The box depends on the column's Aggregation: it is disabled until the click on the summary
    // cell turns that on.
    EXPECT_FALSE(cell(frame(), 2, TformColumns::ColDontDistinct).check_enabled);
    clickCell(frame(), 2, TformColumns::ColSummary);
    EXPECT_TRUE(columns()[1].Aggregation);
    EXPECT_TRUE(cell(frame(), 2, TformColumns::ColDontDistinct).check_enabled);
    clickCell(frame(), 2, TformColumns::ColDontDistinct);
    EXPECT_TRUE(columns()[1].DontDistinct);
}

// The painted page in Pelorin's light and dark theme: editable cells lie on the theme's grid background
// (never white in the dark theme), and a disabled Don't distinct box stands out of its cell less than
// an enabled one, so that it reads as disabled.
TEST_F(ColumnsFrame, CellsTakeTheThemeAndDisabledBoxesLookDisabled) {
    add(u"CO2");                       // no Sum: its Don't distinct box is disabled
    add(u"Budget").Aggregation = true; // enabled
    frame().reload();
    host->dialog->Show();
    frame().grid->setRow(3); // the add row: the rows looked at are not highlighted
    TObjectPtr<TBitmap> shot = NewObject<TBitmap>();
    // The lambda reads from the bitmap, so it gives sensible numbers only after the grid has been
    // painted into it for the current theme.
    auto luminance = [&](int x, int y) {
        return color_luminance(TColor(shot->Canvas()->Pixels[x][y]));
    };
    // The mean luminance difference between a cell's check box and the cell's background.
    auto boxContrast = [&](int row) {
        const int size = ZK_standard_grid::CheckboxImages.images->Width();
        TRect r = frame().grid->CellRect(frame().grid->get_col_nr(TformColumns::ColDontDistinct), row);
        int left = r.left + (r.Width() - size) / 2, top = r.top + (r.Height() - size) / 2;
        int back = luminance(r.left + 2, r.top + 2), sum = 0;
        for (int y = top; y < top + size; ++y)
            for (int x = left; x < left + size; ++x)
                sum += std::abs(luminance(x, y) - back);
        return sum / (size * size);
    };
    for (uint32_t theme : {0u, 2u}) {
        SCOPED_TRACE(theme);
        pelorin::host().setTheme(theme);
        // The dialog got its colours when it was built, so the design has to be applied again
        // after each change of theme.
        vcl_zk::design()->applyToControl(host->dialog.get());
        shot->SetSize(frame().grid->Width(), frame().grid->Height());
        frame().grid->PaintTo(shot->Canvas()->Handle(), 0, 0);
        // The sample is taken three pixels in from the lower right corner of the name cell, away
        // from the text at its start and from the grid lines.
        TRect name = frame().grid->CellRect(frame().grid->get_col_nr(TformColumns::ColPropertyName), 1);
        EXPECT_EQ(uint32_t(ColorToRGB(shot->Canvas()->Pixels[name.right - 3][name.bottom - 3])),
                  pelorin::host().guiColors[6])
            << "the grid background of the theme";
        if (theme == 2) {
            EXPECT_LT(luminance(name.right - 3, name.bottom - 3), 100);
        }
        // The grey "+ Add" reads on the theme's cells.
        TColor plus = cell(frame(), 3, TformColumns::ColPropertyName).text_color;
        EXPECT_GE(std::abs(color_luminance(plus) - color_luminance(TColor(pelorin::host().guiColors[6]))),
                  100);
        // The comparison asks for less than three quarters of the enabled box's contrast, in whole
        // numbers. With 40 for the enabled box, 29 passes (116 < 120) and 30 does not (120 < 120).
        int disabled = boxContrast(1), enabled = boxContrast(2);
        EXPECT_LT(disabled * 4, enabled * 3) << "disabled " << disabled << ", enabled " << enabled;
    }
    // The host outlives the test, so the theme is put back for those that follow.
    pelorin::host().setTheme(0);
}

TEST_F(ColumnsFrame, ChosenPropertiesBecomeColumnsWhereTheChooserWasOpened) {
    add(u"Name", u" Element Specific");
    add(u"IfcEntity", u" Element Specific");
    frame().reload();
    host->dialog->Show();
    auto chooser = [] {
        return dynamic_cast<gui::TformPropertyChoose*>(Screen->ActiveForm());
    };
    // The walk covers the whole tree, and the depth test leaves out the nodes of the top level, so
    // a group that happens to share a property's name is not ticked. Each deeper node with the
    // name is ticked, whatever set it belongs to.
    auto check = [](gui::TformPropertyChoose* d, std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names)
            for (Smp_Node* n = d->root.first_child; n; n = n->next_in_tree())
                if (n->depth > 1 && static_cast<gui::Node*>(n)->property.propertyName == name)
                    d->setChecked(static_cast<gui::Node*>(n), true);
    };

    // Three chosen on the second column's name: the last replaces its source, the others go before it.
    frame().grid->setRow(2);
    {
        Script user;
        user.then([&] {
            ASSERT_NE(chooser(), nullptr);
            EXPECT_EQ(chooser()->filterEdit->Text(), u"") << "nothing was typed";
            check(chooser(), {u"Budget", u"CO2", u"Quantity"});
            win::pressKeyNamed("Enter");
        });
        // The call blocks until the chooser closes, so the step that operates it is queued first.
        // Index 1 is the second column, in grid row 2. Quantity takes over that column, and Budget
        // and CO2 go in before it.
        frame().editProperty(&columns()[1], 1, TformColumns::ColPropertyName);
    }
    EXPECT_EQ(names(), "Name/ Element Specific Budget/Metrolis CO2/Metrolis Quantity/Metrolis ");
    EXPECT_EQ(frame().grid->Row(), 2) << "the cursor stays";
    // The unit comes with the chosen property, and both fields start out equal, so the values are
    // not converted yet.
    EXPECT_EQ(columns()[3].unit.Name, "m2");
    EXPECT_EQ(columns()[3].unit.OriginalName, "m2");

    // One chosen from the add row by typing a letter: appended, the cursor on the new add row.
    context.definition.needsRegeneration = false;
    // Four columns make row 5 the add row. Typing needs the cursor in the name column and the
    // focus on the grid.
    frame().grid->setRow(5);
    frame().grid->SetCol(frame().grid->get_col_nr(TformColumns::ColPropertyName));
    frame().grid->SetFocus();
    {
        Script user;
        // No call in the test opens the chooser here; the typed letter does. That is why the
        // messages are pumped and the remaining steps are run by hand below.
        user.then([&] { win::typeText(u"b"); });
        user.then([&] {
            ASSERT_NE(chooser(), nullptr);
            EXPECT_EQ(chooser()->filterEdit->Text(), u"b") << "the typed letter starts the filter";
            check(chooser(), {u"Budget"});
            win::clickWindow(chooser()->buttonOk->Handle(), 5, 5);
        });
        user.then([] {});
        win::processMessages();
        while (user.next()) {
        }
    }
    EXPECT_EQ(names(),
              "Name/ Element Specific Budget/Metrolis CO2/Metrolis Quantity/Metrolis Budget/Metrolis ");
    EXPECT_TRUE(context.definition.needsRegeneration);
    // With five columns the add row is now row 6, and the seven rows include the head.
    EXPECT_EQ(frame().grid->Row(), 6);
    EXPECT_EQ(frame().grid->RowCount(), 7);

    // A double click opens the chooser too, with an empty filter even after a key was typed.
    {
        frame().grid->setRow(1);
        TRect r = frame().grid->CellRect(frame().grid->get_col_nr(TformColumns::ColPropertyName), 1);
        TPoint at = frame().grid->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        // A failed ASSERT leaves only the step it stands in, and a step that did not run reports
        // nothing. The flag shows that the chooser was really there.
        bool opened = false;
        Script user;
        user.then([&] { win::doubleClick(at); });
        user.then([&] {
            ASSERT_NE(chooser(), nullptr);
            opened = true;
            EXPECT_EQ(chooser()->filterEdit->Text(), u"");
            win::pressKeyNamed("Esc");
        });
        while (user.next())
            win::processMessages();
        EXPECT_TRUE(opened);
    }

    // Cancel changes nothing and leaves the flag as it was.
    context.definition.needsRegeneration = false;
    {
        Script user;
        user.then([] { win::pressKeyNamed("Esc"); });
        // The Add action opens the same chooser, and Esc leaves it without a choice, so five
        // columns remain.
        frame().actionAdd->Execute();
    }
    EXPECT_EQ(columns().size(), 5u);
    EXPECT_FALSE(context.definition.needsRegeneration);
}

TEST_F(ColumnsFrame, SetCellChangesTheSourceAndKeepsNamesForKindsWithout) {
    exporter::Column& name = add(u"Name", u" Element Specific");
    add(u"Name", u"Pset_WallCommon");
    // The same name exists in two sets, which gives the chooser something to switch between.
    addProperty(u" Element Specific", u"Name", u"Wall");
    addProperty(u"Pset_WallCommon", u"Name", u"W");
    frame().reload();
    host->dialog->Show();
    frame().grid->setRow(1);
    Script user;
    user.then([] {
        auto* d = dynamic_cast<gui::TformPropertyChoose*>(Screen->ActiveForm());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Caption(), u"Change Property Set: Name");
        // Down goes from the column's present set to the next one holding a property of that name,
        // and Enter takes it.
        win::pressKeyNamed("Down");
        win::pressKeyNamed("Enter");
    });
    frame().editProperty(&name, 0, TformColumns::ColPropertySet);
    EXPECT_EQ(columns()[0].Set, u"Pset_WallCommon");
    EXPECT_EQ(frame().grid->Row(), 2) << "the cursor moves one row down";

    // A reference of a kind without names leaves the texts as they were.
    exporter::Property materials;
    materials.kind = exporter::Column::MaterialsColumn;
    materials.unit = u"m";
    // Only the kind changes. Name and set keep their old values, although the column no longer
    // takes its source from them.
    materials.applyTo(columns()[0]);
    EXPECT_EQ(columns()[0].Name, u"Name");
    EXPECT_EQ(columns()[0].Set, u"Pset_WallCommon");
    EXPECT_EQ(columns()[0].Type, exporter::Column::MaterialsColumn);
}

TEST_F(ColumnsFrame, RemoveAndMoveKeepTheCursorOnTheColumn) {
    for (const char16_t* n : {u"A", u"B", u"C"})
        add(n);
    frame().reload();
    host->dialog->Show();
    frame().grid->setRow(1);
    // A goes from row 1 to 2 and then to 3. The third move finds it at the end and changes
    // nothing, so the order stays B, C, A.
    frame().actionMoveDown->Execute();
    EXPECT_EQ(names(), "B/Metrolis A/Metrolis C/Metrolis ");
    EXPECT_EQ(frame().grid->Row(), 2);
    frame().actionMoveDown->Execute();
    frame().actionMoveDown->Execute();
    EXPECT_EQ(names(), "B/Metrolis C/Metrolis A/Metrolis ") << "the last stays last";
    EXPECT_EQ(frame().grid->Row(), 3);
    frame().grid->SetFocus();
    win::pressKeyNamed("Ctrl+Up");
    EXPECT_EQ(names(), "B/Metrolis A/Metrolis C/Metrolis ") << "the shortcut moves it up";
    // Ctrl+Up took the cursor to row 2 along with A, so Delete removes A and leaves B and C.
    win::pressKeyNamed("Delete");
    EXPECT_EQ(names(), "B/Metrolis C/Metrolis ");
    EXPECT_EQ(frame().grid->RowCount(), 4);
}

TEST_F(ColumnsFrame, ScopeRadioButtonsSetTheModeOnlyWhenItChanges) {
    host->dialog->Show();
    // The frame works on the definition's own selector through this pointer, so a click on a radio
    // button changes the definition at once.
    frame().selector = &context.definition.selector;
    context.definition.selector.Mode = predicate::Selected;
    frame().reload();
    EXPECT_TRUE(frame().radioSelected->Checked());

    // The entry is a marker: it disappears when the scope really changes and survives a click on
    // the button that is already checked.
    context.definition.propertyCatalogue[{u"Metrolis", u"Extra"}] = {};
    context.definition.needsRegeneration = false;
    win::clickWindow(frame().radioActive->Handle(), 5, 5);
    EXPECT_EQ(context.definition.selector.Mode, predicate::Active);
    EXPECT_TRUE(context.definition.needsRegeneration);
    EXPECT_TRUE(context.definition.propertyCatalogue.empty()) << "the catalogue is for the old scope";

    context.definition.propertyCatalogue[{u"Metrolis", u"Extra"}] = {};
    context.definition.needsRegeneration = false;
    win::clickWindow(frame().radioActive->Handle(), 5, 5);
    EXPECT_FALSE(context.definition.needsRegeneration);
    EXPECT_EQ(context.definition.propertyCatalogue.size(), 1u) << "kept";

    // A rule scope leaves the buttons as they were.
    context.definition.selector.Mode = 4;
    frame().reload();
    EXPECT_TRUE(frame().radioActive->Checked());
}

TEST_F(ColumnsFrame, UnitComboOffersTheGroupAndStoresTheFactor) {
    exporter::Column& c = add(u"Quantity");
    c.unit.Name = c.unit.OriginalName = "m2";
    exporter::Column& unknown = add(u"CO2");
    unknown.unit.Name = "cm2";
    frame().reload();
    host->dialog->Show();
    frame().grid->setRow(1);
    // The handlers are called directly, as when the focus enters and leaves the combo. Entering
    // fills the list for the current row, so the row has to be set first; leaving stores the
    // choice in that row's column.
    frame().comboUnitOnEnter(nullptr);
    EXPECT_EQ(frame().comboUnit->Items()->Count(), 5);
    EXPECT_EQ(frame().comboUnit->Text(), u"m2");
    frame().comboUnit->SetItemIndex(1);
    frame().comboUnitOnExit(nullptr);
    // Item 1 of the group is "cm2", and the factor goes from the original unit: 1 m2 is 10000 cm2.
    // The original name stays "m2", so a later choice is again reckoned from there and not from
    // the last one shown.
    EXPECT_EQ(c.unit.Name, "cm2");
    EXPECT_DOUBLE_EQ(c.unit.TagMultiplier, 10000);
    EXPECT_EQ(c.unit.OriginalName, "m2");

    // No original unit: the values stay as they are, under the chosen name.
    frame().grid->setRow(2);
    frame().comboUnitOnEnter(nullptr);
    // The list comes from the shown unit, "cm2", so item 0 is "mm2". With an empty original unit
    // there is nothing to convert from, and the factor is 1.
    frame().comboUnit->SetItemIndex(0);
    frame().comboUnitOnExit(nullptr);
    EXPECT_EQ(unknown.unit.Name, "mm2");
    EXPECT_DOUBLE_EQ(unknown.unit.TagMultiplier, 1.0);
}

TEST_F(ColumnsFrame, UpdateColoursResetsThenColoursTheScopeByTheCurrentColumnOnce) {
    auto& model = pelorin::host().model;
    std::vector<uint64_t> ids;
    for (const char16_t* value : {u"low", u"high", u"low"}) {
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        uint64_t object = model.add(spec);
        model.addText(model.addPropertySet(object, u"Metrolis"), u"Level", value);
        ids.push_back(object);
    }
    // Only the second and third objects are in the scope. The first has the value "low" as well,
    // so a colour on it would show that the scope was ignored.
    model.find(ids[1])->selected = true;
    model.find(ids[2])->selected = true;
    objects::info().readModel();
    exporter::Column& level = add(u"Level");
    level.gradient.kind = predicate::Gradient::List;
    level.gradient.points.emplace_back(0xFF0000FFu, predicate::NoNumber, u"low");
    level.gradient.points.emplace_back(0xFF00FF00u, predicate::NoNumber, u"high");
    // The stops were added by hand, and a list gradient finds its colour by text through this
    // index.
    level.gradient.rebuildTextIndex();
    frame().selector = &context.definition.selector;
    context.definition.selector.Mode = predicate::Selected;
    frame().reload();
    frame().grid->setRow(1);
    // The calls made so far are taken out of the log, so that only those of the action are
    // compared.
    pelorin::host().takeCalls();

    frame().actionUpdateColors->Execute();
    std::vector<std::string> log;
    for (const pelorin::HostCall& call : pelorin::host().takeCalls())
        if (call.name != "get_object_properties")
            log.push_back(call.name);
    // The reset comes first, for all objects, and the colouring after it; the other way round the
    // new colours would be lost. There is one colour call for each of the two values, and one
    // redraw at the end. Reading properties is left out of the log, as the number of those calls
    // is not the point.
    EXPECT_EQ(log, (std::vector<std::string>{"get_all_objects_id", "set_object_default_color", "get_selected",
                                             "get_selected", "set_object_color", "set_object_color",
                                             "invalidate"}));
    EXPECT_EQ(model.find(ids[0])->color, 0u) << "outside the scope: its default";
    EXPECT_EQ(model.find(ids[1])->color, 0xFF00FF00u);
    EXPECT_EQ(model.find(ids[2])->color, 0xFF0000FFu);

    // On the add row only the colours are reset; restoring does the same.
    frame().grid->setRow(2);
    frame().actionUpdateColors->Execute();
    log.clear();
    for (const pelorin::HostCall& call : pelorin::host().takeCalls())
        log.push_back(call.name);
    EXPECT_EQ(log.back(), "invalidate");
    // The add row has no column to colour by, so no object may get a colour after the reset.
    EXPECT_EQ(std::count(log.begin(), log.end(), "set_object_color"), 0);
    frame().actionRestoreDefaultColors->Execute();
    log.clear();
    for (const pelorin::HostCall& call : pelorin::host().takeCalls())
        log.push_back(call.name);
    EXPECT_EQ(log,
              (std::vector<std::string>{"get_all_objects_id", "set_object_default_color", "invalidate"}));
}

TEST_F(ColumnsFrame, TheColourCellOpensTheGradientEditorAndOnlyOkMarksTheReport) {
    exporter::Column& level = add(u"Quantity");
    frame().reload();
    host->dialog->Show();
    frame().grid->setRow(1);
    frame().grid->SetCol(frame().grid->get_col_nr(TformColumns::ColColor));
    frame().grid->SetFocus();
    auto editor = [] {
        return dynamic_cast<TformGradient*>(Screen->ActiveForm());
    };
    // Both rounds open the editor with F2 on the colour cell. The first leaves it with Esc, the
    // second with OK, and the flag, cleared before each, must equal confirm.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        context.definition.needsRegeneration = false;
        bool opened = false;
        Script user;
        user.then([] { win::pressKeyNamed("F2"); });
        user.then([&] {
            ASSERT_NE(editor(), nullptr);
            opened = true;
            // A click is used for OK, so the result does not depend on which control has the
            // focus.
            if (confirm)
                win::clickWindow(editor()->buttonOk->Handle(), 5, 5);
            else
                win::pressKeyNamed("Esc");
        });
        while (user.next())
            win::processMessages();
        EXPECT_TRUE(opened);
        EXPECT_EQ(context.definition.needsRegeneration, confirm);
    }
    EXPECT_TRUE(level.gradient.points.empty()) << "an empty gradient stays empty";
}

// The host script drives the frame as a user would: the Insert key opens the chooser, whose filter and
// OK button the next lines use; then a snapshot.
ColumnsHost* scripted = nullptr;
const pelorin::CommandRegistration
    columnsCommand("columns", "columns: the test's report columns in a dialog",
                   [](pelorin::ScriptRunner&, const pelorin::Arguments&, std::ostream& out) {
                       // ShowModal returns only when the dialog closes, so the number printed
                       // after it counts the columns the script has added.
                       scripted->dialog->ShowModal();
                       out << "columns " << scripted->frame->definition.columns.size() << "\n";
                   });

TEST_F(ColumnsFrame, HostScriptAddsAColumnThroughTheChooser) {
    scripted = host.get();
    std::string png = pngPath("columns_script").string();
    // The filter "quant" leaves Quantity as the match, and pressing OK takes it without a tick
    // being set. The dialog names in the lines choose which of the two open windows gets the
    // input.
    testing_support::Script_run r = testing_support::runScript("columns\n"
                                                               "key Columns Insert\n"
                                                               "type \"Add Columns\" filterEdit quant\n"
                                                               "press \"Add Columns\" buttonOk\n"
                                                               "snapshot Columns " +
                                                               png + "\n");
    scripted = nullptr;
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_EQ(r.out, "columns 1\n");
    // The size has to be right before the first column is read.
    ASSERT_EQ(columns().size(), 1u);
    EXPECT_EQ(columns()[0].Name, u"Quantity");
    EXPECT_EQ(columns()[0].unit.Name, "m2");
}

} // namespace
