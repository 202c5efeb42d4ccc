// The write side of the workbook component: values read back by the reader, outline levels with their
// limit, formats shared between equal cells, writes that fail without touching an earlier file, and a
// sheet filled while the workbook is written.
#include "platform/win/Atomic_write.h"
#include "platform/win/Win_processors.h"
#include "platform/win/Windows.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "platform/xls/Xlsx_check.h"
#include "tests/support/File_modes.h"
#include "tests/support/Python.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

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

// A number the file cannot hold (infinite, or none) leaves its cell empty with its format, and the rest
// of the workbook as it is: a strict reader reads the whole file.
TEST_F(XlsxWriteTest, NumbersBeyondAnyNumberLeaveTheirCellsEmpty) {
    const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""), 1e308, -2.5};
    for (int col = 0; col < int(std::size(values)); ++col) {
        sheet->SetAsFloat(col, 0, values[col]);
        sheet->GetCell(col, 0).SetCellColorsAndFontStyle(0xFFFF00, 0x0000FF, xfsBold);
    }
    book.Write();
    std::string xml;
    {
        int error = 0;
        zip_t* archive = zip_open(book.Filename.toUtf8().c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &stat), 0);
        xml.resize(size_t(stat.size));
        zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
        zip_fread(file, xml.data(), stat.size);
        zip_fclose(file);
        zip_close(archive);
    }
    for (const char* word : {"INF", "inf", "NAN", "nan"})
        EXPECT_EQ(xml.find(std::string("<v>") + word), std::string::npos) << xml;

    TXLSReadWriteII5 reader;
    reader.Filename = book.Filename;
    reader.Read();
    const TXLSWorksheet& read = *reader.Sheets(0);
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(read.CellType(col, 0), TXLSCellType::Empty) << col;
    EXPECT_DOUBLE_EQ(read.AsFloat(4, 0), 1e308);
    EXPECT_DOUBLE_EQ(read.AsFloat(5, 0), -2.5);

    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    EXPECT_EQ(testing_support::runPython(python, folder, R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print([ws.cell(1, c).value for c in range(1, 7)], ws.cell(1, 1).font.b)
)",
                                         {book.Filename.toUtf8()}),
              "[None, None, None, None, 1e+308, -2.5] True\n");
}

// Texts filling several of the workbook's blocks, between rows wider than any before them (whose cells
// move as they grow) and rows set back to front: every cell keeps its value, and the file holds them.
// Past the links a worksheet keeps, cells keep their texts without a link and their addresses are not
// held; the file holds every text, and the library is handed no link it would refuse.
TEST_F(XlsxWriteTest, LinksPastTheWorksheetsLimitStayPlainTexts) {
    const int links = int(TXLSWorksheet::MaxLinks) + 3;
    for (int r = 0; r < links; ++r)
        sheet->MakeHyperlink(0, r, u"pelorin:///m.ifc?" + IntToStr(r), u"object " + IntToStr(r));
    EXPECT_EQ(sheet->LinksDropped(), 3u);
    ASSERT_NE(sheet->Written(0, links - 4)->link, nullptr);
    EXPECT_EQ(sheet->Written(0, links - 3)->link, nullptr);
    EXPECT_STREQ(sheet->Written(0, links - 1)->text, ("object " + std::to_string(links - 1)).c_str());
    testing::internal::CaptureStderr();
    book.Write();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the library warned of refused links";
    TXLSReadWriteII5 reader;
    reader.Filename = book.Filename;
    reader.Read();
    EXPECT_EQ(reader.Sheets(0)->AsString(0, links - 1), u"object " + IntToStr(links - 1));
}

TEST_F(XlsxWriteTest, CellsAndTextsOverManyBlocksKeepTheirValues) {
    constexpr int rows = 120;
    auto text = [](int row) {
        return UnicodeString(size_t(20000 + row), char16_t(u'a' + row % 26));
    };
    for (int r = 0; r < rows; ++r) {
        int width = 1 + r % 40;
        for (int c = 0; c < width; ++c) {
            int col = r % 2 ? width - 1 - c : c;
            if (col == 0)
                sheet->SetAsString(col, r, text(r));
            else
                sheet->SetAsFloat(col, r, r * 100.0 + col);
        }
    }
    ASSERT_EQ(sheet->WrittenRows().size(), size_t(rows));
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(sheet->WrittenRows()[size_t(r)].size(), size_t(1 + r % 40));
        EXPECT_EQ(win::fromUtf8(sheet->Written(0, r)->text), text(r));
        for (int c = 1; c < 1 + r % 40; ++c)
            ASSERT_EQ(sheet->Written(c, r)->number, r * 100.0 + c);
    }
    book.Write();
    TXLSReadWriteII5 reader;
    reader.Filename = book.Filename;
    reader.Read();
    EXPECT_EQ(reader.Sheets(0)->AsString(0, 0), text(0));
    for (int r : {39, 79, 119}) { // the widest rows
        EXPECT_EQ(reader.Sheets(0)->AsString(0, r), text(r));
        EXPECT_DOUBLE_EQ(reader.Sheets(0)->AsFloat(39, r), r * 100.0 + 39);
    }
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

