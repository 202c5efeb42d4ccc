// The write side of the workbook component: values read back by the reader, outline levels with their
// limit, formats shared between equal cells, and writes that fail without touching an earlier file.
#include "platform/win/Atomic_write.h"
#include "platform/win/Windows.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/File_modes.h"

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
