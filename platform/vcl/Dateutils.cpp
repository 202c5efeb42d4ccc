/*
 * Converts between serial day numbers and calendar dates, and renders dates as text. A date is
 * truncated to its whole day, shifted to the Unix epoch and handed to std::chrono, which splits it
 * or finds its weekday. FormatDateTime decodes its date once and then scans the format from left
 * to right, appending each piece to one output string.
 */
#include "platform/vcl/Dateutils.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDelphiEpochOffset = 25569; // days from 30 December 1899 to 1 January 1970

const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The whole day of a date: the VCL counts days before the epoch backwards with the time as a positive
// fraction, so truncation (not floor) gives the day.
int64_t wholeDay(TDateTime date) {
    // -1.25 is 06:00 on 29 December 1899: truncation gives day -1, where floor would give -2, a
    // day too early.
    return int64_t(std::trunc(date));
}

std::chrono::year_month_day civil(TDateTime date) {
    using namespace std::chrono;
    return year_month_day{sys_days{days{wholeDay(date) - kDelphiEpochOffset}}};
}

} // namespace

TDateTime EncodeDate(int year, int month, int day) {
    using namespace std::chrono;
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                       std::chrono::day{unsigned(day)}};
    // ok() knows month lengths and leap years, so 29 February 2024 passes and 29 February 2023
    // throws.
    if (!ymd.ok())
        throw EConvertError(u"Invalid argument to date encode");
    // 1 January 2000 is day 10957 of the Unix epoch and gives 10957 + 25569 = 36526, without a
    // time fraction.
    return double(sys_days(ymd).time_since_epoch().count() + kDelphiEpochOffset);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    auto ymd = civil(date);
    year = int(ymd.year());
    month = int(unsigned(ymd.month()));
    day = int(unsigned(ymd.day()));
}

int DayOfTheWeek(TDateTime date) {
    using namespace std::chrono;
    weekday wd{sys_days{days{wholeDay(date) - kDelphiEpochOffset}}};
    // The ISO encoding numbers Sunday 7 instead of 0; day 0, 30 December 1899, was a Saturday and
    // gives 6.
    return int(wd.iso_encoding());
}

UnicodeString LongMonthName(int month) {
    // The range test keeps a bad month from reading outside the table.
    return month >= 1 && month <= 12 ? UnicodeString::fromUtf8(kLongMonths[month - 1]) : UnicodeString();
}

UnicodeString ShortMonthName(int month) {
    return LongMonthName(month).SubString(1, 3);
}

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime date) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    std::u16string out;
    auto number = [&](int value, int digits) {
        char buffer[16];
        // The digit count is a minimum: 7 with two digits gives "07", while 12 with one digit
        // still gives "12".
        std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
        out += UnicodeString::fromUtf8(buffer).c_str();
    };
    const std::u16string& f = format;
    auto upperOf = [](char16_t c) {
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    };
    for (size_t i = 0; i < f.size();) {
        char16_t c = f[i];
        char16_t upper = upperOf(c);
        size_t run = 1;
        if (upper == u'D' || upper == u'M' || upper == u'Y')
            while (i + run < f.size() && upperOf(f[i + run]) == upper)
                ++run;
        // A quote without its partner takes the rest of the format literally; i then lands past
        // the end and the loop stops.
        if (c == u'"' || c == u'\'') {
            size_t end = f.find(c, i + 1);
            if (end == std::u16string::npos)
                end = f.size();
            out.append(f, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (upper == u'D') {
            number(d, run >= 2 ? 2 : 1);
        } else if (upper == u'M') {
            if (run >= 4)
                out += LongMonthName(m).c_str();
            else if (run == 3)
                out += ShortMonthName(m).c_str();
            else
                number(m, int(run));
        } else if (upper == u'Y') {
            if (run <= 2)
                number(y % 100, 2);
            else
                number(y, 4);
        } else {
            out.append(run, c);
        }
        i += run;
    }
    return UnicodeString(out);
}
