// Texts made fit for XML: characters XML 1.0 cannot hold replaced (or, in a workbook's cell, escaped so
// that they read back), everything else left byte for byte.
#include "platform/win/Xml_text.h"

#include <gtest/gtest.h>

namespace {

const std::string Fffd = "\xEF\xBF\xBD";

TEST(XmlText, ReplacesWhatXmlCannotHoldAndKeepsTheRest) {
    struct Case {
        std::string given, written;
    } cases[] = {
        {"plain & <markup> stays", ""},
        {"tab\tline\nreturn\r", ""},
        {"\xC5\xBC\xC3\xB3\xC5\x82w \xF0\x9F\x8F\xA0 \xEF\xBF\xBD \xEE\x80\x80", ""}, // up to U+FFFD, U+E000
        {std::string("nul\0x", 5), "nul" + Fffd + "x"},
        {"\x01\x08\x0B\x0C\x1F", Fffd + Fffd + Fffd + Fffd + Fffd},
        {"\xEF\xBF\xBE and \xEF\xBF\xBF", Fffd + " and " + Fffd}, // U+FFFE, U+FFFF
        {"\xED\xA0\x80!", Fffd + Fffd + Fffd + "!"},              // an encoded surrogate
        {"cut \xC3", "cut " + Fffd},                              // a character cut short
        {"\xC0\xAF overlong", Fffd + Fffd + " overlong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::string out = "untouched";
        EXPECT_EQ(win::xmlText(c.given, out), !c.written.empty());
        EXPECT_EQ(out, c.written.empty() ? "untouched" : c.written);
        EXPECT_EQ(win::xmlText(c.given), c.written.empty() ? c.given : c.written);
    }
}

// What a reader that undoes "_xHHHH_" left to right (as spreadsheet programs and this system's reader do)
// reads back is the text given: also where the text itself holds what looks like an escape, or one that
// only becomes one next to an escaped character.
TEST(XmlText, AWorkbookCellEscapesWhatXmlCannotHoldAndWhatLooksLikeAnEscape) {
    struct Case {
        std::string given, written;
    } cases[] = {
        {"plain _x text_ _x12_ _xGGGG_", ""},
        {"line\nfeed\ttab", ""},
        {"return\r", "return_x000D_"},
        {"\x01\x1F", "_x0001__x001F_"},
        {"\xEF\xBF\xBF\xEF\xBF\xBE", "_xFFFF__xFFFE_"},
        {"_x0041_", "_x005F_x0041_"},
        {"_xabcD_", "_x005F_xabcD_"},
        {"_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
        {"_x0041\x01", "_x005F_x0041_x0001_"},
        {"_x0041\xEF\xBF\xBF", "_x005F_x0041_xFFFF_"},
        {"_x0041\r", "_x005F_x0041_x000D_"},
        {"bad \xC3", "bad " + Fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::string out = "untouched";
        EXPECT_EQ(win::workbookText(c.given, out, 32767), !c.written.empty());
        EXPECT_EQ(out, c.written.empty() ? "untouched" : c.written);
    }
}

// The escaped text is cut to the cell's limit of characters, never inside an escape; a text that fits
// and needs no escape is left alone.
TEST(XmlText, AWorkbookCellIsCutToItsLimitBetweenEscapes) {
    std::string out;
    EXPECT_FALSE(win::workbookText("12345", out, 5));
    EXPECT_TRUE(win::workbookText("123456", out, 5));
    EXPECT_EQ(out, "12345");
    EXPECT_TRUE(win::workbookText("ab\x01\x01", out, 10));
    EXPECT_EQ(out, "ab_x0001_");
    EXPECT_TRUE(win::workbookText("\xC5\xBC\xC5\xBC\xC5\xBC", out, 2)); // characters, not bytes
    EXPECT_EQ(out, "\xC5\xBC\xC5\xBC");
}

} // namespace
