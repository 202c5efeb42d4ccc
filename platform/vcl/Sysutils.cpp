/*
 * Converts numbers, truth values and GUIDs to and from text, and supplies the clock and the text
 * comparison. Parsing narrows UTF-16 to ASCII, strips white space around numbers and hands the
 * digits to from_chars, which ignores the locale; the decimal separator is therefore swapped for
 * "." before reading and put back after writing. The raising conversions report a bad text through
 * one helper that throws EConvertError, while the Try forms answer false.
 */
#include "platform/vcl/Sysutils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

TFormatSettings FormatSettings;

// The UTF-8 copy is made once, as what() hands out a pointer into it; a later change to Message
// does not reach what().
Exception::Exception(const UnicodeString& message) : Message(message), utf8_(message.toUtf8()) {}

namespace {

// The text as 8-bit digits, or nothing when it holds a character that no number has.
bool asciiOf(const UnicodeString& text, std::string& out) {
    out.clear();
    for (char16_t c : text) {
        if (c > 0x7F)
            return false;
        out.push_back(char(c));
    }
    return true;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

[[noreturn]] void notA(const char* what, const UnicodeString& text) {
    throw EConvertError(u"'" + text + u"' is not a valid " + UnicodeString::fromUtf8(what));
}

// Accepts decimal, "$" or "0x" hexadecimal, and one leading "+", which from_chars itself would
// refuse. "$FF" gives 255 and " 0x1F " gives 31. The type T sets the range: a value that does not
// fit raises just as a malformed one does, and an unsigned T takes no minus sign.
template <typename T> T parseInteger(const UnicodeString& text, const char* what) {
    std::string s;
    if (!asciiOf(text, s))
        notA(what, text);
    s = trimmed(s);
    const char* begin = s.data();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+')
        ++begin;
    int base = 10;
    // A prefix counts only with something after it. A lone "$" or "0x" stays decimal and fails
    // below, the first with no digit read, the second with "x" left over.
    if (end - begin > 1 && (*begin == '$')) {
        ++begin;
        base = 16;
    } else if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    T value{};
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // The whole text must be used up, so "12a" is refused although from_chars reads 12 from it.
    if (begin == end || ec != std::errc() || ptr != end)
        notA(what, text);
    return value;
}

} // namespace

UnicodeString IntToStr(int64_t value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return UnicodeString::fromUtf8(std::string_view(buffer, size_t(end - buffer)));
}

UnicodeString UIntToStr(uint64_t value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return UnicodeString::fromUtf8(std::string_view(buffer, size_t(end - buffer)));
}

UnicodeString FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value > 0 ? u"INF" : u"-INF";
    char buffer[64];
    // With 15 digits 0.1 prints as "0.1", without the binary rounding tail that 17 digits would
    // show. The exponent form starts at 1E15 and below 0.0001.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string s(buffer, end);
    // Exponent as the VCL writes it: "1E20", "1.5E-7".
    if (size_t e = s.find('e'); e != std::string::npos) {
        std::string mantissa = s.substr(0, e);
        std::string exponent = s.substr(e + 1);
        bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
            exponent.erase(0, 1);
        // Drops the leading zeros to_chars pads with, but keeps at least one digit: "1.5e-07" has
        // its sign taken off above, "07" becomes "7", and the result is "1.5E-7".
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        s = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    UnicodeString out = UnicodeString::fromUtf8(s);
    // The separator goes in last, on the UTF-16 text, so it may be a character beyond ASCII.
    for (char16_t& c : out)
        if (c == u'.')
            c = settings.DecimalSeparator;
    return out;
}

int64_t StrToInt64(const UnicodeString& text) {
    return parseInteger<int64_t>(text, "integer value");
}

uint64_t StrToUInt64(const UnicodeString& text) {
    return parseInteger<uint64_t>(text, "unsigned integer value");
}

int StrToInt(const UnicodeString& text) {
    return parseInteger<int>(text, "integer value");
}

namespace {

// A number's text in ASCII with "." as its separator; white space around it is passed over.
bool readFloat(std::string_view s, double& value) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return false;
    s = s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    const char* begin = s.data();
    const char* end = begin + s.size();
    if (*begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ptr != end)
        return false;
    return ec == std::errc() || ec == std::errc::result_out_of_range;
}

} // namespace

// Callers must go by the result and not by value: "1.5x" stores 1.5 before the leftover "x" makes
// the answer false.
bool TryStrToFloat(const UnicodeString& text, double& value, const TFormatSettings& settings) {
    std::string s;
    UnicodeString normal(text);
    // Only the separator is replaced, so a "." already there still reads as one; with "," set,
    // both "1,5" and "1.5" give 1.5.
    for (char16_t& c : normal)
        if (c == settings.DecimalSeparator)
            c = u'.';
    return asciiOf(normal, s) && readFloat(s, value);
}

