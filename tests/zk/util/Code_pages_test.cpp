// Code pages, hashes and rounding of the component library.
#include "platform/vcl/Sysutils.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/W1250_2_iso2.h"
#include "zk/util/Zkstr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::string fromUtf8(std::string text) {
    utf8_to_cp1250(text);
    return text;
}

TEST(CodePageTest, PolishLettersBetweenUtf8AndCp1250) {
    // Every letter of the Polish alphabet outside ASCII, both ways.
    const std::string utf8 = "ĄąĆćĘęŁłŃńÓóŚśŹźŻż";
    const std::string cp1250 = "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF";
    EXPECT_EQ(fromUtf8(utf8), cp1250);
    EXPECT_EQ(cp1250_to_utf8(cp1250), utf8);
    EXPECT_EQ(fromUtf8("\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"), "\xAF\xF3\xB3\xE6"); // Żółć
}

TEST(CodePageTest, Utf8SpecialsAndCharactersOutsideTheCodePage) {
    struct Case {
        const char* utf8;
        const char* cp1250;
    } cases[] = {
        {"a\xC2\xA0"
         "b",
         "a b"}, // no-break space becomes a blank
        {"1\xE2\x80\x93"
         "2",
         "1-2"},                // en dash becomes a hyphen
        {"\xE2\x80\x9D", "\""}, // right double quotation mark
        {"\xC2\xB7", "\xB7"},   // middle dot
        {"\xCB\x99", "\xFF"},   // dot above
        {"\xC4\x8C"
         "esky",
         "\xC8"
         "esky"},                 // other languages' letters the code page holds: Č
        {"\xC2\xA9", "\xA9"},     // ©, not the lead byte
        {"\xE2\x82\xAC", "\x80"}, // euro sign
        {"\xE4\xB8\xAD", "?"},    // a character the code page cannot hold
        {"\xF0\x9F\x90\x8E"
         "x",
         "?x"}, // outside the basic plane
        {"\xB9"
         "a",
         "\xB9"
         "a"},            // not UTF-8: the byte is kept
        {"\xC4", "\xC4"}, // cut sequence kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromUtf8(c.utf8), c.cp1250) << c.utf8;
}

TEST(CodePageTest, EveryCp1250ByteGivesValidUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    std::string utf8 = cp1250_to_utf8(all);
    UnicodeString wide = UnicodeString::fromUtf8(utf8);
    EXPECT_EQ(wide.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(wide, cp1250_to_utf16(all));
    // The five undefined bytes are the only ones that do not come back.
    std::string back = fromUtf8(utf8);
    ASSERT_EQ(back.size(), all.size());
    for (int b = 1; b < 256; ++b) {
        bool undefined = b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
        bool special = b == 0xA0 || b == 0x96 || b == 0x94; // mapped to ASCII on purpose
        if (!undefined && !special) {
            EXPECT_EQ(back[size_t(b - 1)], char(b)) << b;
        }
    }
    EXPECT_EQ(utf16_to_cp1250(u"Łódź\u4E2D"), "\xA3\xF3"
                                              "d\x9F?");
}

TEST(CodePageTest, IsoToCp1250) {
    std::string text = "\xA1\xA6\xAC\xB1\xB6\xBC\xC6\xCA\xD1\xAF";
    iso8859_2_to_cp1250(text);
    EXPECT_EQ(text, "\xA5\x8C\x8F\xB9\x9C\x9F\xC6\xCA\xD1\xAF");
    std::string utf8 = "\xC5\x81";
    convert_encoding(utf8, XML_ENC_UTF8);
    EXPECT_EQ(utf8, "\xA3");
    std::string none = "\xC5\x81";
    convert_encoding(none, XML_ENC_NONE);
    EXPECT_EQ(none, "\xC5\x81");
}

TEST(HashTest, ExactValues) {
    EXPECT_EQ(hash_wide_string(u""), 2166136261u);
    EXPECT_EQ(hash_wide_string(nullptr), 2166136261u);
    EXPECT_EQ(hash_wide_string(u"A"), 0x00811D69050C5D5Eull);
    EXPECT_EQ(hash_wide_string(u"abc"), 0xFB2E14EE439C2F4Bull);
    EXPECT_EQ(hash_combine_wide_string(hash_wide_string(u"a"), u"bc"), hash_wide_string(u"abc"));
    const uint64_t s = 1;
    EXPECT_EQ(hash_combine_bool(s, true), 16777619u ^ 0x4D26D3A99A4DA800ull);
    EXPECT_EQ(hash_combine_bool(s, false), 16777619u ^ 0x762F4E5DEC5E9C00ull);
    EXPECT_EQ(hash_combine_double(s, 0.0), 16777619u ^ 0x58FB2A48B1F65400ull);
    EXPECT_EQ(hash_combine_double(s, -0.0), hash_combine_double(s, 0.0));
    EXPECT_EQ(hash_combine_double(s, 1.0), 16777619u ^ 0x3FF0000000000000ull);
}

TEST(RoundingTest, HalfAwayFromZeroWithTheBias) {
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {{0.125, 2, 0.13},          {-2.5, 0, -3},      {2.4999999, 0, 3}, {2.4999, 0, 2},
                 {1.23456789, 6, 1.234568}, {-0.0004, 3, -0.0}, {7, 0, 7}};
    for (const Case& c : cases)
        EXPECT_NEAR(round_to_decimals(c.value, c.decimals), c.expected, 1e-12)
            << c.value << " " << c.decimals;
    // Values too large to hold a fraction come back as they are, never as an infinity.
    for (double huge : {1e308, -1.7e308, 9007199254740993.0})
        EXPECT_EQ(round_to_decimals(huge, 6), huge) << huge;
    EXPECT_TRUE(std::isinf(round_to_decimals(HUGE_VAL, 2)));
    EXPECT_TRUE(std::isnan(round_to_decimals(std::nan(""), 2)));
}

TEST(RoundingTest, DecimalPlaces) {
    EXPECT_EQ(count_decimal_places(u"3.14159265"), 6);
    EXPECT_EQ(count_decimal_places(u"42"), 0);
    EXPECT_EQ(count_decimal_places(u"1.5e3"), 1);
    EXPECT_EQ(count_decimal_places(u"2."), 0);
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(count_decimal_places(u"1,25"), 2);
    EXPECT_EQ(count_decimal_places(u"1.250"), 3); // no regional separator: a full stop
    FormatSettings = saved;
}

} // namespace
