// The workbook reader against workbooks of another program, hand-made packages and damaged files.
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/Bounded_child.h"
#include "tests/support/Generated_zip.h"
#include "tests/support/Run_host.h"
#include "tests/support/Xlsx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using namespace testing_support;

namespace {

// Checks the workbook reader through what a caller sees after a read: sheet count, used range, and
// each cell's type, text and number. Packages come from a workbook-writing library, from XML typed
// into the test and zipped, or from bytes damaged on purpose. They reach the reader either as a
// file in the fixture's scratch folder, by Filename and then Read, or from memory through
// readPackage. Refusals are judged by words in the exception's message and, in most tests, by the
// book holding no sheets afterwards. FormatSettings is shared by the whole process, so the fixture
// puts its defaults back after each test.
class XlsxReadTest : public ::testing::Test {
protected:
    void SetUp() override { folder = scratchFolder("xls"); }
    void TearDown() override { FormatSettings = TFormatSettings(); }

    // Goes through UTF-8 so that a scratch folder with non-ASCII letters keeps its name.
    UnicodeString path(const char* name) { return UnicodeString::fromUtf8((folder / name).string()); }

    // Reads a package without a file on disk. The stream is not set back after the write, so this
    // relies on LoadFromStream starting at the first byte by itself.
    void readPackage(TXLSReadWriteII5& book, const std::string& bytes) {
        TMemoryStream stream;
        stream.Write(bytes.data(), int64_t(bytes.size()));
        book.LoadFromStream(stream);
    }

