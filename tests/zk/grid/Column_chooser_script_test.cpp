// The header menu of a tree grid and its column chooser driven by host script lines alone: a click on
// the header button opens the menu window, a press picks an item, and the lines after it drive the
// modal chooser (its check marks and buttons) or answer the export's save dialog, as a person would.
#include "Column_order.h"
#include "Grid_fixture.h"

#include "platform/pelorin/Script.h"
#include "platform/win/Win_dialogs.h"
#include "tests/support/Script_run.h"
#include "zk/grid/Zk_columns_dialog.h"
#include "zk/grid/Zk_tree_grid.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const GRID_COLUMN kColumns[] = {
    {nullptr, nullptr, nullptr, 30, false}, {"Name", u"Name", nullptr, 90, false},
    {"Unit", u"Unit", nullptr, 40, false},  {"Qty", u"Quantity", nullptr, 70, true},
    {"Note", u"Note", nullptr, 60, false},
};

struct Chooser_script : Grid_fixture<ZK_tree_grid> {
    // One folder per test: CTest runs them side by side.
    std::filesystem::path scratch = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" /
                                    "chooser-script" /
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name();

    void SetUp() override {
        Grid_fixture::SetUp();
        data.rows[0].clear();
        INIT_GRID init;
        init.col_count = 5;
        init.row_count = 5;
        init.align_col = 1;
        init.fixed_cols = 1;
        init.fixed_rows = 1;
        grid->init_grid(&init, kColumns);
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
        win::setShellLaunching(false);
        show();
    }
    void TearDown() override {
        win::clearShellRequests();
        win::clearSaveAnswers();
        Grid_fixture::TearDown();
    }
    // The click on the header button, in the form's client coordinates.
    std::string clickButton() const {
        TRect cell = grid->CellRect(0, 0);
        return "click TestForm " + std::to_string(grid->Left() + cell.left + 4) + " " +
               std::to_string(grid->Top() + cell.top + 5) + "\n";
    }
    // The click on an item of the chooser's list, at x in the list's client coordinates; the places
    // are those of a chooser made for the grid as it stands.
    std::string clickItem(int index, int x) {
        Tdlg_cols probe(grid);
        TRect r = probe.list()->ItemRect(probe.item(index));
        return "click list " + std::to_string(x) + " " + std::to_string((r.top + r.bottom) / 2) + "\n";
    }
};

// Enter and Esc both close the chooser through its one button: the line after the key finds no chooser.
TEST_F(Chooser_script, EnterAndEscCloseTheChooser) {
    for (const char* key : {"Enter", "Esc"}) {
        testing_support::Script_run r = testing_support::runScript(
            clickButton() + "press PopupMenu \"Wybierz kolumny\"\nkey \"Wybierz kolumny\" " + key +
                "\ncontrols \"Wybierz kolumny\"\n",
            true);
        EXPECT_EQ(r.failures, 1) << key << "\n" << r.out;
        EXPECT_NE(r.err.find("no window 'Wybierz kolumny'"), std::string::npos) << key << "\n" << r.err;
    }
}

TEST_F(Chooser_script, TheMenuOpensTheChooserWhoseLinesSwitchAndMoveColumns) {
    std::string png = (scratch / "column-chooser.png").string();
    testing_support::Script_run r = testing_support::runScript(
        clickButton() + "controls PopupMenu\npress PopupMenu \"Wybierz kolumny\"\n" +
        "controls \"Wybierz kolumny\"\n" + clickItem(3, 7) + // the mark of Quantity: shown now
        clickItem(0, 7) +                                    // the selection column is locked
        clickItem(3, 40) +                                   // selects Quantity
        "click bar_left 16 16\n" + // the move-up button, drawn without a window of its own
        "snapshot \"Wybierz kolumny\" " + png + "\n" + "press \"Wybierz kolumny\" btn_ok\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    for (const char* item : {"caption=\"Wybierz kolumny\"", "caption=\"Lista jednowierszowa\""})
        EXPECT_NE(r.out.find(item), std::string::npos) << item << "\n" << r.out;
    for (const char* control :
         {"name=\"list\"", "name=\"bar_left\"", "name=\"btn_dolicz\"", "name=\"btn_ok\""})
        EXPECT_NE(r.out.find(control), std::string::npos) << control;
    EXPECT_FALSE(grid->getColHidden(3));
    EXPECT_FALSE(grid->getColHidden(0));
    EXPECT_EQ(columnOrder(*grid), (std::vector<int>{0, 1, 3, 2, 4}));
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(win::findWindow(u"dlg_cols"), nullptr) << "the chooser is closed";
    EXPECT_EQ(grid->gridMenu()->MenuWindow(), nullptr); // closed before the chooser opened

    // An item the menu does not have is the script's error.
    r = testing_support::runScript(clickButton() + "press PopupMenu Print\n");
    EXPECT_NE(r.err.find("no control 'Print'"), std::string::npos) << r.err;
}

TEST_F(Chooser_script, TheExportItemAsksForTheFileAndOpensItWhenTicked) {
    ZK_save_dialog dialog;
    ZK_column_grid::SaveDialog = &dialog;
    std::string csv = (scratch / "elements.csv").string();
    testing_support::Script_run r =
        testing_support::runScript("answer save " + csv + " clear\n" + clickButton() +
                                   "press PopupMenu \"Eksportuj zawartość do pliku\"\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    std::ifstream in(csv, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"Wall\";\"m2\";"), std::string::npos) << text;
    EXPECT_TRUE(win::shellRequests().empty()); // cleared: not opened
    r = testing_support::runScript("answer save " + csv + " tick\n" + clickButton() +
                                   "press PopupMenu \"Eksportuj zawartość do pliku\"\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_EQ(win::shellRequests().size(), 1u);
    r = testing_support::runScript("answer save " + csv + " maybe\n");
    EXPECT_NE(r.err.find("'tick' or 'clear'"), std::string::npos) << r.err;
    ZK_column_grid::SaveDialog = nullptr;
}

} // namespace
