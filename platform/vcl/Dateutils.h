// The VCL run-time's calendar: dates as days since 30 December 1899 encoded and decoded, the ISO weekday,
// and date texts by a VCL format ("D", "DD", "M", "MM", "MMM", "MMMM", "YY", "YYYY", other characters
// as they stand, text between quotes literally) with the English month names of the stand-in's locale.
#pragma once

#include "platform/vcl/Sysutils.h"

#include <cstdint>

TDateTime EncodeDate(int year, int month, int day);
// Raises EConvertError for an invalid date, as the VCL does.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// 1 Monday ... 7 Sunday; the time of day does not count (nor does the sign of a date before the epoch).
int DayOfTheWeek(TDateTime date);
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime date);
UnicodeString ShortMonthName(int month);
UnicodeString LongMonthName(int month);