    std::filesystem::path folder;
};

// Writes with libxlsxwriter, which takes the row first, and reads with the component, which takes
// the column first; both count from 0. The number written at row 1, column 0 (A2) is therefore
// read as AsFloat(0, 1).
TEST_F(XlsxReadTest, ReadsEveryKindOfCellThatAnotherProgramWrites) {
    lxw_workbook* book = workbook_new((folder / "kinds.xlsx").string().c_str());
    lxw_worksheet* first = workbook_add_worksheet(book, "First");
    lxw_worksheet* second = workbook_add_worksheet(book, "Second");
    worksheet_write_string(first, 0, 0, "Text \xC5\xBE\xC3\xA9 \xE2\x82\xAC", nullptr);
    worksheet_write_string(first, 0, 1, "  padded  ", nullptr);
    worksheet_write_number(first, 1, 0, 2.5, nullptr);
    worksheet_write_number(first, 1, 1, -1e-7, nullptr);
    worksheet_write_boolean(first, 2, 0, 1, nullptr);
    worksheet_write_boolean(first, 2, 1, 0, nullptr);
    // The last argument is the result stored beside the formula. The reader is expected to return
    // that stored value, here 5.0, which agrees with 2.5 * 2.
    worksheet_write_formula_num(first, 3, 0, "=A2*2", nullptr, 5.0);
    worksheet_write_formula_str(first, 3, 1, "=\"a\"&\"b\"", nullptr, "ab");
    lxw_datetime date = {2024, 3, 1, 0, 0, 0};
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    worksheet_write_datetime(first, 4, 0, &date, dateFormat);
    worksheet_write_string(first, 6, 3, "last", nullptr);
    worksheet_write_string(second, 0, 0, "other sheet", nullptr);
    // Closing is what writes the file and frees the book with its sheets and formats, so it must
    // come before the read, and none of the pointers may be used after it.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    TXLSReadWriteII5 xls(nullptr);
    xls.Filename = path("kinds.xlsx");
    xls.Read();
    ASSERT_EQ(xls.SheetCount(), 2);
    const TXLSWorksheet* s = xls.Sheets(0);
    EXPECT_EQ(s->Name, u"First");
    // The used range is given as the last indexes, not as counts: "last" was written at row 6,
    // column 3, which is D7.
    EXPECT_EQ(s->LastCol(), 3);
    EXPECT_EQ(s->LastRow(), 6);
    EXPECT_EQ(s->AsString(0, 0), u"Text \u017E\u00E9 \u20AC");
    EXPECT_EQ(s->AsString(1, 0), u"  padded  ");
    // A text that is no number gives 0 and raises nothing, so 0 alone does not tell a number from
    // a text; CellType does.
    EXPECT_EQ(s->AsFloat(0, 0), 0.0);
    EXPECT_EQ(s->CellType(0, 1), TXLSCellType::Number);
    EXPECT_EQ(s->AsFloat(0, 1), 2.5);
    EXPECT_EQ(s->AsString(0, 1), u"2.5");
    EXPECT_EQ(s->AsFloat(1, 1), -1e-7);
    EXPECT_EQ(s->AsString(0, 2), u"TRUE");
    EXPECT_EQ(s->AsString(1, 2), u"FALSE");
    // The cell holds TRUE, yet its number is 0: booleans are read through their text.
    EXPECT_EQ(s->AsFloat(0, 2), 0.0);
    EXPECT_EQ(s->AsFloat(0, 3), 5.0);
    EXPECT_EQ(s->AsString(1, 3), u"ab");
    // 1 January 2024 is day 45292; 31 days of January and 29 of February make 45352.
    EXPECT_EQ(s->AsFloat(0, 4), 45352.0); // days since 30 December 1899
    EXPECT_EQ(s->CellType(2, 2), TXLSCellType::Empty);
    EXPECT_EQ(s->AsString(2, 2), u"");
    EXPECT_EQ(s->AsString(3, 6), u"last");
    // Outside the used range, and negative indexes, are empty cells.
    EXPECT_EQ(s->AsString(100, 100), u"");
    EXPECT_EQ(s->AsFloat(-1, -1), 0.0);
    EXPECT_EQ(xls.Sheets(1)->AsString(0, 0), u"other sheet");
    // Unlike a cell outside the range, a sheet index equal to the count is an error.
    EXPECT_THROW(xls.Sheets(2), Exception);
}

// In constant-memory mode the writer puts texts into the cells themselves instead of a shared
// table. The empty middle row must still count, so "b" stands at row index 2.
TEST_F(XlsxReadTest, ReadsInlineStringsOfAStreamingWriter) {
    writeWorkbook(folder / "inline.xlsx", {{"S", XlsxRows{{std::string("a"), 1.0}, {}, {std::string("b")}}}},
                  /*constantMemory=*/true);
    TXLSReadWriteII5 xls;
    xls.Filename = path("inline.xlsx");
    xls.Read();
    EXPECT_EQ(xls.Sheets(0)->AsString(0, 0), u"a");
    EXPECT_EQ(xls.Sheets(0)->AsFloat(1, 0), 1.0);
    EXPECT_EQ(xls.Sheets(0)->AsString(0, 2), u"b");
    EXPECT_EQ(xls.Sheets(0)->LastRow(), 2);
}

TEST_F(XlsxReadTest, ReadsRunsEscapesPrefixesAndCellsWithoutReferences) {
    // Items 0 to 3 of the table. Item 1 joins its two runs and leaves out the phonetic text; item
    // 3 mixes escapes of four hex digits with _xZZZZ_, which has the shape of one but no hex
    // digits and so stays as it is.
    std::string shared = "<sst xmlns=\"x\"><si><t>plain</t></si>"
                         "<si><r><t>rich </t></r><r><rPr/><t>text</t></r><rPh><t>phonetic</t></rPh></si>"
                         "<si><t xml:space=\"preserve\"> </t></si>"
                         "<si><t>line_x000D__x000A_break &amp; _xZZZZ_</t></si></sst>";
    // A cell without a reference takes the column after the cell before it, and a row without a
    // number the row after the last. Row 2 therefore holds A2, B2, E2 and F2, and the next row is
    // 3 with A3, B3, C3 and an empty D3. Its last cell names A3 again. The x: prefix on each
    // element must not hide it from the reader.
    std::string sheet =
        "<x:worksheet xmlns:x=\"x\"><x:sheetData>"
        "<x:row r=\"2\"><x:c t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c>"
        "<x:c r=\"E2\" t=\"s\"><x:v>2</x:v></x:c><x:c><x:v>7</x:v></x:c></x:row>"
        "<x:row><x:c t=\"s\"><x:v>3</x:v></x:c><x:c t=\"e\"><x:v>#DIV/0!</x:v></x:c>"
        "<x:c t=\"inlineStr\"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r></x:is></x:c>"
        "<x:c t=\"n\"/><x:c r=\"A3\"><x:v>9</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    TXLSReadWriteII5 xls;
    readPackage(xls, zipPackage(minimalPackage(sheet, shared)));
    const TXLSWorksheet* s = xls.Sheets(0);
    EXPECT_EQ(s->AsString(0, 1), u"plain");
    EXPECT_EQ(s->AsString(1, 1), u"rich text");
    EXPECT_EQ(s->AsString(4, 1), u" ");
    EXPECT_EQ(s->AsFloat(5, 1), 7.0); // follows E2
    EXPECT_EQ(s->AsString(1, 2), u"#DIV/0!");
    EXPECT_EQ(s->CellType(1, 2), TXLSCellType::Error);
    EXPECT_EQ(s->AsFloat(1, 2), 0.0);
    EXPECT_EQ(s->AsString(2, 2), u"inline");
    EXPECT_EQ(s->CellType(3, 2), TXLSCellType::Empty);
    EXPECT_EQ(s->AsFloat(0, 2), 9.0); // a cell given twice keeps its last value
    EXPECT_EQ(s->AsString(0, 2), u"9");
    EXPECT_EQ(s->LastRow(), 2);
    EXPECT_EQ(s->LastCol(), 5);

    // The 9 replaced the text of item 3 in A3 above, so that item is read here on its own. Loading
    // into the same book replaces its sheets, which is why the sheet is fetched anew.
    readPackage(
        xls, zipPackage(minimalPackage(
                 "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>3</v></c></row></sheetData></worksheet>",
                 shared)));
    EXPECT_EQ(xls.Sheets(0)->AsString(0, 0), u"line\r\nbreak & _xZZZZ_");
}

TEST_F(XlsxReadTest, TextCellsConvertByTheRegionalSettings) {
    writeWorkbook(folder / "numbers.xlsx",
                  XlsxRows{{std::string("1,5"), std::string("1.5"), std::string("x"), 2.25}});
    TXLSReadWriteII5 xls;
    xls.Filename = path("numbers.xlsx");
    xls.Read();
    const TXLSWorksheet* s = xls.Sheets(0);
    EXPECT_EQ(s->AsFloat(0, 0), 0.0);
    EXPECT_EQ(s->AsFloat(1, 0), 1.5);
    // The sheet is not read again: texts are converted when asked for, so the same cell turns from
    // 0 into 1.5 once the comma is the separator.
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(s->AsFloat(0, 0), 1.5);
    EXPECT_EQ(s->AsFloat(2, 0), 0.0);
    EXPECT_EQ(s->AsFloat(3, 0), 2.25);
    // A stored number keeps its value under any separator; only its text follows the setting.
    EXPECT_EQ(s->AsString(3, 0), u"2,25");
}

// A number past the range of a double is the infinity of its sign, not 0 (which would pass as a figure the
// file holds); one too small to tell from 0 is 0. The file's "nan" and "inf" read as they stand: the
// reader of the figures tells them apart.
TEST_F(XlsxReadTest, NumbersPastTheRangeOfADoubleReadAsInfinities) {
    TXLSReadWriteII5 xls;
    readPackage(xls, zipPackage(minimalPackage(
                         "<worksheet><sheetData><row r=\"1\"><c><v>1e999</v></c><c><v>-1.5E+400</v></c>"
                         "<c><v>1e-999</v></c><c><v>-0.000001e-400</v></c><c><v>nan</v></c><c><v>-inf</v></c>"
                         "<c><v>1.7976931348623157e308</v></c></row></sheetData></worksheet>")));
    const TXLSWorksheet* s = xls.Sheets(0);
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(s->AsFloat(0, 0), infinity);
    EXPECT_EQ(s->AsFloat(1, 0), -infinity);
    EXPECT_EQ(s->AsFloat(2, 0), 0.0);
    // The comparison holds for -0.0 as well, so the sign of a vanished negative number is left
    // open.
    EXPECT_EQ(s->AsFloat(3, 0), 0.0);
    // NaN equals nothing, itself included, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(s->AsFloat(4, 0)));
    EXPECT_EQ(s->AsFloat(5, 0), -infinity);
    // The largest finite double, which must not be mistaken for an overflow.
    EXPECT_EQ(s->AsFloat(6, 0), std::numeric_limits<double>::max());
    for (int col = 0; col <= 6; ++col)
        EXPECT_EQ(s->CellType(col, 0), TXLSCellType::Number) << col;
}

TEST_F(XlsxReadTest, AnEmptySheetHasNoUsedRange) {
    writeWorkbook(folder / "empty.xlsx", XlsxRows{});
    TXLSReadWriteII5 xls;
    xls.Filename = path("empty.xlsx");
    xls.Read();
    // With -1, a loop that runs while row <= LastRow() does nothing, whereas 0 would mean one used
    // row.
    EXPECT_EQ(xls.Sheets(0)->LastRow(), -1);
    EXPECT_EQ(xls.Sheets(0)->LastCol(), -1);
}

// Patches the sizes of one entry in the central directory, as a crafted archive would state them.
std::string withDeclaredSize(std::string zip, const std::string& entry, uint32_t size) {
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        uint16_t nameLength;
        std::memcpy(&nameLength, zip.data() + at + 28, 2);
        if (zip.compare(at + 46, nameLength, entry) == 0)
            std::memcpy(zip.data() + at + 24, &size, 4);
    }
    return zip;
}