// Texts holding characters XML cannot hold (from a model's \X2\FFFF\X0\ or a workbook's _xFFFF_) are
// written as a spreadsheet program escapes them and read back as they were, whether the rows go out in
// order (texts in their cells) or not (a table of shared strings); a text that looks like such an escape
// reads back as itself. A sheet name and a link address, which have no escape, take a stand-in
// character. An independent reader takes every part.
TEST_F(XlsxWriteTest, TextsXmlCannotHoldAreEscapedAndReadBackAsWritten) {
    std::u16string surrogate = u"lone ";
    surrogate += char16_t(0xDC00);
    const std::u16string texts[] = {
        u"\uFFFF",          u"\uFFFE and \uFFFF", u"bell\u0007 nul" + std::u16string(1, u'\0') + u"!",
        u"tab\tlf\ncr\r\n", u"_x0041_",           u"_x0041_x0042_",
        u"_x0041\u0001",    u"_x12_ _xGGGG_ _x",  surrogate,
    };
    // The longest text a cell holds, all of it escaped: cut between escapes to what the file holds.
    const std::u16string longest(32767, u'\u0001');
    for (bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "texts in their cells" : "shared strings");
        TXLSReadWriteII5 written;
        written.SetFilename(win::fromUtf8((folder / "texts.xlsx").string()));
        TXLSWorksheet& ws = *written.Workbook().Add();
        ws.SetName(u"Bad\u0001Name\uFFFF");
        int row = 0;
        for (const std::u16string& text : texts)
            ws.SetAsString(0, row++, text);
        ws.SetAsString(0, row, longest);
        ws.MakeHyperlink(1, 0, u"http://example.invalid/a\u0001b\uFFFF", u"link\uFFFF");
        if (!inOrder)
            ws.MergeCells(2, 0, 2, 1);
        ASSERT_NO_THROW(written.Write());

        TXLSReadWriteII5 reader;
        reader.Filename = written.Filename;
        reader.Read();
        const TXLSWorksheet& read = *reader.Sheets(0);
        EXPECT_EQ(read.Name, u"Bad_Name_");
        row = 0;
        for (const std::u16string& text : texts) {
            std::u16string expected = text == surrogate ? u"lone \uFFFD" : text;
            EXPECT_EQ(read.AsString(0, row++), expected) << row;
        }
        std::u16string cut = read.AsString(0, row);
        EXPECT_EQ(cut, std::u16string(cut.size(), u'\u0001'));
        EXPECT_EQ(cut.size(), 32767u / 7);
        EXPECT_EQ(read.AsString(1, 0), u"link\uFFFF");

        std::string python = testing_support::pythonWithOpenpyxl();
        if (python.empty())
            continue;
        std::string script = R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[0]
print(book.sheetnames[0], ws["B1"].hyperlink.target))";
        EXPECT_EQ(testing_support::runPython(python, folder, script, {(folder / "texts.xlsx").string()}),
                  "Bad_Name_ http://example.invalid/a\uFFFDb\uFFFD\n");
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

