/*
 * Gives 1-based text members over zero-based UTF-16 storage: positions are shifted by one on the
 * way in and out, and 0 stands for "not found". Members return new strings and leave the object as
 * it was. Case mapping goes one code unit at a time, so it keeps the length. Number parsing is
 * left to the Sysutils functions, whose EConvertError reaches the caller except in ToIntDef.
 */
#include "platform/vcl/Ustring.h"

#include "platform/vcl/Sysutils.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// Control characters, the zero character included, count as blank along with the space; a no-break
// space (0xA0) does not.
bool isBlank(char16_t c) {
    return c <= u' ';
}

char16_t upper(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    // Latin-1 and Latin Extended-A letters, as far as the texts of this system need them.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Upper and lower case alternate here, with the capital on the even code except in these
        // two runs, where it is odd: 0x101 gives 0x100, but 0x142 gives 0x141.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c % 2 == 0) : (c % 2 == 1))
            return char16_t(c - 1);
    }
    return c;
}

char16_t lower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 32);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0))
            return char16_t(c + 1);
    }
    return c;
}

} // namespace

UnicodeString UnicodeString::fromUtf8(std::string_view text) { return win::fromUtf8(text); }

std::string UnicodeString::toUtf8() const { return win::toUtf8(*this); }

UnicodeString UnicodeString::SubString(int index, int count) const {
    // Positions before the text use up part of the count: index -1 with count 5 becomes index 1
    // with count 3.
    if (index < 1) {
        count += index - 1;
        index = 1;
    }
    // A negative count would turn into a huge size_t, and substr throws when its start lies past
    // the end. A count that runs too far is cut by substr itself.
    if (count <= 0 || index > Length())
        return {};
    return UnicodeString(substr(size_t(index - 1), size_t(count)));
}

int UnicodeString::Pos(const UnicodeString& part) const {
    // find would report an empty part at offset 0, which would come out as position 1.
    if (part.empty())
        return 0;
    size_t at = find(part);
    return at == npos ? 0 : int(at) + 1;
}

UnicodeString UnicodeString::UpperCase() const {
    UnicodeString out(*this);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

UnicodeString UnicodeString::LowerCase() const {
    UnicodeString out(*this);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

UnicodeString UnicodeString::Trim() const {
    return TrimLeft().TrimRight();
}

UnicodeString UnicodeString::TrimLeft() const {
    size_t i = 0;
    while (i < size() && isBlank((*this)[i]))
        ++i;
    // For a text of blanks alone i equals size(), which substr accepts and answers with an empty
    // text.
    return UnicodeString(substr(i));
}

UnicodeString UnicodeString::TrimRight() const {
    size_t n = size();
    // n is unsigned, so it must be tested before n - 1 is used as an index.
    while (n > 0 && isBlank((*this)[n - 1]))
        --n;
    return UnicodeString(substr(0, n));
}

int UnicodeString::ToInt() const {
    return StrToInt(*this);
}
int64_t UnicodeString::ToInt64() const {
    return StrToInt64(*this);
}
double UnicodeString::ToDouble() const {
    return StrToFloat(*this);
}

int UnicodeString::ToIntDef(int fallback) const {
    try {
        return StrToInt(*this);
    } catch (const EConvertError&) {
        return fallback;
    }
}

UnicodeString operator+(const UnicodeString& a, const UnicodeString& b) {
    UnicodeString out(a);
    out.append(b);
    return out;
}

UnicodeString operator+(const UnicodeString& a, const char16_t* b) {
    // The constructor turns a null pointer into an empty text, so null appends nothing.
    return a + UnicodeString(b);
}

UnicodeString operator+(const char16_t* a, const UnicodeString& b) {
    return UnicodeString(a) + b;
}