// Each case is written to a file and read by a fresh book. The message must hold both the file's
// name and the phrase of the case, and the book must end up without sheets, even where the fault
// shows only after thousands of good rows.
TEST_F(XlsxReadTest, BadFilesRaiseAClearErrorAndLeaveNoSheets) {
    const std::string goodSheet =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    // Stored without compression, so that the markup can be found and altered in the archive's
    // bytes.
    std::string stored = zipPackage(minimalPackage(goodSheet), /*stored=*/true);
    std::string damaged = stored;
    // The changed opening tag no longer matches its closing tag either, yet the damage is what
    // must be reported, not the malformed XML.
    damaged[damaged.find("<sheetData>") + 1] = 'X'; // the stored bytes no longer match their checksum
    // 20,000 rows of a line each, about 600 KB: what goes wrong is found pieces into the part.
    std::string manyRows = "<worksheet><sheetData>\n";
    for (int r = 0; r < 20000; ++r)
        manyRows += "<row><c><v>1</v></c></row>\n";
    manyRows += "</sheetData></worksheet>";
    std::string damagedLate = zipPackage(minimalPackage(manyRows), /*stored=*/true);
    // The search starts at the middle of the archive, which lies inside the sheet's rows, and 3
    // steps over "<v>" to the digit. Only the checksum can give this change away.
    damagedLate[damagedLate.find("<v>1</v>", damagedLate.size() / 2) + 3] = '2'; // still sound markup
    auto noWorkbook = minimalPackage(goodSheet);
    // Counts on the order in which minimalPackage returns its parts: the workbook third and,
    // without shared strings, the sheet last.
    noWorkbook.erase(noWorkbook.begin() + 2);
    auto noSheet = minimalPackage(goodSheet);
    noSheet.pop_back();
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"text file", "Element;BCCA\n", "no workbook"},
        {"empty file", "", "no workbook"},
        {"truncated zip", stored.substr(0, stored.size() / 2), "no workbook"},
        {"zip without workbook", zipPackage(noWorkbook), "xl/workbook.xml"},
        {"missing sheet part", zipPackage(noSheet), "sheet \"S\" is missing"},
        {"damaged entry", damaged, "sheet1.xml: damaged entry"},
        {"bomb size", withDeclaredSize(stored, "xl/worksheets/sheet1.xml", 0xFFFFFFF0u), "sheet1.xml"},
        {"lying size",
         withDeclaredSize(zipPackage(minimalPackage(goodSheet)), "xl/worksheets/sheet1.xml", 10),
         "sheet1.xml"},
        {"malformed xml", zipPackage(minimalPackage("<worksheet>\n<sheetData>\n  <row></rox>")),
         "line 3, column 10"},
        {"bad shared string",
         zipPackage(minimalPackage("<worksheet><sheetData><row><c t=\"s\"><v>5</v></c>"
                                   "</row></sheetData></worksheet>",
                                   "<sst><si><t>a</t></si></sst>")),
         "shared string"},
        {"bad number",
         zipPackage(minimalPackage("<worksheet><sheetData><row><c><v>1x</v></c></row></sheetData>"
                                   "</worksheet>")),
         "no number"},
        {"bad reference",
         zipPackage(minimalPackage("<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row>"
                                   "</sheetData></worksheet>")),
         "XFE1"},
        {"bad row number",
         zipPackage(minimalPackage("<worksheet><sheetData><row r=\"0\"/></sheetData></worksheet>")),
         "row number"},
        {"row past the last",
         zipPackage(minimalPackage("<worksheet><sheetData><row r=\"1048576\"/><row><c><v>1</v></c></row>"
                                   "</sheetData></worksheet>")),
         "more rows than a sheet can (1048576)"},
        {"packed by bzip2", zipPackageBy(minimalPackage(goodSheet), ZIP_CM_BZIP2),
         "the entry is packed by a method that workbooks do not use"},
        {"malformed xml past the first piece",
         zipPackage(minimalPackage(manyRows.substr(0, manyRows.rfind("</sheetData>")) + "<row></rox>")),
         "sheet1.xml: mismatched tag at line 20002, column 8"},
        {"damaged past the first piece", damagedLate, "sheet1.xml: damaged entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string(c.name) + ".xlsx";
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before it is read.
        std::ofstream(folder / file, std::ios::binary) << c.bytes;
        TXLSReadWriteII5 xls;
        xls.Filename = path(file.c_str());
        try {
            xls.Read();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // Pos counts from 1 and gives 0 when the text is not found.
            EXPECT_NE(e.Message.Pos(xls.Filename), 0) << e.what();
            EXPECT_NE(e.Message.Pos(UnicodeString::fromUtf8(c.says)), 0) << e.what();
        }
        EXPECT_EQ(xls.SheetCount(), 0);
    }
    TXLSReadWriteII5 xls;
    xls.Filename = path("no such file.xlsx");
    EXPECT_THROW(xls.Read(), Exception);
}