// A workbook whose name is as long as the folder holds is written, and written again over itself: neither
// the temporary file nor the library's own parts beside it pass the folder's limit.
TEST_F(XlsxWriteTest, AWorkbookOfTheLongestNameIsWrittenAndWrittenAgain) {
    size_t limit = size_t(::pathconf(folder.c_str(), _PC_NAME_MAX));
    fs::path target = folder / (std::string(limit - 5, 'w') + ".xlsx");
    book.SetFilename(win::fromUtf8(target.string()));
    sheet->SetAsString(0, 0, u"long");
    for (int time = 0; time < 2; ++time) {
        ASSERT_NO_THROW(book.Write()) << time;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    TXLSReadWriteII5 reader;
    reader.Filename = book.Filename;
    reader.Read();
    EXPECT_EQ(reader.Sheets(0)->AsString(0, 0), u"long");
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

// Writes beyond what the disk or the process may hold

// A picture of one pixel.
const char OnePixelPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda"
    "\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45"
    "\x4e\x44\xae\x42\x60\x82";

// A report of many rows whose sheet unpacks to megabytes but packs to a few hundred kilobytes, with a
// picture or not.
void fillLargeSheet(TXLSWorksheet& ws, bool picture) {
    for (int r = 0; r < 20000; ++r) {
        ws.SetAsString(0, r, u"Wall " + IntToStr(r));
        ws.SetAsString(1, r, u"External wall, brick, 300 mm");
        ws.SetAsFloat(2, r, r * 0.5);
    }
    if (picture) {
        TMemoryStream png;
        png.Write(OnePixelPng, sizeof OnePixelPng - 1);
        ws.Drawing().InsertImage(u"View.png", 4, 1, 0, 0, png, 1.0);
    }
}

// The outcome of a write run in a child process, whose limits and mounts stay its own: "written", or the
// message of the failure; "skipped: ..." when the child could not set itself up.
std::string writeInChild(const std::function<std::string()>& setUp, const std::function<void()>& write) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "skipped: no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string outcome = setUp();
        if (outcome.empty()) {
            try {
                write();
                outcome = "written";
            } catch (const Exception& e) {
                outcome = e.what();
            }
        }
        (void)!::write(pipeEnds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return outcome;
}

// A file system of the given size at the folder, in a mount name space of the calling process's own;
// empty when mounted, else why it could not be (not root, or no right to mount here).
std::string mountSmallFileSystem(const fs::path& at, size_t bytes) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
        return std::string("skipped: cannot mount a small file system here: ") + std::strerror(errno);
    return {};
}

// A file larger than the process may write fails the workbook's parts unseen by the library: the
// workbook is read back, and the earlier file stays, byte for byte, with nothing beside it.
TEST_F(XlsxWriteTest, AFileSizeLimitFailsTheWriteAndKeepsTheEarlierFile) {
    fs::path target = folder / "book.xlsx";
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a picture" : "without pictures");
        { std::ofstream(target, std::ios::binary) << "earlier"; }
        std::string outcome = writeInChild(
            [] {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{1 << 20, 1 << 20};
                return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "skipped: no limit";
            },
            [&] {
                fillLargeSheet(*sheet, picture);
                book.Write();
            });
        EXPECT_NE(outcome.find("Cannot write \"" + target.string() + "\": " + std::strerror(EFBIG)),
                  std::string::npos)
            << outcome;
        EXPECT_EQ(content(target), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    // Without the limit the same workbook is written whole.
    fillLargeSheet(*sheet, true);
    book.Write();
    EXPECT_EQ(xlsx::damageOfWritten(target.string(), 1), "");
}

// A full disk under the workbook fails it with the system's reason; a full temporary folder fails
// nothing, since the parts are kept beside the workbook.
TEST_F(XlsxWriteTest, AFullDiskFailsTheWriteAndAFullTemporaryFolderDoesNot) {
    fillLargeSheet(*sheet, true);
    fs::path small = folder / "small";
    fs::create_directories(small);
    // The outcome of a write over an earlier workbook on a file system of the given size, and whether the
    // earlier one stayed alone there ("; kept").
    auto writeOnSmallDisk = [&](size_t bytes) {
        book.SetFilename(win::fromUtf8((small / "book.xlsx").string()));
        return writeInChild(
            [&] {
                std::string mounted = mountSmallFileSystem(small, bytes);
                if (mounted.empty())
                    std::ofstream(small / "book.xlsx", std::ios::binary) << "earlier";
                return mounted;
            },
            [&] {
                try {
                    book.Write();
                } catch (const Exception& e) {
                    // The small file system goes with the child: what it held is told here.
                    bool kept = content(small / "book.xlsx") == "earlier" &&
                                std::distance(fs::directory_iterator(small), fs::directory_iterator()) == 1;
                    throw Exception(win::fromUtf8(std::string(e.what()) + (kept ? "; kept" : "; not kept")));
                }
            });
    };
    std::string outcome = writeOnSmallDisk(256 << 10);
    if (outcome.starts_with("skipped"))
        GTEST_SKIP() << outcome;
    EXPECT_TRUE(outcome.starts_with("Cannot write \"" + (small / "book.xlsx").string() +
                                    "\": " + std::strerror(ENOSPC)))
        << outcome;
    EXPECT_TRUE(outcome.ends_with("; kept")) << outcome;

    // Room for the rows in the library's temporary file, but not for their copy in the sheet's part while
    // they are packed: the library's writes fail unseen, and it clears errno before it returns.
    fs::path target = folder / "book.xlsx";
    book.SetFilename(win::fromUtf8(target.string()));
    book.Write();
    zip_stat_t written;
    zip_t* zip = zip_open(target.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &written), 0);
    zip_close(zip);
    outcome = writeOnSmallDisk(written.size * 3 / 2);
    EXPECT_TRUE(outcome.starts_with("Cannot write \"" + (small / "book.xlsx").string() + "\": ")) << outcome;
    EXPECT_NE(outcome.find("xl/worksheets/sheet1.xml is cut short"), std::string::npos) << outcome;
    EXPECT_TRUE(outcome.ends_with("; kept")) << outcome;

    book.SetFilename(win::fromUtf8(target.string()));
    outcome = writeInChild(
        [&] {
            std::string mounted = mountSmallFileSystem(small, 64 << 10);
            ::setenv("TMPDIR", small.c_str(), 1);
            std::ofstream(small / "filler", std::ios::binary) << std::string(64 << 10, 'x');
            return mounted;
        },
        [&] { book.Write(); });
    EXPECT_EQ(outcome, "written");
    EXPECT_EQ(xlsx::damageOfWritten(target.string(), 1), "");
}

// Filling while writing

// The parts of a workbook file by name, but for the times in its properties.
std::map<std::string, std::string> parts(const fs::path& path) {
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        std::string name = zip_get_name(zip, zip_uint64_t(i), 0);
        zip_stat_t stat;
        if (name == "docProps/core.xml" || zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file)
            continue;
        std::string& bytes = out[name];
        bytes.resize(stat.size);
        bytes.resize(size_t(std::max<zip_int64_t>(zip_fread(file, bytes.data(), stat.size), 0)));
        zip_fclose(file);
    }
    zip_close(zip);
    return out;
}

