/*
 * Turns day numbers into the texts and period boundaries of a time axis. The day is added to the
 * start date and the sum is decoded as a calendar date; with a start date of 0.0 the boundary
 * tests use plain arithmetic on the day number instead. The methods that take a pixel width choose
 * a kind from it and pass it to the label methods, which look up a library text or format and fill
 * in the numbers. Nothing is cached, so a changed StartDate takes effect at the next call.
 */
#include "zk/plan/Zk_plan_axis.h"

#include "platform/vcl/Dateutils.h"
#include "zk/util/Zk_localization.h"

#include <cmath>

namespace ZK {

namespace {

// Indexes into the library's texts and formats. Offsets are added to three of them, so 55 to 61
// (weekdays), 70 to 81 (months) and 82 to 85 (quarters) must stay unbroken runs.
enum : int {
    kWeekdayMonday = 55,
    kDayNoShort = 62,
    kWeekNoShort = 63,
    kWeekNoLong = 64,
    kMonthNoShort = 65,
    kMonthNoLong = 66,
    kQuarterNoShort = 67,
    kQuarterNoLong = 68,
    kQuarterYearShort = 69,
    kMonthJanuary = 70,
    kNumberFirst = 82,
};

// The remainder with the sign of the dividend, as the language's % gives it.
int remainder7(int day) {
    return day % 7;
}

// Months 1, 4, 7 and 10 pass the quarter test, as (m - 1) % 3 is 0 for them.
bool isFirstOfMonth(double date, bool quarterOnly) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    return d == 1 && (!quarterOnly || (m - 1) % 3 == 0);
}

UnicodeString number(int value) {
    return UnicodeString::fromUtf8(std::to_string(value));
}

} // namespace

// Both placeholders take the next argument whatever its kind, %% gives one percent sign, and a
// lone % is copied. "%d%%" with 5 gives "5%".
UnicodeString format_axis_text(const std::u16string& format, std::initializer_list<UnicodeString> args) {
    UnicodeString out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u's')) {
            // A placeholder without an argument left vanishes from the text; surplus arguments are
            // ignored.
            if (next != args.end())
                out += *next++;
            ++i;
        } else if (c == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

int TAxisLabels::WeekdayIndex(int day) const {
    if (StartDate == 0.0)
        return remainder7(day);
    // DayOfTheWeek counts Monday as 1 and Sunday as 7.
    return DayOfTheWeek(Date(day)) - 1;
}

// A day ends its month when the following day is a first. Without a start date, day 27 is such an
// end, since 28 % 28 is 0.
bool TAxisLabels::IsMonthEnd(int day) const {
    if (StartDate == 0.0)
        return (day + 1) % 28 == 0;
    return isFirstOfMonth(Date(day + 1), false);
}

bool TAxisLabels::IsQuarterEnd(int day) const {
    if (StartDate == 0.0)
        return (day + 1) % 84 == 0;
    return isFirstOfMonth(Date(day + 1), true);
}

UnicodeString TAxisLabels::WeekdayName(int day, int kind) const {
    UnicodeString name = library_text(kWeekdayMonday + DayOfTheWeek(Date(day)) - 1);
    if (kind == 0 || kind == 1)
        return name.SubString(1, 1);
    return kind == 3 ? name : UnicodeString();
}

UnicodeString TAxisLabels::WeekOfYear(int day) const {
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(day), y, m, d);
    // Weeks are counted in sevens from 1 January, whatever its weekday: 7 January gives 6 / 7 + 1
    // = 1, 8 January gives 2. The truncation drops a time of day in the start date.
    int days = int(std::trunc(Date(day) - EncodeDate(y, 1, 1)));
    return number(days / 7 + 1);
}

UnicodeString TAxisLabels::DayNumberLabel(int day) const {
    return format_axis_text(library_format(kDayNoShort), {number(day + 1)});
}

