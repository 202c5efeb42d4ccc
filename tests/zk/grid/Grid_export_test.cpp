// The grid exports: CSV read back by Python's csv module, .xlsx read back by the project's reader and by
// openpyxl (values, numbers, merged areas, fills, fonts, widths), the save dialog's filter choice, and
// nothing opened after a failed write.
#include "Grid_fixture.h"

#include "platform/win/Atomic_write.h"
#include "platform/win/Win_dialogs.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/Python.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Zk_localization.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

const GRID_COLUMN kExportColumns[] = {
    {"None", nullptr, nullptr, 18, false}, {"Name", u"Name", u"8888888888", 0, false},
    {"Unit", u"Unit", nullptr, 40, false}, {"Qty", u"Quantity", nullptr, 80, false},
    {"Note", u"Note", nullptr, 60, false},
};

struct Grid_export : Grid_fixture<ZK_column_grid> {
    std::filesystem::path folder;
    TFormatSettings savedSettings = FormatSettings;

    void SetUp() override {
        Grid_fixture::SetUp();
        // One folder per test: CTest runs them side by side.
        folder = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "grid-export" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        data.rows = {{u"", u"Name", u"Unit", u"Quantity", u"Note"},
                     {u"1", u"Wall \"A\"", u"m2", u"1 234,50", u"two\nlines"},
                     {u"2", u"Slab continues", u"m3", u"12 kg", u"x"},
                     {u"3", u"Door", u"u", u"", u"last"},
                     {u"4", u"Hidden", u"u", u"5", u"h"},
                     {u"5", u"Beam", u"m", u"-7,25", u"ok"}};
        data.extra = [](GridCellData& cell) {
            if (cell.col_id == 3)
                cell.setOptions(DT_RIGHT);
            if (cell.row == 2 && cell.col_id == 1)
                cell.setFlags(CS_CONTINUES | CS_BOLD);
            if (cell.row == 3 && cell.col_id == 4)
                cell.setFlags(CS_CONTINUES); // the last column: not merged
            if (cell.row == 5 && cell.col_id == 4)
                cell.back_color = TColor(0x0000FF); // red in the grid's colour layout
        };
        INIT_GRID init;
        init.col_count = 5;
        init.row_count = int(data.rows.size());
        init.align_col = -1;
        init.fixed_cols = 1;
        init.fixed_rows = 1;
        snprintf(init.name, sizeof init.name, "Elements");
        grid->init_grid(&init, kExportColumns);
        grid->setRowHidden(4, true);
        FormatSettings.DecimalSeparator = u',';
        FormatSettings.ThousandSeparator = u'.';
    }
    void TearDown() override {
        FormatSettings = savedSettings;
        win::clearWriteFaults();
        win::clearShellRequests();
        win::clearSaveAnswers();
        Grid_fixture::TearDown();
    }
    std::string path(const char* name) const { return (folder / name).string(); }
};

TEST_F(Grid_export, TitleFromDocumentAndId) {
    EXPECT_EQ(grid->getGridTitle(), u"Elements");
    grid->DocumentName = u"House";
    EXPECT_EQ(grid->getGridTitle(), u"House - Elements");
    grid->Id = u"";
    EXPECT_EQ(grid->getGridTitle(), u"House");
    grid->SetDocumentNameFromFileName(u"/projects/site/Tower.plx");
    EXPECT_EQ(grid->DocumentName, u"Tower");
    EXPECT_EQ(grid->InitialDir(), u"/projects/site");
}

TEST_F(Grid_export, CsvReadsBackFieldByField) {
    grid->setColHidden(2, true);
    ASSERT_TRUE(grid->ExportToCsv(UnicodeString::fromUtf8(path("grid.csv"))));
    std::ifstream in(path("grid.csv"), std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    // Every field quoted and closed by a semicolon, lines ended by CR LF, the hidden row empty.
    EXPECT_EQ(raw.str(), "\"Name\";\"Quantity\";\"Note\";\r\n"
                         "\"Wall \"\"A\"\"\";\"1 234,50\";\"two\nlines\";\r\n"
                         "\"\";\"12 kg\";\"x\";\r\n"
                         "\"Door\";\"\";\"\";\r\n"
                         "\r\n"
                         "\"Beam\";\"-7,25\";\"ok\";\r\n");
    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const char* script = R"(import csv, sys
with open(sys.argv[1], newline='', encoding='cp1250') as f:
    for row in csv.reader(f, delimiter=';'):
        print(repr(row))
)";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {path("grid.csv")}),
              "['Name', 'Quantity', 'Note', '']\n"
              "['Wall \"A\"', '1 234,50', 'two\\nlines', '']\n"
              "['', '12 kg', 'x', '']\n"
              "['Door', '', '', '']\n"
              "[]\n"
              "['Beam', '-7,25', 'ok', '']\n");
}

