// The workbook reader streams its sheets and shared strings: texts split between the pieces it unpacks,
// and the bounds on what it keeps and on one tag, which stand in for a bound on the parts' size.
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/Bounded_child.h"
#include "tests/support/Generated_zip.h"
#include "tests/support/Run_host.h"
#include "tests/support/Xlsx_fixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// What the reader unpacks at a time.
constexpr size_t Piece = 64 * 1024;

const std::string Text = "ab&amp;_x000D_\xE2\x82\xAC\xF0\x9D\x84\x9E"
                         "cd";
const std::u16string TextRead = u"ab&\r\u20AC\U0001D11Ecd";

// An element the reader skips, `bytes` long.
std::string filler(size_t bytes) {
    return "<x a=\"" + std::string(bytes - 9, 'p') + "\"/>";
}

void readPackage(TXLSReadWriteII5& book, const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    book.LoadFromStream(stream);
}

// The message of the read's Exception; empty when it read.
std::u16string failureOf(TXLSReadWriteII5& book, const std::string& bytes) {
    try {
        readPackage(book, bytes);
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

TEST(XlsxStreamTest, CellsAndStringsSplitBetweenPiecesReadWhole) {
    // Every split of the cells' markup, and of the shared string's, between two pieces: in tags, in
    // attributes, in entities, in escapes and in the bytes of a character.
    const std::string head = "<worksheet><sheetData><row r=\"1\">";
    const std::string cells = "<c r=\"A1\" t=\"inlineStr\"><is><t>" + Text +
                              "</t></is></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\"><v>12345.25</v></c>";
    const std::string tail = "</row></sheetData></worksheet>";
    const std::string item = "<si><t>" + Text + "</t></si>";
    for (size_t before = 1; before <= cells.size(); ++before) {
        SCOPED_TRACE(before);
        std::string sheet = head + filler(Piece - before - head.size()) + cells + tail;
        std::string strings = "<sst><si><t>first</t></si>" +
                              filler(Piece - std::min(before, item.size()) - 26) + item + "</sst>";
        TXLSReadWriteII5 book;
        readPackage(book, zipPackage(minimalPackage(sheet, strings), /*stored=*/true));
        const TXLSWorksheet* s = book.Sheets(0);
        ASSERT_EQ(s->AsString(0, 0), TextRead);
        ASSERT_EQ(s->AsString(1, 0), TextRead);
        ASSERT_EQ(s->AsFloat(2, 0), 12345.25);
        ASSERT_EQ(s->LastCol(), 2);
    }
}

TEST(XlsxStreamTest, TextsAsLongAsACellHoldsReadWholeInlineAndShared) {
    // 32,767 units, four bytes a character but one: the text spans pieces.
    std::string utf8;
    for (int i = 0; i < 16383; ++i)
        utf8 += "\xF0\x9D\x84\x9E";
    utf8 += "\xE2\x82\xAC";
    std::u16string expected;
    for (int i = 0; i < 16383; ++i)
        expected += u"\U0001D11E";
    expected += u"\u20AC";
    ASSERT_EQ(expected.size(), 32767u);
    std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + utf8 +
                        "</t></is></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"str\"><v>" + utf8 +
                        "</v></c></row></sheetData></worksheet>";
    TXLSReadWriteII5 book;
    readPackage(book, zipPackage(minimalPackage(sheet, "<sst><si><r><t>" + utf8 + "</t></r></si></sst>")));
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(book.Sheets(0)->AsString(col, 0), expected) << col;
}

TEST(XlsxStreamTest, WhatAReadKeepsIsBounded) {
    auto numbers = [](int count) {
        std::string sheet = "<worksheet><sheetData>";
        for (int r = 1; r <= count; ++r)
            sheet += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + "</v></c></row>";
        return sheet + "</sheetData></worksheet>";
    };
    const std::string longText(size_t(2) << 20, 't');
    std::string manyStrings = "<sst>";
    for (int i = 0; i < 200; ++i)
        manyStrings += "<si><t>" + std::string(10000, char('a' + i % 26)) + "</t></si>";
    manyStrings += "</sst>";
    const std::string oneCell =
        "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
    struct Case {
        const char* name;
        std::string sheet, strings;
        int64_t enough; // a bound that reads it; 1 MiB refuses it
    } cases[] = {
        {"many cells", numbers(100000), "", int64_t(2) << 20},
        {"one long inline text",
         "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + longText +
             "</t></is></c></row></sheetData>"
             "</worksheet>",
         "", int64_t(3) << 20},
        {"one long text value",
         "<worksheet><sheetData><row><c t=\"str\"><v>" + longText + "</v></c></row></sheetData></worksheet>",
         "", int64_t(3) << 20},
        {"shared strings", oneCell, manyStrings, int64_t(3) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string package = zipPackage(minimalPackage(c.sheet, c.strings));
        TXLSReadWriteII5 refused;
        refused.HeldLimit = int64_t(1) << 20;
        std::u16string message = failureOf(refused, package);
        EXPECT_NE(message.find(u"more cells and text than the reader keeps (1 MiB)"), std::u16string::npos)
            << UnicodeString(message).toUtf8();
        EXPECT_EQ(refused.SheetCount(), 0);
        TXLSReadWriteII5 read;
        read.HeldLimit = c.enough;
        EXPECT_EQ(failureOf(read, package), u"");
        EXPECT_EQ(read.SheetCount(), 1);
    }
}

// The read of a generated package in a child of bounded memory: the message of its refusal.
bool refusedInBoundedMemory(const std::filesystem::path& file, int64_t heldLimit, const char16_t* says) {
    return inBoundedChild(size_t(64) << 20, [&] {
        TXLSReadWriteII5 book;
        book.Filename = UnicodeString::fromUtf8(file.string());
        book.HeldLimit = heldLimit;
        try {
            book.Read();
        } catch (const Exception& e) {
            return e.Message.Pos(says) != 0;
        }
        return false;
    });
}

TEST(XlsxStreamTest, AHostileTextOrTagIsRefusedBeforeItTakesTheMemory) {
    auto parts = minimalPackage("");
    parts.pop_back();
    std::filesystem::path folder = scratchFolder("xls-stream");
    // 128 MiB of one text, against a bound of 1 MiB: gathered no further than the bound.
    ASSERT_TRUE(writeGeneratedZip(
        (folder / "text.xlsx").string(), parts,
        {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>",
          std::string(64, 't'), size_t(2) << 20, "</t></is></c></row></sheetData></worksheet>"}}));
    EXPECT_TRUE(refusedInBoundedMemory(folder / "text.xlsx", int64_t(1) << 20, u"reader keeps (1 MiB)"));
    // An attribute of 128 MiB: expat would hold the whole tag.
    ASSERT_TRUE(
        writeGeneratedZip((folder / "tag.xlsx").string(), parts,
                          {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c r=\"A1\" x=\"",
                            std::string(64, 'a'), size_t(2) << 20, "\"/></row></sheetData></worksheet>"}}));
    EXPECT_TRUE(refusedInBoundedMemory(folder / "tag.xlsx", TXLSReadWriteII5::MaxHeldBytes,
                                       u"sheet1.xml: a tag at line 1 is longer than the reader accepts"));
}

} // namespace
