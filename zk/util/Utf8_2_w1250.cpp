/*
 * Converts text between Windows-1250, UTF-8 and UTF-16 through one table of the upper 128 bytes.
 * Decoding the code page indexes that table directly; encoding searches a copy sorted by code
 * point. UTF-8 input is checked sequence by sequence, and whatever fails the check is copied byte
 * for byte. Bytes below 0x80 are the same on both sides and need no table.
 */
#include "zk/util/Utf8_2_w1250.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// Unicode code points of the bytes 0x80-0xFF; 0 marks a byte the code page leaves undefined.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The table turned round for binary search: pairs of code point and byte, in ascending order.
// Undefined bytes are left out, so only the first count entries (123 of 128) are valid.
struct Reverse {
    std::array<std::pair<char16_t, uint8_t>, 128> entries{};
    size_t count = 0;
    Reverse() {
        for (size_t i = 0; i < kHigh.size(); ++i)
            if (kHigh[i] != 0)
                entries[count++] = {kHigh[i], uint8_t(0x80 + i)};
        std::sort(entries.begin(), entries.begin() + count);
    }
};

const Reverse& reverse() {
    // Built on first use and constant afterwards; the language makes the initialization of a local
    // static thread-safe.
    static const Reverse table;
    return table;
}

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0 when it is not one.
size_t decode_utf8(const unsigned char* text, size_t length, size_t i, char32_t& cp) {
    unsigned char c = text[i];
    size_t len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is refused before its missing bytes are read.
    if (i + len > length)
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((text[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (text[i + k] & 0x3F);
    }
    // min refuses overlong forms: E0 80 80 would give 0, below 0x800. Surrogates are refused as
    // well. C4 85 passes, since 0x04 << 6 | 0x05 is 0x105.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Three bytes are enough here, because both the table and the callers work with 16-bit code
// points.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

char16_t to_unicode(unsigned char c) {
    return c < 0x80 ? char16_t(c) : kHigh[c - 0x80];
}

} // namespace

char cp1250_from_code_point(char32_t cp) {
    if (cp < 0x80)
        return char(cp);
    // Without this test the cast to char16_t below would cut the value, and 0x10105 would be found
    // as 0x0105.
    if (cp > 0xFFFF)
        return 0;
    const Reverse& r = reverse();
    auto end = r.entries.begin() + r.count;
    // The byte 0 sorts before each stored byte, so the search lands on the entry of an equal code
    // point.
    auto it = std::lower_bound(r.entries.begin(), end, std::pair<char16_t, uint8_t>{char16_t(cp), 0});
    return it != end && it->first == cp ? char(it->second) : 0;
}

// Works in place because each pass reads at least one byte and writes exactly one, so out never
// overtakes i. A malformed sequence advances by a single byte, and decoding is tried again at the
// next.
size_t utf8_to_cp1250(char* text, size_t length) {
    auto* in = reinterpret_cast<unsigned char*>(text);
    size_t out = 0;
    for (size_t i = 0; i < length;) {
        char32_t cp;
        size_t len = in[i] < 0x80 ? 0 : decode_utf8(in, length, i, cp);
        if (len == 0) {
            in[out++] = in[i++];
            continue;
        }
        i += len;
        // The library's texts have always turned these into plain ASCII.
        if (cp == 0x00A0)
            cp = u' ';
        else if (cp == 0x2013)
            cp = u'-';
        else if (cp == 0x201D)
            cp = u'"';
        char b = cp1250_from_code_point(cp);
        in[out++] = static_cast<unsigned char>(b ? b : '?');
    }
    return out;
}

void utf8_to_cp1250(std::string& text) {
    text.resize(utf8_to_cp1250(text.data(), text.size()));
}

std::string cp1250_to_utf8(std::string_view text) {
    std::string out;
    // Only a first estimate: 0x80 alone becomes the three bytes E2 82 AC, and the string grows
    // when needed.
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        char16_t u = to_unicode(static_cast<unsigned char>(c));
        append_utf8(out, u ? u : u'?');
    }
    return out;
}

std::u16string cp1250_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        char16_t u = to_unicode(static_cast<unsigned char>(c));
        out += u ? u : u'?';
    }
    return out;
}

std::string utf16_to_cp1250(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        char b = cp1250_from_code_point(u);
        // A result of 0 means "no such byte" except for the character 0 itself, which is kept.
        out += (b || u == 0) ? b : '?';
    }
    return out;
}
