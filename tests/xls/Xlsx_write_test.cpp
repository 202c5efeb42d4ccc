// The write side of the workbook component: values read back by the reader, outline levels with their
// limit, formats shared between equal cells, and writes that fail without touching an earlier file.
#include "platform/win/Atomic_write.h"
#include "platform/win/Windows.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/File_modes.h"
#include "tests/support/Python.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class XlsxWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("metrolis-xlsx-write-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        book.SetVersion(xvExcel2007);
        book.SetFilename(win::fromUtf8((folder / "book.xlsx").string()));
        sheet = book.Workbook().Add();
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    TXLSReadWriteII5 book;
    TXLSWorksheet* sheet = nullptr;
};

TEST_F(XlsxWriteTest, ValuesReadBackWithTheReader) {
    sheet->SetName(u"Report: 1/2");
    sheet->SetAsString(0, 0, u"Zürich \u2211");
    sheet->SetAsFloat(1, 0, 0.1234567);
    sheet->SetAsBoolean(2, 0, true);
    sheet->SetAsDateTime(3, 0, 46000.5);
    sheet->MakeHyperlink(0, 2, u"pelorin:///a b.ifc?X", u"X");
    sheet->SetAsString(1, 2, UnicodeString(40000, u'a'));
    sheet->SetAsString(2, 2, u"gone");
    sheet->SetAsBlank(2, 2);
    book.Workbook().Add()->SetAsFloat(0, 0, 5);
    book.Write();

    TXLSReadWriteII5 reader;
    reader.Filename = book.Filename;
    reader.Read();
    ASSERT_EQ(reader.SheetCount(), 2);
    const TXLSWorksheet& read = *reader.Sheets(0);
    EXPECT_EQ(read.Name, u"Report_ 1_2");
    EXPECT_EQ(read.AsString(0, 0), u"Zürich \u2211");
    EXPECT_DOUBLE_EQ(read.AsFloat(1, 0), 0.1234567);
    EXPECT_EQ(read.AsString(2, 0), u"TRUE");
    EXPECT_DOUBLE_EQ(read.AsFloat(3, 0), 46000.5);
    EXPECT_EQ(read.AsString(0, 2), u"X");
    EXPECT_EQ(read.AsString(1, 2).size(), 32767u); // the longest text a cell holds
    EXPECT_EQ(read.CellType(2, 2), TXLSCellType::Empty);
    EXPECT_DOUBLE_EQ(reader.Sheets(1)->AsFloat(0, 0), 5);
}

// Merged ranges within one row let the rows go to the library in order, each once; a range over rows
// does not. Either way the file holds what was set, whatever order the cells were set in.
TEST_F(XlsxWriteTest, TextsMergesAndOutlinesReadBackWhetherMergesSpanRowsOrNot) {
    std::string python = testing_support::pythonWithOpenpyxl();
    struct Case {
        const char* name;
        TXLSWorksheet::Range merge;
        const char* range;
    } cases[] = {{"within a row", {1, 0, 3, 0}, "B1:D1"}, {"over rows", {0, 3, 1, 4}, "A4:B5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXLSReadWriteII5 written;
        written.SetFilename(win::fromUtf8((folder / "merged.xlsx").string()));
        TXLSWorksheet& ws = *written.Workbook().Add();
        ws.SetAsFloat(0, 4, 5.5); // set before the rows above it
        ws.SetAsString(1, 0, u"  Title  ");
        ws.SetAsString(0, 0, u"two\nlines <&>");
        ws.GetCell(1, 0).SetCellColorsAndFontStyle(0x112233, 0xFFFFFF, xfsBold);
        ws.MergeCells(c.merge.col1, c.merge.row1, c.merge.col2, c.merge.row2);
        ws.SetAsString(0, 3, u"Zürich");
        // A formatted first cell has the library fill the rest of its range with formatted blanks.
        ws.GetCell(0, 3).SetFontStyle(xfsBold);
        ws.GroupRows(3, 4, false);
        ws.SetAsString(2, 6, u"Zürich"); // a text again, after an outline row
        written.Write();

        TXLSReadWriteII5 reader;
        reader.Filename = written.Filename;
        reader.Read();
        const TXLSWorksheet& read = *reader.Sheets(0);
        EXPECT_EQ(read.AsString(1, 0), u"  Title  ");
        EXPECT_EQ(read.AsString(0, 0), u"two\nlines <&>");
        EXPECT_EQ(read.AsString(0, 3), u"Zürich");
        EXPECT_DOUBLE_EQ(read.AsFloat(0, 4), 5.5);
        EXPECT_EQ(read.AsString(2, 6), u"Zürich");
        if (python.empty())
            continue; // merges and outlines need the independent reader
        std::string script = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print([str(r) for r in ws.merged_cells.ranges], ws["B1"].font.b, ws["B1"].fill.fgColor.rgb[-6:],
      [ws.row_dimensions[r].outlineLevel for r in range(3, 7)]))";
        EXPECT_EQ(testing_support::runPython(python, folder, script, {(folder / "merged.xlsx").string()}),
                  std::string("['") + c.range + "'] True 112233 [0, 1, 1, 0]\n");
    }
    // A range outside the sheet is refused, whatever its place among the others.
    for (int row : {-1, 1048576}) {
        sheet->MergeCells(0, 0, 1, 0);
        sheet->MergeCells(0, row, 1, row);
        EXPECT_THROW(book.Write(), Exception) << row;
    }
}