TEST_F(Grid_export, XlsxReadsBackCellByCell) {
    grid->setColHidden(2, true);
    std::string file = path("grid.xlsx");
    ASSERT_TRUE(grid->ExportToXls(UnicodeString::fromUtf8(file)));

    TXLSReadWriteII5 book;
    book.Filename = UnicodeString::fromUtf8(file);
    book.Read();
    const TXLSWorksheet* sheet = book.Sheets(0);
    // Sheet columns: position 0, Name, Quantity, Note (the hidden Unit gives none).
    EXPECT_EQ(sheet->AsString(1, 0), u"Name");
    EXPECT_EQ(sheet->AsString(2, 0), u"Quantity");
    EXPECT_EQ(sheet->AsString(1, 1), u"Wall \"A\"");
    EXPECT_EQ(sheet->CellType(2, 1), TXLSCellType::Number);
    EXPECT_DOUBLE_EQ(sheet->AsFloat(2, 1), 1234.5);
    EXPECT_EQ(sheet->CellType(2, 2), TXLSCellType::String); // a number and a unit word
    EXPECT_EQ(sheet->AsString(2, 2), u"12 kg");
    EXPECT_NE(sheet->CellType(2, 3), TXLSCellType::Number); // right-aligned and empty
    EXPECT_DOUBLE_EQ(sheet->AsFloat(2, 5), -7.25);
    EXPECT_EQ(sheet->AsString(0, 5), u"5");                // left-aligned digits stay text
    EXPECT_EQ(sheet->CellType(1, 4), TXLSCellType::Empty); // the hidden row is empty

    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    const char* script = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(sorted(str(r) for r in ws.merged_cells.ranges))
name = ws['B2']
print(name.font.name, name.font.sz, name.font.b, name.border.left.style, name.alignment.vertical)
print(ws['B3'].font.b, ws['C2'].alignment.horizontal, ws['C2'].value, ws['B1'].alignment.horizontal)
print(ws['D6'].fill.fgColor.rgb[-6:], ws['D5'].value)
for col, px in (('B', int(sys.argv[2])), ('C', 80), ('D', 60)):
    print(col, round(ws.column_dimensions[col].width * 7) == px)
)";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {file, std::to_string(grid->ColWidths(1))}),
              "['B3:C3']\n"
              "DejaVu Sans Mono 9.0 False thin top\n"
              "True right 1234.5 center\n"
              "FF0000 None\n"
              "B True\nC True\nD True\n");
}

TEST_F(Grid_export, TheDialogChoosesTheFormatAndOpensOnlyWhatWasWritten) {
    ZK_save_dialog dialog;
    ZK_column_grid::SaveDialog = &dialog;
    grid->DocumentName = u"House";
    // The CSV filter chosen with an .xlsx name still writes CSV text.
    win::queueSaveAnswer(UnicodeString::fromUtf8(path("chosen.xlsx")).c_str(), 2);
    EXPECT_TRUE(grid->ExportGridToFile());
    ASSERT_EQ(win::saveDialogsShown().size(), 1u);
    EXPECT_EQ(win::saveDialogsShown()[0], u"House - Elements");
    std::ifstream csv(path("chosen.xlsx"));
    std::string first;
    std::getline(csv, first);
    EXPECT_EQ(first, "\"Name\";\"Unit\";\"Quantity\";\"Note\";\r");
    ASSERT_EQ(win::shellRequests().size(), 1u);
    EXPECT_EQ(win::shellRequests()[0].show, SW_SHOWNORMAL);

    // A failed write keeps the earlier file and opens nothing.
    win::clearShellRequests();
    win::failWrites("chosen.xlsx");
    win::queueSaveAnswer(UnicodeString::fromUtf8(path("chosen")).c_str()); // the xlsx filter by default
    EXPECT_FALSE(grid->ExportGridToFile());
    EXPECT_TRUE(win::shellRequests().empty());
    EXPECT_TRUE(std::filesystem::exists(path("chosen.xlsx")));
    // A cancelled dialog writes nothing.
    EXPECT_FALSE(grid->ExportGridToFile());
    ZK_column_grid::SaveDialog = nullptr;
}