TEST_F(XlsxReadTest, SheetsAndSharedStringsAreReadInMemoryOfTheCellsNotTheMarkup) {
    // Empty elements around one cell: in the sheet past the size of any part held whole, 32 MiB in the
    // shared strings, in 32 MiB of memory: a reader that holds the markup takes about seventeen times its
    // size.
    auto parts = testing_support::minimalPackage("");
    // Drops the empty sheet part, since the generated one below takes its name.
    parts.pop_back();
    // Each entry is a head, a piece repeated a number of times, and a tail. The sheet's piece is
    // 64 bytes, so 65,536 extra repeats carry it 4 MiB past MaxEntryBytes. The strings' piece is 4
    // bytes, repeated 8,388,608 times, which makes 32 MiB.
    std::vector<testing_support::GeneratedEntry> large = {
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c></row>",
         "<x/>" + std::string(60, ' '), size_t(TXLSReadWriteII5::MaxEntryBytes / 64) + (size_t(1) << 16),
         "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst><si><t>first</t></si><si><r><t>sec</t></r><r><t>ond</t></r></si>",
         "<x/>", size_t(32) << 18, "</sst>"}};
    std::string file = (folder / "markup.xlsx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(file, parts, large));
    // The checks run in the child, so they come back as its one result instead of as expectations
    // there.
    bool read = testing_support::inBoundedChild(size_t(32) << 20, [&] {
        TXLSReadWriteII5 xls;
        xls.Filename = UnicodeString::fromUtf8(file);
        xls.Read();
        // B2 refers to item 1, whose runs "sec" and "ond" lie before the filler.
        return xls.Sheets(0)->AsString(1, 1) == u"second" && xls.Sheets(0)->LastRow() == 1;
    });
    EXPECT_TRUE(read);
}

TEST_F(XlsxReadTest, OnlyAFileIsReadAsAWorkbook) {
    // Reading /dev/zero would never reach an end, so it must be refused for what it is and not for
    // what it holds.
    for (const char* device : {"/dev/zero", "/tmp"}) {
        TXLSReadWriteII5 xls;
        xls.Filename = UnicodeString::fromUtf8(device);
        try {
            xls.Read();
            ADD_FAILURE() << device;
        } catch (const Exception& e) {
            EXPECT_NE(
                e.Message.Pos(std::string_view(device) == "/tmp" ? u"it is a folder" : u"no regular file"), 0)
                << e.what();
        }
    }
}

TEST_F(XlsxReadTest, ADocumentTypeInASheetIsRefused) {
    // Entities declared there could expand a small part into a large text.
    std::string sheet =
        "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<worksheet><sheetData><row><c t=\"str\"><v>&b;</v></c></row></sheetData></worksheet>";
    TXLSReadWriteII5 xls;
    try {
        readPackage(xls, zipPackage(minimalPackage(sheet)));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.Pos(u"document type declaration is not accepted"), 0) << e.what();
    }
    EXPECT_EQ(xls.SheetCount(), 0);
}

} // namespace
