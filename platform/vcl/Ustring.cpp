#include "platform/vcl/Ustring.h"

#include "platform/vcl/Sysutils.h"

#include <algorithm>

namespace {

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

UnicodeString UnicodeString::fromUtf8(std::string_view text) {
    UnicodeString out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string UnicodeString::toUtf8() const {
    std::string out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) {
        char32_t cp = (*this)[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size() && (*this)[i + 1] >= 0xDC00 &&
            (*this)[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + ((*this)[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

UnicodeString UnicodeString::SubString(int index, int count) const {
    if (index < 1) {
        count += index - 1;
        index = 1;
    }
    if (count <= 0 || index > Length())
        return {};
    return UnicodeString(substr(size_t(index - 1), size_t(count)));
}

int UnicodeString::Pos(const UnicodeString& part) const {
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
    return UnicodeString(substr(i));
}

UnicodeString UnicodeString::TrimRight() const {
    size_t n = size();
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
    return a + UnicodeString(b);
}

UnicodeString operator+(const char16_t* a, const UnicodeString& b) {
    return UnicodeString(a) + b;
}
