// The texts and calendar tests of the schedule's time axis: day numbers counted from a start date (none:
// 0.0) named as weekdays, weeks, months and quarters, either by ordinal numbers or by calendar dates.
#pragma once

#include "platform/vcl/Ustring.h"

namespace ZK {

class TAxisLabels {
public:
    explicit TAxisLabels(double startDate = 0.0) : StartDate(startDate) {}

    // 0 Monday ... 6 Sunday; without a start date the day number modulo 7 (negative days count back
    // from their own remainder).
    int WeekdayIndex(int day) const;
    bool IsWeekEnd(int day) const { return WeekdayIndex(day) == 6; }
    // Without a start date a month is 28 days and a quarter 84.
    bool IsMonthEnd(int day) const;
    bool IsQuarterEnd(int day) const;

    // Always from the calendar date, so without a start date day 0 is named by the weekday of the VCL
    // epoch (a Saturday). Kinds 0 and 1 the first letter, 3 the whole name, others nothing.
    UnicodeString WeekdayName(int day, int kind) const;
    UnicodeString WeekOfYear(int day) const;
    UnicodeString DayNumberLabel(int day) const;
    UnicodeString WeekLabel(int day, int kind, bool numbered) const;
    UnicodeString MonthLabel(int day, int kind, bool numbered) const;
    UnicodeString QuarterLabel(int day, int kind, bool numbered) const;

    // The header's choices of kind by the pixel width of one day step and the scale (1 days, 2 weeks,
    // 3 months).
    UnicodeString HeaderDayText(int day, int scale, int dayWidth, bool numbered) const;
    UnicodeString WeekdayText(int day, int dayWidth) const;
    UnicodeString MonthText(int day, int dayWidth, bool numbered) const;
    UnicodeString QuarterText(int day, int dayWidth, bool numbered) const;
    UnicodeString DayTipText(int day, int scale, int dayWidth, bool numbered) const;

    double StartDate;

private:
    double Date(int day) const { return StartDate + day; }
    // Whole average months (30.4375 days) between the start date and the day.
    int AverageMonths(int day) const;
};

// A C-style format of the library's texts with its %d and %s filled in order from the arguments.
UnicodeString format_axis_text(const std::u16string& format, std::initializer_list<UnicodeString> args);

} // namespace ZK