TEST_F(XlsxWriteTest, OutlineLevelsStopAtSevenWithoutChangingAnything) {
    for (int i = 0; i < 7; ++i)
        sheet->GroupRows(2, 4, false);
    sheet->GroupRows(5, 3, false); // an empty range is ignored
    try {
        sheet->GroupRows(0, 2, false);
        FAIL() << "an eighth level";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, u"Row grouping level more than 7.");
    }
    EXPECT_EQ(sheet->Rows(0).OutlineLevel(), 0);
    EXPECT_EQ(sheet->Rows(2).OutlineLevel(), 7);
    EXPECT_EQ(sheet->Rows(5).OutlineLevel(), 0);
}

TEST_F(XlsxWriteTest, EqualFormatsAreShared) {
    sheet->SetAsFloat(0, 0, 1);
    sheet->SetAsFloat(0, 1, 2);
    for (int row : {0, 1}) {
        sheet->GetCell(0, row).SetCellColorsAndFontStyle(0x112233, 0, xfsBold);
        sheet->GetCell(0, row).SetHorizAlignment(chaRight);
    }
    EXPECT_EQ(sheet->Written(0, 0)->format, sheet->Written(0, 1)->format);
    EXPECT_EQ(sheet->GetCell(0, 1).Format().fill, 0x112233u);
    EXPECT_TRUE(sheet->GetCell(0, 1).Format().bold);
    EXPECT_EQ(sheet->Written(0, 0)->type, TXLSCellType::Number); // formatting keeps the value
}

// A cell's changes are gathered and its format settled once another cell is formatted: changes that go
// back and forth between cells, reads in between and a sheet deleted meanwhile each see every change.
TEST_F(XlsxWriteTest, FormatChangesInterleavedBetweenCellsAllTakeEffect) {
    const TCellBorderStyle thin[4] = {cbsThin, cbsThin, cbsThin, cbsThin};
    const uint32_t grey[4] = {0x808080, 0x808080, 0x808080, 0x808080};
    sheet->SetAsString(0, 0, u"a");
    sheet->GetCell(0, 0).SetCellColorsAndFontStyle(0x112233, 0xFFFFFF, xfsBold);
    sheet->GetCell(1, 0).SetHorizAlignment(chaRight); // a cell with a format and no value
    sheet->GetCell(0, 0).SetCellBorders(thin, grey);
    EXPECT_EQ(sheet->GetCell(0, 0).Format().border[2], cbsThin);
    sheet->GetCell(0, 0).SetHorizAlignment(chaCenter); // after a read
    sheet->SetAsDateTime(0, 1, 46000.5);
    sheet->GetCell(0, 1).SetFontStyle(xfsItalic);
    TXLSWorksheet* other = book.Workbook().Add();
    other->GetCell(0, 0).SetFillPatternForeColorRGB(0x445566);
    book.Workbook().Delete(1, 1); // while its cell is being formatted
    EXPECT_THROW(sheet->GetCell(-1, 0).SetWrapText(true), Exception);
    sheet->GetCell(0, 2).SetWrapText(true);
    book.Write();

    const TXLSCellFormat& a = sheet->GetCell(0, 0).Format();
    EXPECT_EQ(a.fill, 0x112233u);
    EXPECT_TRUE(a.bold);
    EXPECT_EQ(a.borderColor[3], 0x808080u);
    EXPECT_EQ(a.horiz, chaCenter);
    EXPECT_EQ(sheet->GetCell(1, 0).Format().horiz, chaRight);
    EXPECT_TRUE(sheet->GetCell(0, 1).Format().dateTime);
    EXPECT_TRUE(sheet->GetCell(0, 1).Format().italic);
    EXPECT_TRUE(sheet->GetCell(0, 2).Format().wrap);
    EXPECT_EQ(book.SheetCount(), 1);

    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        return;
    std::string script = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
a, b, d = ws["A1"], ws["B1"], ws["A2"]
print(a.fill.fgColor.rgb[-6:], a.font.b, a.border.right.style, a.alignment.horizontal, b.alignment.horizontal,
      d.number_format, d.font.i, ws["A3"].alignment.wrap_text))";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {(folder / "book.xlsx").string()}),
              "112233 True thin center right yyyy-mm-dd hh:mm:ss True True\n");
}

TEST_F(XlsxWriteTest, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
    fs::path target = folder / "book.xlsx";
    { std::ofstream(target) << "earlier"; }
    sheet->SetAsFloat(0, 0, 1);
    TMemoryStream notPng;
    notPng.Write("not a picture", 13);
    sheet->Drawing().InsertImage(u"Image.png", 0, 0, 0, 0, notPng, 1.0);
    EXPECT_THROW(book.Write(), Exception);
    EXPECT_EQ(content(target), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    book.SetFilename(win::fromUtf8((folder / "missing" / "book.xlsx").string()));
    EXPECT_THROW(book.Write(), Exception);
}

// Colleagues read reports from shared folders: a workbook is as readable as any file the user creates.
TEST_F(XlsxWriteTest, TheWorkbookTakesTheModeOfTheFileItReplacesOrTheUmasks) {
    fs::path target = folder / "book.xlsx";
    sheet->SetAsFloat(0, 0, 1);
    for (const auto& c : testing_support::modeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing_support::modeAfterWrite(c, target,
                                                  [&] {
                                                      book.Write();
                                                      return true;
                                                  }),
                  int(c.expected));
    }
}

TEST_F(XlsxWriteTest, AWorkbookWriteThatFailsKeepsTheEarlierFileAndNamesTheFault) {
    fs::path target = folder / "book.xlsx";
    { std::ofstream(target) << "earlier"; }
    sheet->SetAsFloat(0, 0, 1);
    win::failWrites("*.xlsx");
    try {
        book.Write();
        ADD_FAILURE() << "the write succeeded";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("book.xlsx\": No space left on device"), std::string::npos)
            << e.what();
    }
    win::clearWriteFaults();
    EXPECT_EQ(content(target), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
