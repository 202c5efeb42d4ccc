// Units of reference and measure kinds as texts, both ways.
#include "data/Conversions.h"
#include "data/Metrolis_tab.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Units, UnitsAndTheirTextsBothWays) {
    // The index is the unit's number: 0 is u, 1 is m, 2 is m2 and 3 is m3.
    const char16_t* texts[] = {u"u", u"m", u"m2", u"m3"};
    for (UnitOfMeasure unit = 0; unit < 4; ++unit) {
        EXPECT_EQ(unitToString(unit), texts[unit]);
        EXPECT_EQ(stringToUnit(texts[unit]), unit);
        EXPECT_EQ(UnicodeString::fromUtf8(unitToChars(unit)), texts[unit]);
    }
    // 4 is the first number past the units and -1 lies below them. Both give an empty text, not
    // null, so the pointer can still be read as a C string.
    for (UnitOfMeasure unit : {4, -1, 1000}) {
        EXPECT_EQ(unitToString(unit), u"");
        ASSERT_NE(unitToChars(unit), nullptr);
        EXPECT_STREQ(unitToChars(unit), "");
    }
    // Only the exact texts count; anything else is a piece.
    for (const char16_t* other : {u"M3", u"", u" m", u"m\u00B2", u"m2 ", u"mm"})
        EXPECT_EQ(stringToUnit(other), 0) << UnicodeString(other).toUtf8();
}

TEST(Units, MeasureKindsByTheTable) {
    // Kinds that no list below names, such as 6, 13 or 200, keep the empty text here and must give
    // one.
    std::string expected[256];
    for (int kind : {0})
        expected[kind] = "m3";
    for (int kind : {1, 10, 11, 12, 16})
        expected[kind] = "m2";
    for (int kind : {2, 3, 4, 5, 14, 15, 20})
        expected[kind] = "m";
    expected[7] = "u";
    // Counted in an int: a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int kind = 0; kind < 256; ++kind) {
        EXPECT_EQ(measureUnitToChars(uint8_t(kind)), expected[kind]) << kind;
        EXPECT_EQ(measureUnitToString(uint8_t(kind)), UnicodeString::fromUtf8(expected[kind])) << kind;
    }
}

TEST(Units, UnitCheckComparesTheTexts) {
    MetrolisDataTab record;
    // Unit 2 and kind 11 both read m2 and match; kind 6 has an empty text, which unit 0, being u,
    // does not equal.
    struct Case {
        UnitOfMeasure unit;
        uint8_t kind;
        bool matches;
    } cases[] = {{2, 11, true}, {2, 0, false}, {0, 7, true},   {1, 20, true},
                 {3, 0, true},  {0, 6, false}, {1, 13, false}, {3, 200, false}};
    for (const Case& c : cases) {
        record.unitOfRef = c.unit;
        EXPECT_EQ(unitMatches(record, c.kind), c.matches) << c.unit << " " << int(c.kind);
    }
}

} // namespace