UnicodeString TAxisLabels::WeekLabel(int day, int kind, bool numbered) const {
    if (numbered) {
        // Shifting by the start's weekday makes the number change on Mondays. For a Wednesday
        // start, day 4 (Sunday) gives 6 / 7 + 1 = 1 and day 5 gives 7 / 7 + 1 = 2.
        int n = (day + DayOfTheWeek(StartDate) - 1) / 7 + 1;
        switch (kind) {
        case 0:
            return number(n);
        case 1:
            return format_axis_text(library_format(kWeekNoShort), {number(n)});
        case 2:
        case 3:
            return format_axis_text(library_format(kWeekNoLong), {number(n)});
        default:
            return {};
        }
    }
    static const char16_t* const formats[] = {u"D.MM.YY", u"D MMM YY", u"D MMM YYYY", u"D MMMM YYYY"};
    return kind >= 0 && kind <= 3 ? FormatDateTime(formats[kind], Date(day)) : UnicodeString();
}

int TAxisLabels::AverageMonths(int day) const {
    // 30.4375 is 365.25 / 12. Day 30 is still 0 whole months, day 31 is 1.
    constexpr double msPerMonth = 30.4375 * 86400000.0;
    double ms = std::fabs(Date(day) - StartDate) * 86400000.0;
    return int(ms / msPerMonth);
}

UnicodeString TAxisLabels::MonthLabel(int day, int kind, bool numbered) const {
    if (numbered) {
        UnicodeString m = number(AverageMonths(day) + 1);
        switch (kind) {
        case 0:
            return m;
        case 1:
            return format_axis_text(library_format(kMonthNoShort), {m});
        case 3:
            return format_axis_text(library_format(kMonthNoLong), {m});
        default:
            return {};
        }
    }
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(day), y, m, d);
    UnicodeString name = library_text(kMonthJanuary + m - 1);
    switch (kind) {
    case 0:
        // The year has no leading zero: March 2005 becomes "3.5".
        return number(m) + u"." + number(y % 100);
    case 1:
        return name.SubString(1, 3) + u" " + number(y);
    case 3:
        return name + u" " + number(y);
    default:
        return {};
    }
}

UnicodeString TAxisLabels::QuarterLabel(int day, int kind, bool numbered) const {
    if (numbered) {
        UnicodeString q = number(AverageMonths(day) / 3 + 1);
        switch (kind) {
        case 0:
            return q;
        case 1:
            return format_axis_text(library_format(kQuarterNoShort), {q});
        case 3:
            return format_axis_text(library_format(kQuarterNoLong), {q});
        default:
            return {};
        }
    }
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(day), y, m, d);
    // May gives (5 - 1) / 3 = 1, so the second of the four quarter texts.
    UnicodeString roman = library_text(kNumberFirst + (m - 1) / 3);
    switch (kind) {
    case 0:
        return roman + u"." + number(y % 100);
    case 1:
        return roman + u"." + number(y);
    case 3:
        return format_axis_text(library_format(kQuarterYearShort), {roman, number(y)});
    default:
        return {};
    }
}

UnicodeString TAxisLabels::HeaderDayText(int day, int scale, int dayWidth, bool numbered) const {
    // Below 10 pixels kind 0, from 10 to 13 kind 1, from 14 kind 3. Other scales show the week of
    // the year and ignore numbered.
    if (scale == 1)
        return WeekLabel(day, dayWidth < 10 ? 0 : dayWidth <= 13 ? 1 : 3, numbered);
    return dayWidth < 15 ? UnicodeString() : WeekOfYear(day);
}

UnicodeString TAxisLabels::WeekdayText(int day, int dayWidth) const {
    return WeekdayName(day, dayWidth > 13 ? 3 : 0);
}

UnicodeString TAxisLabels::MonthText(int day, int dayWidth, bool numbered) const {
    return MonthLabel(day, dayWidth > 18 ? 3 : dayWidth >= 12 ? 1 : 0, numbered);
}

UnicodeString TAxisLabels::QuarterText(int day, int dayWidth, bool numbered) const {
    return QuarterLabel(day, dayWidth > 18 ? 3 : dayWidth >= 14 ? 1 : 0, numbered);
}

UnicodeString TAxisLabels::DayTipText(int day, int scale, int dayWidth, bool numbered) const {
    return numbered ? DayNumberLabel(day) : HeaderDayText(day, scale, dayWidth, numbered);
}

} // namespace ZK