// A write that fails says why, in the system's words below the grid's message, and leaves the earlier
// file as it was: a disk whose every call fails from the first step on (looking at the file, with an I/O
// error), and a folder that does not exist.
TEST_F(Grid_export, AFailedWriteTellsTheSystemsReasonAndKeepsTheEarlierFile) {
    std::vector<std::u16string> told;
    win::setMessageBoxAnswers(
        win::MessageBoxAnswers{[]() -> std::optional<int> { return IDOK; },
                               [&](std::u16string_view, std::u16string_view text, UINT, int) {
                                   told.emplace_back(text);
                               }});
    auto contents = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    struct Case {
        const char* file;
        bool fullDisk; // else the file's folder is missing
        int code;
    };
    for (const Case& c :
         {Case{"full.csv", true, EIO}, Case{"full.xlsx", true, EIO}, Case{"missing/gone.csv", false, ENOENT},
          Case{"missing/gone.xlsx", false, ENOENT}}) {
        SCOPED_TRACE(c.file);
        std::string file = path(c.file);
        UnicodeString name = UnicodeString::fromUtf8(file);
        bool csv = file.ends_with(".csv");
        auto write = [&] {
            return csv ? grid->ExportToCsv(name) : grid->ExportToXls(name);
        };
        std::string earlier;
        if (c.fullDisk) {
            ASSERT_TRUE(write());
            earlier = contents(file);
            win::failNthOperation(1, true);
        }
        told.clear();
        EXPECT_FALSE(write());
        win::clearWriteFaults();
        ASSERT_EQ(told.size(), 1u);
        std::string text = UnicodeString(told[0]).toUtf8();
        // The message, the file it is about, then the system's reason.
        EXPECT_EQ(
            text.find(UnicodeString(library_text(LT_GRID_CANT_WRITE_FILE)).toUtf8() + "\n\n" + file + "\n\n"),
            0u)
            << text;
        EXPECT_NE(text.find(std::strerror(c.code)), std::string::npos) << text;
        if (c.fullDisk) {
            EXPECT_EQ(contents(file), earlier);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    win::setMessageBoxAnswers({});
}

} // namespace

namespace {

std::u16string englishOpenText(const char* key) {
    return std::string(key) == "open.open_in_default_app" ? u"Open in the default program" : u"";
}

TEST_F(Grid_export, TheOpenCheckCarriesTheUsersLastChoice) {
    ZK_save_dialog dialog;
    ZK_column_grid::SaveDialog = &dialog;
    set_library_translator(englishOpenText);
    UnicodeString file = UnicodeString::fromUtf8(path("open.csv"));
    struct Step {
        win::Check_answer check;
        const char16_t* label; // as shown
        bool shownTicked;
        bool opened;
    };
    // Ticked and translated while the flag is set; the template's own label, unticked, once cleared.
    const Step steps[] = {
        {win::Check_answer::clear, u"Open in the default program", true, false},
        {win::Check_answer::leave, u"Otwórz w domyślnym programie", false, false},
        {win::Check_answer::tick, u"Otwórz w domyślnym programie", false, true},
        {win::Check_answer::leave, u"Open in the default program", true, true},
    };
    for (const Step& step : steps) {
        win::clearShellRequests();
        win::queueSaveAnswer(file.c_str(), 2, step.check);
        EXPECT_TRUE(grid->ExportGridToFile());
        ASSERT_FALSE(win::saveChecksShown().empty());
        EXPECT_EQ(win::saveChecksShown().back().text, step.label);
        EXPECT_EQ(win::saveChecksShown().back().checked, step.shownTicked);
        EXPECT_EQ(win::shellRequests().size(), step.opened ? 1u : 0u);
    }
    // A cancelled dialog keeps the tick the user cleared before cancelling.
    win::queueSaveAnswer(u"", 0, win::Check_answer::clear);
    EXPECT_FALSE(grid->ExportGridToFile());
    EXPECT_FALSE(dialog.OpenAfterwards);
    set_library_translator(nullptr);
    ZK_column_grid::SaveDialog = nullptr;
}

} // namespace
