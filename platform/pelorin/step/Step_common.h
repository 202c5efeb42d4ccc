// What the parts of the STEP reader share: reading its bytes (numbers, names, blanks, quotes, the end
// of a statement) and how many threads read a file. Not for use outside the reader.
#pragma once

#include "platform/win/Win_tasks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelorin::step {

// Deeper nesting than this is no IFC data and would only exhaust the stack.
constexpr int MaxDepth = 64;

// Entity and enumeration names are read a byte at a time: one table look-up each.
constexpr auto keywordChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
    return table;
}();

// Eight bytes of a text, as one number.
inline uint64_t word(const char* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// The unsigned number at p and where it ends, or null when there is none or it is too large. Instance
// numbers of up to seven digits, as most are, are read eight bytes at once.
[[gnu::always_inline]] inline const char* readNumber(const char* p, const char* end, uint64_t& number) {
    constexpr uint64_t Ones = 0x0101010101010101u, High = 0xF0 * Ones, Zeros = '0' * Ones;
    if (end - p >= 8) {
        uint64_t w = word(p);
        // A byte that is no digit: its high half is not 3, or adding 6 makes it so (":" to "?"). A carry out
        // of a byte past the first that is no digit is of no matter.
        uint64_t other = ((w & High) ^ Zeros) | (((w + 6 * Ones) & High) ^ Zeros);
        if (other) {
            int digits = __builtin_ctzll(other) / 8;
            if (digits == 0)
                return nullptr;
            // The digits to the top, zeros before them, then added up in pairs, fours and eights.
            uint64_t v = (w - Zeros) << (64 - 8 * digits);
            v = v * 10 + (v >> 8);
            v = ((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
                 ((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
                32;
            number = v;
            return p + digits;
        }
    }
    auto [next, ec] = std::from_chars(p, end, number);
    return ec == std::errc() && next != p ? next : nullptr;
}

inline bool isKeywordChar(char c) {
    return keywordChars[uint8_t(c)];
}

// Past the spaces, line breaks and comments at p.
[[gnu::always_inline]] inline const char* skipBlank(const char* p, const char* end) {
    while (p < end) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
        } else {
            break;
        }
    }
    return p;
}

// The quote that closes the string whose text starts at s, or null when there is none. A quote inside is
// either doubled or the character that a \S\ directive follows with (\S\' stands for 0xA7). Whether a
// "\S\" before a quote is a directive depends on the escapes before it, so those are read once, left to
// right, and only when such a quote is met.
inline const char* closingQuote(const char* s, const char* end) {
    const char* read = s; // escapes are read up to here
    for (const char* p = s;;) {
        const char* q = static_cast<const char*>(std::memchr(p, '\'', size_t(end - p)));
        if (!q)
            return nullptr;
        if (q - s >= 3 && q[-1] == '\\' && q[-2] == 'S' && q[-3] == '\\') {
            while (read < q) {
                if (*read == '\'')
                    read += 2; // a doubled quote: the search passed it
                else if (*read != '\\')
                    ++read;
                else if (end - read > 1 && read[1] == '\\')
                    read += 2;
                else if (end - read > 2 && read[1] == 'S' && read[2] == '\\')
                    read = std::min(read + 4, end);
                else
                    ++read;
            }
            if (read > q) { // the directive's character
                p = q + 1;
                continue;
            }
        }
        if (q + 1 < end && q[1] == '\'') {
            p = q + 2;
            continue;
        }
        return q;
    }
}

// Work is split into a few times more tasks than threads, each thread taking the next task when it has
// done one: a thread that shares its CPU with another program takes fewer, instead of holding up the rest.
constexpr unsigned MaxThreads = 8;
constexpr size_t TasksPerThread = 4;

inline size_t workers() {
    return win::threadsFor(MaxThreads);
}

// A data section of at least two of these is indexed in parts at once when parsing on demand. A part is
// small, so that what it indexed is still in the cache when it is copied into the file's table and the
// threads that index it hold little besides that table.
constexpr size_t MinPartBytes = size_t(1) << 20;
constexpr size_t PartBytes = size_t(512) << 10;
// The tables that the parts are copied into are faulted in this much at once.
constexpr size_t FaultStep = size_t(2) << 20;

#if defined(__SSE2__)
// The first of ';', '\'', '\n' and '/' (the bytes that end, quote, count or comment) at or after p.
inline const char* nextSpecial(const char* p, const char* end) {
    const __m128i semicolon = _mm_set1_epi8(';'), quote = _mm_set1_epi8('\''), newline = _mm_set1_epi8('\n'),
                  slash = _mm_set1_epi8('/');
    for (; end - p >= 16; p += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, semicolon), _mm_cmpeq_epi8(c, quote)),
                                   _mm_or_si128(_mm_cmpeq_epi8(c, newline), _mm_cmpeq_epi8(c, slash)));
        if (int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
    }
    while (p < end && *p != ';' && *p != '\'' && *p != '\n' && *p != '/')
        ++p;
    return p;
}
#else
inline const char* nextSpecial(const char* p, const char* end) {
    while (p < end && *p != ';' && *p != '\'' && *p != '\n' && *p != '/')
        ++p;
    return p;
}
#endif

#if defined(__SSE2__)
// The end of the name that starts at p: the first byte that is no letter, digit, '_' or '-'.
inline const char* endOfKeyword(const char* p, const char* end) {
    auto within = [](__m128i c, char low, char high) {
        // low <= c <= high, for bytes below 0x80: bytes above compare negative and fall out.
        return _mm_andnot_si128(_mm_cmplt_epi8(c, _mm_set1_epi8(low)),
                                _mm_cmplt_epi8(c, _mm_set1_epi8(char(high + 1))));
    };
    for (; end - p >= 16; p += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i name = _mm_or_si128(
            _mm_or_si128(within(c, 'A', 'Z'), within(c, 'a', 'z')),
            _mm_or_si128(within(c, '0', '9'), _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('_')),
                                                           _mm_cmpeq_epi8(c, _mm_set1_epi8('-')))));
        if (unsigned other = ~unsigned(_mm_movemask_epi8(name)) & 0xFFFF)
            return p + __builtin_ctz(other);
    }
    while (p < end && isKeywordChar(*p))
        ++p;
    return p;
}
#else
inline const char* endOfKeyword(const char* p, const char* end) {
    while (p < end && isKeywordChar(*p))
        ++p;
    return p;
}
#endif

// The ';' that ends the statement at p, past strings and comments, adding the line breaks before it to
// lines; null at the end.
inline const char* statementEnd(const char* p, const char* end, uint32_t& lines) {
    for (;;) {
        p = nextSpecial(p, end);
        if (p >= end)
            return nullptr;
        char c = *p;
        if (c == ';')
            return p;
        if (c == '\n') {
            ++lines;
            ++p;
        } else if (c == '\'') {
            const char* q = closingQuote(p + 1, end);
            if (!q)
                return nullptr;
            lines += uint32_t(std::count(p + 1, q, '\n'));
            p = q + 1;
        } else if (p + 1 < end && p[1] == '*') {
            std::string_view rest(p + 2, size_t(end - p - 2));
            size_t close = rest.find("*/");
            const char* stop = close == std::string_view::npos ? end : p + 2 + close;
            lines += uint32_t(std::count(p + 2, stop, '\n'));
            p = close == std::string_view::npos ? end : stop + 2;
        } else {
            ++p;
        }
    }
}

} // namespace pelorin::step
