// The report dialog: its page commands, what a model or selection change does by page and scope, the
// shortcuts that reach only the active page, and Delete left to a focused unit drop-down.
#include "Preview_fixture.h"

#include "platform/win/Win_input.h"
#include "windows/Gui_export.h"
#include "zk/controls/Zk_combo.h"
#include "zk/util/Zk_captionpanel.h"

namespace {

using windows_test::PreviewFixture;

struct Gui_export_test : PreviewFixture {
    TObjectPtr<TformExport> makeDialog() {
        plugin.ownerWindow = pelorin::host().mainWindow();
        auto dialog = NewObject<TformExport>(&plugin, definition, settings);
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
        bool marked;    // needsRegeneration afterwards, before the messages
        bool runs;      // a run when the messages are delivered
        bool movesRow;  // the grid moves to the current object's row
    };
    const Case cases[] = {
        {"model, columns page", false, true, predicate::All, false, true, false, false},
        {"model, preview with rows", true, true, predicate::All, false, true, false, false},
        {"model, empty preview", true, false, predicate::All, false, true, true, false},
        {"selection, scope Selected", false, true, predicate::Selected, true, true, false, false},
        {"selection, scope Active, empty preview", true, false, predicate::Active, true, true, true, false},
        {"selection, scope All, preview", true, true, predicate::All, true, false, false, true},
        {"selection, scope All, columns page", false, true, predicate::All, true, false, false, false},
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
            dialog->objectsChanged();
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
    // On the preview page Delete removes nothing.
    dialog->setActivePageIndex(2);
    dialog->previewFrame->grid->SetFocus();
    win::pressKey(VK_DELETE);
    EXPECT_EQ(definition.columns.size(), columns - 1);
}

} // namespace
