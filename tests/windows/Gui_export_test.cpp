// The report dialog: its page commands, what a model, file or selection change does by page and scope, the
// shortcuts that reach only the active page, and Delete left to a focused unit drop-down and to the
// preview page's edits.
#include "Preview_fixture.h"

#include "platform/dx/cxSpinEdit.h"
#include "platform/win/Win_input.h"
#include "windows/Gui_export.h"
#include "windows/Gui_preview.h"
#include "zk/controls/Zk_combo.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Zk_captionpanel.h"

namespace {

using windows_test::PreviewFixture;

struct Gui_export_test : PreviewFixture {
    TObjectPtr<TformExport> makeDialog() {
        plugin.ownerWindow = pelorin::host().mainWindow();
        auto dialog = NewObject<TformExport>(context);
        dialog->Show();
        Application->ProcessMessages();
        return dialog;
    }
};

TEST_F(Gui_export_test, PageCommandsWrapAroundAndCountTheHiddenPage) {
    auto dialog = makeDialog();
    struct Case {
        int from;
        bool next;
        int to;
    };
    for (const Case& k : {Case{1, true, 2}, Case{2, true, 0}, Case{0, false, 2}, Case{2, false, 1}}) {
        dialog->setActivePageIndex(k.from);
        if (k.next)
            dialog->nextPage();
        else
            dialog->previousPage();
        EXPECT_EQ(dialog->activePageIndex(), k.to) << k.from << (k.next ? " next" : " previous");
    }
}

TEST_F(Gui_export_test, ModelAndSelectionChangesByPageAndScope) {
    auto dialog = makeDialog();
    gui::TformPreview& preview = *dialog->previewFrame;
    settings.autoSelect = true;
    struct Case {
        const char* what;
        bool previewPage;
        bool sheetHasRows;
        int32_t mode;
        bool selection; // a selection change, else a model change
        bool otherFile; // the model change loaded another file: the rows go at once
        bool marked;    // needsRegeneration afterwards, before the messages
        bool runs;      // a run when the messages are delivered
        bool movesRow;  // the grid moves to the current object's row
    };
    const Case cases[] = {
        {"model, columns page", false, true, predicate::All, false, false, true, false, false},
        {"model, preview with rows", true, true, predicate::All, false, false, true, false, false},
        {"model, empty preview", true, false, predicate::All, false, false, true, true, false},
        {"another file, columns page", false, true, predicate::All, false, true, true, false, false},
        {"another file, preview with rows", true, true, predicate::All, false, true, true, true, false},
        {"selection, scope Selected", false, true, predicate::Selected, true, false, true, false, false},
        {"selection, scope Active, empty preview", true, false, predicate::Active, true, false, true, true,
         false},
        {"selection, scope All, preview", true, true, predicate::All, true, false, false, false, true},
        {"selection, scope All, columns page", false, true, predicate::All, true, false, false, false, false},
    };
    for (const Case& k : cases) {
        // A run over all objects leaves rows; one over an empty selection none; then nothing to do.
        definition.selector.Mode = k.sheetHasRows ? predicate::All : predicate::Selected;
        pelorin::host().selectIds({});
        pelorin::host().currentProduct = wallB;
        dialog->setActivePageIndex(1);
        preview.regenerate();
        preview.grid->setRow(1);
        dialog->setActivePageIndex(k.previewPage ? 2 : 1);
        Application->ProcessMessages();
        definition.selector.Mode = k.mode;
        int runs = preview.runCount;
        if (k.selection) {
            dialog->selectionChanged();
        } else {
            dialog->refresh(false);
            if (k.otherFile)
                dialog->modelReplaced();
            else
                dialog->objectsChanged();
        }
        if (k.otherFile) {
            EXPECT_EQ(definition.sheet.root.first_child, nullptr) << k.what;
            EXPECT_EQ(definition.findRow(wallB), nullptr) << k.what;
            EXPECT_EQ(preview.grid->getNode(2), nullptr)
                << k.what << ": the grid shows no row below the root";
        }
        EXPECT_EQ(definition.needsRegeneration, k.marked) << k.what;
        EXPECT_EQ(preview.actionRegenerate->Enabled, k.marked && k.previewPage) << k.what;
        Application->ProcessMessages();
        EXPECT_EQ(preview.runCount, runs + (k.runs ? 1 : 0)) << k.what;
        if (k.movesRow) {
            EXPECT_EQ(preview.grid->get_current_node(), definition.findRow(wallB)) << k.what;
        } else if (!k.runs) {
            EXPECT_EQ(preview.grid->Row(), 1) << k.what;
        }
    }
    // Marked while the columns page showed: the preview page regenerates once when shown.
    definition.needsRegeneration = true;
    dialog->setActivePageIndex(1);
    int runs = preview.runCount;
    dialog->setActivePageIndex(2);
    Application->ProcessMessages();
    dialog->setActivePageIndex(2);
    Application->ProcessMessages();
    EXPECT_EQ(preview.runCount, runs + 1);
}

TEST_F(Gui_export_test, ShortcutsReachOnlyTheActivePagesFrame) {
    auto dialog = makeDialog();
    gui::TformPreview& preview = *dialog->previewFrame;
    dialog->setActivePageIndex(1);
    Application->ProcessMessages();
    int runs = preview.runCount;
    definition.needsRegeneration = true;
    EXPECT_TRUE(dialog->actionRefresh->Execute()); // the key is the dialog's on either page
    EXPECT_EQ(preview.runCount, runs) << "Ctrl+R on the columns page";
    bool visible = settings.panelOptionsVisible;
    dialog->actionOptions->Execute();
    EXPECT_EQ(settings.panelOptionsVisible, visible) << "Ctrl+O on the columns page";
    dialog->setActivePageIndex(2);
    Application->ProcessMessages();
    runs = preview.runCount;
    dialog->actionRefresh->Execute();
    EXPECT_EQ(preview.runCount, runs + 1);
    dialog->actionOptions->Execute();
    EXPECT_EQ(settings.panelOptionsVisible, !visible);
    EXPECT_FALSE(preview.panelOptions->Visible() == visible);
}

TEST_F(Gui_export_test, DeleteIsLeftToAFocusedUnitDropDown) {
    auto dialog = makeDialog();
    dialog->setActivePageIndex(1);
    auto* unit = new ZK_combo(dialog.get());
    unit->SetParent(dialog->sheetColumns);
    auto* plain = new TComboBox(dialog.get());
    plain->SetParent(dialog->sheetColumns);
    for (auto [control, removes] :
         {std::pair<TWinControl*, bool>{unit, false}, std::pair<TWinControl*, bool>{plain, true}}) {
        control->SetFocus();
        Application->ProcessMessages();
        ASSERT_EQ(Screen->ActiveControl(), control);
        dialog->actionRemove->Update();
        EXPECT_EQ(dialog->actionRemove->Enabled, removes) << control->ClassInfo().Name();
    }
    // Delete in the columns grid removes the current column, once, through the dialog.
    size_t columns = definition.columns.size();
    dialog->columnsFrame->grid->SetFocus();
    dialog->columnsFrame->grid->setRow(1);
    win::pressKey(VK_DELETE);
    EXPECT_EQ(definition.columns.size(), columns - 1);
    unit->SetFocus();
    win::pressKey(VK_DELETE);
    EXPECT_EQ(definition.columns.size(), columns - 1) << "the drop-down took the key";
    // On the preview page Delete removes nothing: the command is off there, and the key reaches the focused
    // control, such as the expand-level spin edit, where it deletes the selected digit.
    dialog->setActivePageIndex(2);
    Application->ProcessMessages();
    dialog->previewFrame->grid->SetFocus();
    win::pressKey(VK_DELETE);
    EXPECT_EQ(definition.columns.size(), columns - 1);
    TcxSpinEdit* spin = dialog->previewFrame->spinExpandLevel;
    spin->SetFocus();
    Application->ProcessMessages();
    spin->SelectAll();
    win::pressKey(VK_DELETE);
    EXPECT_EQ(spin->Text(), u"");
    EXPECT_EQ(definition.columns.size(), columns - 1);
}

// Two dialogs over two contexts: each page works on its own dialog's definition, catalogue and settings;
// no context is registered, so none is reached any other way.
TEST_F(Gui_export_test, EachDialogWorksOverTheContextItWasMadeWith) {
    ASSERT_FALSE(gui::hasReportContext());
    windows_test::FakeReportContext other;
    other.plugin.pluginId = pluginId;
    other.plugin.ownerWindow = pelorin::host().mainWindow();
    other.definition.columns.append(std::make_unique<exporter::Column>(u"Length", u"Dimensions"));
    other.definition.columns.append(std::make_unique<exporter::Column>(u"Width", u"Dimensions"));
    other.properties = {{u"Dimensions", u"Length"}};
    auto first = makeDialog();
    auto second = NewObject<TformExport>(other);
    second->Show();
    Application->ProcessMessages();

    // The columns pages: each shows its own columns, greyed by its own catalogue.
    auto nameCell = [](TformExport& dialog, int row) {
        GridCellData cell;
        cell.row = row;
        cell.col_id = gui::TformColumns::ColPropertyName;
        dialog.columnsFrame->gridOnCellData(nullptr, cell);
        return cell;
    };
    EXPECT_EQ(first->columnsFrame->grid->RowCount(), 5);
    EXPECT_EQ(second->columnsFrame->grid->RowCount(), 4);
    EXPECT_EQ(nameCell(*second, 1).text, u"Length");
    EXPECT_EQ(nameCell(*second, 1).text_color, clNone) << "in the second context's catalogue";
    EXPECT_EQ(nameCell(*second, 2).text_color, TColor(0x808080));
    EXPECT_EQ(nameCell(*first, 3).text, definition.columns[2].displayName());
    EXPECT_EQ(nameCell(*first, 3).text_color, TColor(0x808080)) << "not in the first context's catalogue";
    second->columnsFrame->grid->SetFocus();
    second->columnsFrame->grid->setRow(2);
    win::pressKey(VK_DELETE);
    EXPECT_EQ(other.definition.columns.size(), 1u);
    EXPECT_EQ(definition.columns.size(), 3u);

    // The preview pages: each runs its own definition and keeps its options in its own settings.
    bool visible = settings.panelOptionsVisible;
    second->setActivePageIndex(2);
    Application->ProcessMessages();
    EXPECT_EQ(second->previewFrame->runCount, 1);
    EXPECT_NE(other.definition.sheet.root.first_child, nullptr);
    EXPECT_EQ(first->previewFrame->runCount, 0);
    EXPECT_EQ(definition.sheet.root.first_child, nullptr);
    second->actionOptions->Execute();
    EXPECT_EQ(other.preview.panelOptionsVisible, !visible);
    EXPECT_EQ(settings.panelOptionsVisible, visible);
}

} // namespace
