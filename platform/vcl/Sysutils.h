// The VCL run-time's exceptions, format settings, number and text conversions, GUIDs and dates.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// The separator of the folders in a path of this system (the VCL's, '\\' on Windows).
constexpr char16_t PathDelim = u'/';

class Exception : public std::exception {
public:
    explicit Exception(const UnicodeString& message);
    const char* what() const noexcept override { return utf8_.c_str(); }
    UnicodeString Message;

private:
    std::string utf8_;
};

// A text that does not convert to the type asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or replaced (the VCL's stream error of that name): the caller may offer
// another try, as the reason (a full disk, a file held open by another program) may pass.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

// The user's regional settings; the stand-in's defaults are those of an English system.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
};
extern TFormatSettings FormatSettings;

UnicodeString IntToStr(int64_t value);
UnicodeString UIntToStr(uint64_t value);
// The general form: the shortest text of at most 15 significant digits, exponent notation only for very
// large or very small magnitudes, the given decimal separator.
UnicodeString FloatToStr(double value, const TFormatSettings& settings = FormatSettings);
int64_t StrToInt64(const UnicodeString& text);
uint64_t StrToUInt64(const UnicodeString& text);
int StrToInt(const UnicodeString& text);
// Accepts the settings' decimal separator, and "." always.
double StrToFloat(const UnicodeString& text, const TFormatSettings& settings = FormatSettings);
bool TryStrToFloat(const UnicodeString& text, double& value,
                   const TFormatSettings& settings = FormatSettings);
// The same for a text in UTF-8, as an XML reader hands it over: read without a copy in UTF-16.
bool TryStrToFloat(std::string_view utf8, double& value, const TFormatSettings& settings = FormatSettings);
// The user's collation of two texts, case counting: letters first without regard to case, then, for
// texts equal so, a lower-case letter before its capital; negative, zero or positive.
int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b);
// "true"/"false" in any case, or a number (0 is false).
bool StrToBool(const UnicodeString& text);
UnicodeString BoolToStr(bool value); // "true" or "false"

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    bool operator==(const TGUID&) const = default;
};
void CreateGUID(TGUID& guid);
// Registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
UnicodeString GUIDToString(const TGUID& guid);
TGUID StringToGUID(const UnicodeString& text);

// Days since 30 December 1899, the fraction the time of day.
using TDateTime = double;
TDateTime Now();
