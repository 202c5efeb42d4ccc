// The library's counted 8-bit string, heap copies of texts, the hashes that key the string pool and
// value caches, decimal rounding, figure texts, and the command-line splitter.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A length-prefixed heap string of the library's code page; the null handle is the empty string.
class ZkStr {
public:
    ZkStr() = default;
    ZkStr(const char* text) { assign(text); }
    ZkStr(const ZkStr& other) { assign(other.c_str()); }
    ZkStr(ZkStr&& other) noexcept : chars_(other.chars_) { other.chars_ = nullptr; }
    ZkStr& operator=(const ZkStr& other);
    ZkStr& operator=(ZkStr&& other) noexcept;
    ~ZkStr() { release(); }

    void release();
    void clear();
    void assign(const char* text);
    void append(const char* text);
    void append(std::string_view text);
    // A zero byte is ignored.
    void append(char c);
    void truncate(int n);

    bool equals_ignoring_case(const char* text) const;
    bool equals(const char* text) const;
    bool ends_with(const char* text) const;

    int length() const;
    int capacity() const;
    bool empty() const { return length() == 0; }
    const char* c_str() const { return chars_ ? chars_ : ""; }
    std::string_view view() const { return {c_str(), size_t(length())}; }

private:
    void reserve(long long length);
    int& length_ref() const;

    char* chars_ = nullptr; // after a header of two 32-bit words: capacity, length
};

// Heap copies (free them with std::free); a missing text gives none.
char* str_dup(const char* text);
char16_t* wcs_dup(const char16_t* text);

// 64-bit FNV-1 style hashes over UTF-16 units, with the 32-bit prime and offset basis.
inline constexpr uint64_t kHashPrime = 16777619u;
inline constexpr uint64_t kHashStart = 2166136261u;
uint64_t hash_combine_wide_string(uint64_t state, const char16_t* text);
uint64_t hash_wide_string(const char16_t* text);
uint64_t hash_combine_double(uint64_t state, double value);
uint64_t hash_combine_bool(uint64_t state, bool value);

// Rounds half away from zero at 0 to 6 decimals, with a bias that reaches just below the half.
double round_to_decimals(double value, int decimals);
// Decimal digits after the regional decimal separator (else a full stop), at most 6.
int count_decimal_places(std::u16string_view text);
// A figure as the windows and workbooks show it: in the user's format, empty when it is infinite or no
// number (a sum that overflowed), as no workbook cell can hold one.
UnicodeString figure_text(double value);

// Splits a command line at blanks; an argument that starts with a quotation mark runs to the next one.
std::vector<std::string> split_command_line(std::string_view line);

// The separator texts the library's windows put between parts of a text.
namespace zk_sep {
inline constexpr std::u16string_view space = u" ", colon = u":", colon_space = u": ", semicolon_space = u"; ",
                                     open = u"(", close = u")", crlf = u"\r\n", percent = u"%", tab = u"\t",
                                     bar = u"|", dash = u" - ", quote = u"\"", equals = u"=", comma = u",";
}
