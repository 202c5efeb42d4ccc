// The VCL's UnicodeString: UTF-16 text over std::u16string, with the VCL's 1-based members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class UnicodeString : public std::u16string {
public:
    using std::u16string::u16string;
    UnicodeString() = default;
    UnicodeString(const std::u16string& text) : std::u16string(text) {}
    UnicodeString(std::u16string&& text) : std::u16string(std::move(text)) {}
    UnicodeString(std::u16string_view text) : std::u16string(text) {}
    // A null pointer is an empty text, as in the VCL.
    UnicodeString(const char16_t* text) : std::u16string(text ? text : u"") {}

    static UnicodeString fromUtf8(std::string_view text);
    std::string toUtf8() const;

    int Length() const { return int(size()); }
    bool IsEmpty() const { return empty(); }
    // Characters from the 1-based index; out-of-range parts are cut, as the VCL does.
    UnicodeString SubString(int index, int count) const;
    // The 1-based position of the first occurrence; 0 when absent.
    int Pos(const UnicodeString& part) const;
    UnicodeString UpperCase() const;
    UnicodeString LowerCase() const;
    UnicodeString Trim() const;
    UnicodeString TrimLeft() const;
    UnicodeString TrimRight() const;
    // Conversions that raise EConvertError on a text that is no number.
    int ToInt() const;
    int64_t ToInt64() const;
    double ToDouble() const;
    int ToIntDef(int fallback) const;
};

UnicodeString operator+(const UnicodeString& a, const UnicodeString& b);
UnicodeString operator+(const UnicodeString& a, const char16_t* b);
UnicodeString operator+(const char16_t* a, const UnicodeString& b);

template <> struct std::hash<UnicodeString> {
    size_t operator()(const UnicodeString& s) const noexcept { return std::hash<std::u16string>()(s); }
};
