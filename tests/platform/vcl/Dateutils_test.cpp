// Dates as the VCL counts them, their weekdays and their texts by format.
#include "platform/vcl/Dateutils.h"

#include <gtest/gtest.h>

namespace {

TEST(DateutilsTest, EncodesDecodesAndNamesTheWeekday) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2020, 3, 5), 43895.0);
    int y = 0, m = 0, d = 0;
    DecodeDate(43895.75, y, m, d);
    // Packing the parts into one number, 2020 * 10000 + 3 * 100 + 5, checks all three at once; the
    // .75 is a time of day and must not move the date.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20200305);
    // The date is cut towards zero: -1.5 is day -1, where rounding down would give the 28th.
    DecodeDate(-1.5, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229) << "the day before the epoch, with a time";
    EXPECT_EQ(DayOfTheWeek(0.0), 6) << "the epoch is a Saturday";
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2020, 3, 2)), 1);
    // Days run from Monday as 1 to Sunday as 7, so a negative day must wrap: one before Saturday
    // is 5.
    EXPECT_EQ(DayOfTheWeek(-1.0), 5);
    // 2021 is no leap year, and the date must throw, not roll over to 1 March.
    EXPECT_THROW(EncodeDate(2021, 2, 29), EConvertError);
}

TEST(DateutilsTest, FormatsByTheVclPattern) {
    TDateTime date = EncodeDate(2020, 3, 5);
    struct Case {
        const char16_t *format, *text;
    } cases[] = {
        {u"D.MM.YY", u"5.03.20"},          {u"D MMM YY", u"5 Mar 20"},       {u"D MMM YYYY", u"5 Mar 2020"},
        {u"D MMMM YYYY", u"5 March 2020"}, {u"DD MMM YYYY", u"05 Mar 2020"}, {u"d/m/yyyy", u"5/3/2020"},
        {u"\"Day\" D", u"Day 5"},          {u"YYYY-MM-DD", u"2020-03-05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, date), c.text) << UnicodeString(c.format).toUtf8();
    EXPECT_EQ(FormatDateTime(u"D.MM.YY", EncodeDate(2009, 12, 31)), u"31.12.09");
}

} // namespace