// The sheet's first rows come before the fill (a title merged over its row, a head); the rest are
// filled, in batches of several hundred rows, with formats met for the first time far down the sheet,
// groups set before their rows, links and texts that are not ASCII.
void headRows(TXLSWorksheet& ws) {
    ws.SetName(u"Filled");
    ws.Columns(1).SetPixelWidth(120);
    ws.SetAsString(0, 0, u"Title");
    ws.MergeCells(0, 0, 3, 0);
    ws.SetAsString(0, 1, u"Head");
    ws.GetCell(0, 1).SetFillPatternForeColorRGB(0xE6E6E6);
}
constexpr int filledRows = 3000;
void fillRows(TXLSWorksheet& ws) {
    for (int r = 2; r < filledRows; ++r) {
        if (r % 100 == 2)
            ws.GroupRows(r + 1, r + 98, false); // a group of the rows below this one
        if (r % 1000 == 500)
            ws.GroupRows(r, r + 9, false);
        ws.SetAsString(0, r, r % 7 ? u"Wall " + IntToStr(r) : u"Zürich \u2211 " + IntToStr(r));
        ws.GetCell(0, r).SetCellColorsAndFontStyle(uint32_t(r / 250) * 0x010203, 0,
                                                   r % 2 ? xfsBold : xfsNone);
        ws.SetAsFloat(1, r, r * 0.25);
        ws.SetAsBoolean(2, r, r % 3 == 0);
        if (r % 500 == 0)
            ws.MakeHyperlink(3, r, u"pelorin:///model.ifc?" + IntToStr(r), u"object");
    }
    ws.SetAsBlank(3, filledRows + 2); // rows left empty before the last one
    ws.GetCell(3, filledRows + 2).SetHorizAlignment(chaRight);
}

class FillingTest : public XlsxWriteTest {
protected:
    void TearDown() override {
        win::capUsableProcessors(0);
        XlsxWriteTest::TearDown();
    }
    // Both ways of filling: on a thread of its own, and before the rows are written when one CPU is all
    // the process may use.
    struct Way {
        const char* name;
        unsigned cpus;
    };
    static constexpr Way ways[] = {{"on a second thread", 0}, {"alone", 1}};
};

