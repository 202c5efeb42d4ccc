/*
 * Keeps each 8-bit string in one heap block, with capacity and length stored just before the
 * characters, and adds the hashing, rounding and splitting helpers. Copying and appending meet in
 * the string_view append, which reserves room, copies, then updates length and terminator. The
 * characters end in a zero byte, so c_str needs no copy. A null handle has no header, so it must
 * be tested before the length is touched.
 */
#include "zk/util/Zkstr.h"

#include "platform/vcl/Sysutils.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Zkbuff.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
// chars_ points this many bytes into the allocated block, so free and realloc must step back by
// it.
constexpr size_t kHeader = 2 * sizeof(int32_t);
}

ZkStr& ZkStr::operator=(const ZkStr& other) {
    // Self-assignment would lose the text, since assign clears the characters before it reads its
    // argument.
    if (this != &other)
        assign(other.c_str());
    return *this;
}

ZkStr& ZkStr::operator=(ZkStr&& other) noexcept {
    if (this != &other) {
        release();
        chars_ = other.chars_;
        other.chars_ = nullptr;
    }
    return *this;
}

int& ZkStr::length_ref() const {
    return reinterpret_cast<int32_t*>(chars_ - kHeader)[1];
}

int ZkStr::length() const {
    return chars_ ? length_ref() : 0;
}

int ZkStr::capacity() const {
    return chars_ ? reinterpret_cast<int32_t*>(chars_ - kHeader)[0] : 0;
}

void ZkStr::release() {
    if (chars_)
        std::free(chars_ - kHeader);
    chars_ = nullptr;
}

void ZkStr::reserve(long long length) {
    // Strictly less, because the terminator needs a byte too: a first append of 5 characters gets
    // room 11, which serves lengths up to 10.
    if (length < capacity())
        return;
    long long room = length * 2 + 1;
    if (room > INT_MAX - (long long)kHeader)
        zk_out_of_memory();
    bool fresh = chars_ == nullptr;
    char* block = static_cast<char*>(zk_realloc(chars_ ? chars_ - kHeader : nullptr, kHeader + size_t(room)));
    chars_ = block + kHeader;
    reinterpret_cast<int32_t*>(block)[0] = int32_t(room);
    // realloc leaves a new block unset, and append reads the old length next.
    if (fresh) {
        reinterpret_cast<int32_t*>(block)[1] = 0;
        chars_[0] = 0;
    }
}

void ZkStr::clear() {
    if (chars_) {
        length_ref() = 0;
        chars_[0] = 0;
    }
}

void ZkStr::assign(const char* text) {
    clear();
    if (text && *text)
        append(text);
}

void ZkStr::append(const char* text) {
    if (text)
        append(std::string_view(text));
}

void ZkStr::append(std::string_view text) {
    if (text.empty())
        return;
    // Summed in 64 bits so that reserve can refuse an oversized length before it is narrowed to
    // int.
    long long length = (long long)this->length() + (long long)text.size();
    reserve(length);
    std::memcpy(chars_ + length_ref(), text.data(), text.size());
    length_ref() = int(length);
    chars_[length] = 0;
}

void ZkStr::append(char c) {
    if (c != 0)
        append(std::string_view(&c, 1));
}

void ZkStr::truncate(int n) {
    // A length out of range is ignored; the capacity is kept.
    if (chars_ && n >= 0 && n <= length()) {
        length_ref() = n;
        chars_[n] = 0;
    }
}

bool ZkStr::equals_ignoring_case(const char* text) const {
    // Compared as upper-cased UTF-16; null counts as empty text here, while equals rejects it.
    UnicodeString a = cp1250_to_utf16(view());
    UnicodeString b = cp1250_to_utf16(text ? text : "");
    return a.UpperCase() == b.UpperCase();
}

bool ZkStr::equals(const char* text) const {
    return text && view() == text;
}

bool ZkStr::ends_with(const char* text) const {
    return chars_ && text && view().ends_with(text);
}

char* str_dup(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    return static_cast<char*>(std::memcpy(zk_realloc(nullptr, n), text, n));
}

char16_t* wcs_dup(const char16_t* text) {
    if (!text)
        return nullptr;
    size_t n = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    return static_cast<char16_t*>(std::memcpy(zk_realloc(nullptr, n), text, n));
}

uint64_t hash_combine_wide_string(uint64_t state, const char16_t* text) {
    // Null leaves the state unchanged, as does an empty text, so both hash alike.
    if (text)
        for (; *text; ++text)
            state = (state * kHashPrime) ^ uint64_t(*text);
    return state;
}

uint64_t hash_wide_string(const char16_t* text) {
    return hash_combine_wide_string(kHashStart, text);
}

uint64_t hash_combine_double(uint64_t state, double value) {
    // Both zeros hash alike, as they compare equal.
    uint64_t bits = value == 0.0 ? 0x58FB2A48B1F65400ull : std::bit_cast<uint64_t>(value);
    return (state * kHashPrime) ^ bits;
}

uint64_t hash_combine_bool(uint64_t state, bool value) {
    return (state * kHashPrime) ^ (value ? 0x4D26D3A99A4DA800ull : 0x762F4E5DEC5E9C00ull);
}

UnicodeString figure_text(double value) {
    return std::isfinite(value) ? FloatToStr(value) : UnicodeString();
}

double round_to_decimals(double value, int decimals) {
    static const double steps[] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001};
    double step = steps[decimals < 0 ? 0 : decimals > 6 ? 6 : decimals];
    // From 2^52 on a double holds no fraction to round away, and dividing by the step could overflow to
    // infinity; a value that is no number or infinite stays what it is.
    if (!(std::fabs(value) < 4503599627370496.0))
        return value;
    // 2.5 at 0 decimals gives floor(3.0000001) = 3; the sign returns afterwards, so -2.5 gives -3.
    double rounded = step * std::floor(std::fabs(value) / step + 0.5000001);
    return value < 0 ? -rounded : rounded;
}

int count_decimal_places(std::u16string_view text) {
    size_t pos = text.find(FormatSettings.DecimalSeparator);
    if (pos == std::u16string_view::npos)
        pos = text.find(u'.');
    if (pos == std::u16string_view::npos)
        return 0;
    int count = 0;
    // Stops at the first non-digit: with a comma as separator, "12,50 x" counts 2.
    for (size_t i = pos + 1; i < text.size() && count < 6 && text[i] >= u'0' && text[i] <= u'9'; ++i)
        ++count;
    return count;
}

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        size_t end;
        if (line[i] == '"') {
            // Text right after a closing quotation mark starts a new argument: "a b"c gives a b
            // and c, and "" gives an empty one. An unclosed mark takes the rest of the line.
            end = line.find('"', i + 1);
            args.emplace_back(line.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
            i = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            // A quotation mark inside an unquoted word is plain text.
            end = line.find(' ', i);
            args.emplace_back(line.substr(i, end == std::string_view::npos ? end : end - i));
            i = end == std::string_view::npos ? line.size() : end;
        }
    }
    return args;
}