bool TryStrToFloat(std::string_view utf8, double& value, const TFormatSettings& settings) {
    // Numbers are short: one in a buffer of its own, beyond which no number reads.
    char buffer[64];
    // A long text, or a separator that takes several bytes in UTF-8 and so cannot be matched byte
    // by byte, goes through the UTF-16 form instead.
    if (utf8.size() > sizeof buffer || settings.DecimalSeparator > 0x7F)
        return TryStrToFloat(UnicodeString::fromUtf8(utf8), value, settings);
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) > 0x7F)
            return false; // no number holds a character beyond ASCII, the separator being one
        buffer[i] = utf8[i] == char(settings.DecimalSeparator) ? '.' : utf8[i];
    }
    return readFloat(std::string_view(buffer, utf8.size()), value);
}

double StrToFloat(const UnicodeString& text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        notA("floating point value", text);
    return value;
}

// The words are tried first, then any number in the current format settings: "-1" is true, "0.0"
// is false, and "yes" raises.
bool StrToBool(const UnicodeString& text) {
    UnicodeString t = text.Trim().LowerCase();
    if (t == u"true")
        return true;
    if (t == u"false")
        return false;
    double number = 0;
    if (TryStrToFloat(t, number))
        return number != 0;
    notA("boolean value", text);
}

UnicodeString BoolToStr(bool value) {
    return value ? u"true" : u"false";
}

void CreateGUID(TGUID& guid) {
    // Seeded once, on the first call; later calls go on with the same sequence.
    static std::mt19937_64 generator{std::random_device{}()};
    uint64_t a = generator(), b = generator();
    guid.D1 = uint32_t(a);
    guid.D2 = uint16_t(a >> 32);
    // The top four bits give way to the version, so 0xABCD becomes 0x4BCD.
    guid.D3 = uint16_t(((a >> 48) & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i)
        guid.D4[i] = uint8_t(b >> (8 * i));
    // The top two bits are fixed at binary 10, so 0xFF becomes 0xBF and the fourth group starts
    // with 8, 9, A or B.
    guid.D4[0] = uint8_t((guid.D4[0] & 0x3F) | 0x80); // RFC 4122 variant
}

UnicodeString GUIDToString(const TGUID& g) {
    // The text takes 38 characters and the closing zero, which fits in 40.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                  g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return UnicodeString::fromUtf8(buffer);
}

// Strict about the form: exactly 38 characters with braces, and no white space around them. Digits
// of either case are taken.
TGUID StringToGUID(const UnicodeString& text) {
    std::string s;
    if (!asciiOf(text, s) || s.size() != 38 || s.front() != '{' || s.back() != '}')
        notA("GUID", text);
    static constexpr int dashes[] = {9, 14, 19, 24};
    std::string hex;
    for (int i = 1; i < 37; ++i) {
        bool dash = false;
        for (int d : dashes)
            dash = dash || i == d;
        // Refuses both a missing dash at its place and a dash anywhere else, so 32 hexadecimal
        // digits are left.
        if (dash != (s[size_t(i)] == '-'))
            notA("GUID", text);
        if (!dash) {
            if (!std::isxdigit(static_cast<unsigned char>(s[size_t(i)])))
                notA("GUID", text);
            hex.push_back(s[size_t(i)]);
        }
    }
    auto field = [&](size_t at, size_t len) {
        uint64_t v = 0;
        std::from_chars(hex.data() + at, hex.data() + at + len, v, 16);
        return v;
    };
    TGUID g;
    g.D1 = uint32_t(field(0, 8));
    g.D2 = uint16_t(field(8, 4));
    g.D3 = uint16_t(field(12, 4));
    // The last eight bytes are read in text order, two digits each, from digit 16 on: byte 0 from
    // digits 16 and 17, byte 7 from 30 and 31.
    for (size_t i = 0; i < 8; ++i)
        g.D4[i] = uint8_t(field(16 + 2 * i, 2));
    return g;
}

// Gives local wall-clock time in whole seconds. timegm reads the local fields as if they were UTC,
// which keeps the zone's offset in the count: 18:00 local on 1 January 1970 gives 25569.75.
TDateTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Days from 1899-12-30 to 1970-01-01 are 25569.
    std::time_t asUtc = timegm(&local);
    return 25569.0 + double(asUtc) / 86400.0;
}

int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b) {
    std::u16string_view x = a, y = b;
    auto fold = [](char16_t c) {
        // Folds A to Z only; other characters compare by their UTF-16 code.
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        if (fold(x[i]) != fold(y[i]))
            return fold(x[i]) < fold(y[i]) ? -1 : 1;
    // Length decides before case does, so "ab" comes before "ABC". The last loop therefore sees
    // texts of equal length that differ in case at most, and puts "a" before "A".
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) // the same letter in another case: the small one first
            return x[i] > y[i] ? -1 : 1;
    return 0;
}