TEST_F(FillingTest, AFilledSheetIsWrittenAsTheSameSheetWrittenWhole) {
    fs::path whole = folder / "whole.xlsx";
    {
        TXLSReadWriteII5 written;
        written.SetFilename(win::fromUtf8(whole.string()));
        TXLSWorksheet& ws = *written.Workbook().Add();
        headRows(ws);
        fillRows(ws);
        written.Workbook().Add()->SetAsString(0, 0, u"after");
        written.Write();
    }
    std::map<std::string, std::string> expected = parts(whole);
    ASSERT_GT(expected.count("xl/worksheets/sheet1.xml"), 0u);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        win::capUsableProcessors(way.cpus);
        fs::path filled = folder / "filled.xlsx";
        TXLSReadWriteII5 written;
        written.SetFilename(win::fromUtf8(filled.string()));
        TXLSWorksheet& ws = *written.Workbook().Add();
        headRows(ws);
        written.Workbook().Add()->SetAsString(0, 0, u"after");
        std::vector<int> rows;
        written.WriteWhileFilling(
            ws, [&] { fillRows(ws); }, [&](int row) { rows.push_back(row); });
        EXPECT_TRUE(parts(filled) == expected);
        // The rows held so far, now and then, up to the last, the empty ones too; and the sheet holds
        // what was filled.
        ASSERT_GE(rows.size(), size_t(filledRows / 1000));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        EXPECT_EQ(rows.back(), filledRows + 2);
        EXPECT_EQ(ws.Rows(1503).OutlineLevel(), 2);
        EXPECT_STREQ(ws.Written(3, 2500)->link, "pelorin:///model.ifc?2500");
    }
}

TEST_F(FillingTest, WhileFillingOnlyLaterRowsOfTheSheetChangeAndAFaultReachesTheCaller) {
    fs::path target = folder / "book.xlsx";
    struct Case {
        const char* name;
        std::function<void(TXLSReadWriteII5&, TXLSWorksheet&)> change;
    } cases[] = {
        {"a row handed over",
         [](auto&, TXLSWorksheet& ws) {
             ws.SetAsFloat(0, 5, 1);
         }},
        {"a row before the fill",
         [](auto&, TXLSWorksheet& ws) {
             ws.GetCell(0, 1).SetWrapText(true);
         }},
        {"a group over rows handed over",
         [](auto&, TXLSWorksheet& ws) {
             ws.GroupRows(5, 700, false);
         }},
        {"merged cells",
         [](auto&, TXLSWorksheet& ws) {
             ws.MergeCells(0, 900, 1, 900);
         }},
        {"a column width",
         [](auto&, TXLSWorksheet& ws) {
             ws.Columns(0).SetPixelWidth(10);
         }},
        {"a row height",
         [](auto&, TXLSWorksheet& ws) {
             ws.Rows(900).SetPixelHeight(10);
         }},
        {"another sheet's cell",
         [](TXLSReadWriteII5& book, auto&) {
             book.Sheets(1)->SetAsFloat(0, 0, 1);
         }},
        {"a sheet added",
         [](TXLSReadWriteII5& book, auto&) {
             book.Workbook().Add();
         }},
        {"a fault of the fill",
         [](auto&, auto&) {
             throw Exception(u"fill failed");
         }},
    };
    for (const Way& way : ways)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            win::capUsableProcessors(way.cpus);
            { std::ofstream(target) << "earlier"; }
            TXLSReadWriteII5 written;
            written.SetFilename(win::fromUtf8(target.string()));
            TXLSWorksheet& ws = *written.Workbook().Add();
            headRows(ws);
            written.Workbook().Add();
            auto fill = [&] {
                for (int r = 2; r < 800; ++r)
                    ws.SetAsFloat(0, r, r);
                c.change(written, ws);
            };
            EXPECT_THROW(written.WriteWhileFilling(ws, fill, nullptr), Exception);
            EXPECT_EQ(content(target), "earlier");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        }
}

// A cancel while the rows are written: the fill stops soon after, not at its end, and the earlier file
// stays.
TEST_F(FillingTest, AFaultWhileWritingTheRowsStopsTheFill) {
    fs::path target = folder / "book.xlsx";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        win::capUsableProcessors(way.cpus);
        { std::ofstream(target) << "earlier"; }
        TXLSReadWriteII5 written;
        written.SetFilename(win::fromUtf8(target.string()));
        TXLSWorksheet& ws = *written.Workbook().Add();
        int filled = 0;
        auto fill = [&] {
            for (int r = 0; r < 200000; ++r, filled = r)
                ws.SetAsFloat(0, r, r);
        };
        struct Cancelled {};
        auto cancel = [](int) {
            throw Cancelled();
        };
        EXPECT_THROW(written.WriteWhileFilling(ws, fill, cancel), Cancelled);
        if (way.cpus == 0) {
            EXPECT_LT(filled, 20000);
        }
        EXPECT_EQ(content(target), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

} // namespace
