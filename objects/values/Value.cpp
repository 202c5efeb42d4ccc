#include "objects/values/Value.h"

#include "objects/values/String_pool.h"
#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace objects {

namespace {

constexpr const char16_t* yesText = u"yes";
constexpr const char16_t* noText = u"no";
constexpr const char16_t* emptyText = u"";

const char16_t* pooled(const UnicodeString& text) {
    return ZK::stringPool().intern(text.c_str(), int32_t(text.size()));
}

int64_t truncated(double number) {
    if (std::isnan(number))
        return 0;
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(number);
}

// The number that a real's text shows. Below 1e9 the six decimals fit into 15 digits, so the
// rounded number is what the text shows; above, the text may cut digits, and it is read back.
double shownReal(double number) {
    double rounded = round_to_decimals(number, 6);
    if (!std::isfinite(rounded) || std::fabs(rounded) < 1e9)
        return rounded;
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::general, 15);
    double shown = rounded;
    std::from_chars(buffer, written.ptr, shown);
    return shown;
}

bool isNumber(const Value& value) {
    return value.kind == Value::Real || value.kind == Value::Integer;
}

// Exact for every 64-bit integer and every double.
long double shownNumber(const Value& value) {
    return value.kind == Value::Real ? (long double)shownReal(value.number)
                                     : (long double)truncated(value.number);
}

} // namespace

namespace {

// The general form with 15 significant digits of a number rounded to six decimals whose size is from 1e-4
// to below 1e9: there the form is fixed, and the rounded number lies so close to its count of millionths
// (well within half a unit of the 15th digit) that the text is that count's digits with trailing zeros cut.
// Formatting the count is several times faster than the general routine, and most model numbers are here.
// 0 outside that range.
size_t millionthsText(double rounded, char* out) {
    double size = std::fabs(rounded);
    if (!(size >= 1e-4 && size < 1e9))
        return 0;
    auto millionths = uint64_t(std::llround(size * 1e6));
    char* p = out;
    if (rounded < 0)
        *p++ = '-';
    p = std::to_chars(p, p + 20, millionths / 1000000).ptr;
    if (uint64_t fraction = millionths % 1000000) {
        *p++ = '.';
        int digits = 6;
        for (; fraction % 10 == 0; fraction /= 10)
            --digits;
        for (int i = digits - 1; i >= 0; --i, fraction /= 10)
            p[i] = char('0' + fraction % 10);
        p += digits;
    }
    return size_t(p - out);
}

// The text of a rounded real without exponent, zero-terminated in out; 0 when the number needs the
// general routine (exponent form, infinities, NaN).
size_t plainRealText(double rounded, char16_t (&out)[64]) {
    char buffer[64];
    size_t length = millionthsText(rounded, buffer);
    if (length == 0) {
        auto written =
            std::to_chars(buffer, buffer + sizeof buffer - 1, rounded, std::chars_format::general, 15);
        length = size_t(written.ptr - buffer);
        if (written.ec != std::errc() || !std::isfinite(rounded) ||
            std::string_view(buffer, length).find('e') != std::string_view::npos)
            return 0;
    }
    for (size_t i = 0; i < length; ++i)
        out[i] = char16_t(buffer[i]);
    out[length] = 0;
    return length;
}

// Number texts are formed on the stack and interned, so typing a value allocates nothing once its
// text is pooled.
const char16_t* pooledRealText(double number) {
    double rounded = round_to_decimals(number, 6);
    char16_t text[64];
    if (size_t length = plainRealText(rounded, text))
        return ZK::stringPool().intern(text, int32_t(length));
    TFormatSettings point; // value texts keep "." in every locale, as stored gradient keys do
    return pooled(FloatToStr(rounded, point));
}

const char16_t* pooledIntegerText(double number) {
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, truncated(number));
    char16_t text[32];
    size_t length = size_t(written.ptr - buffer);
    for (size_t i = 0; i < length; ++i)
        text[i] = char16_t(buffer[i]);
    text[length] = 0;
    return ZK::stringPool().intern(text, int32_t(length));
}

// The pooled texts of the numbers typed last, by their bits: models repeat their numbers, and a hit
// spares the formatting and the pool's hashing. Pooled texts never move, so an entry stays valid.
struct NumberText {
    uint64_t bits = 0;
    int32_t kind = Value::None;
    const char16_t* text = nullptr;
};
NumberText recentNumbers[4096];

template <class Make> const char16_t* numberText(int32_t kind, double number, Make make) {
    auto bits = std::bit_cast<uint64_t>(number);
    NumberText& entry = recentNumbers[((bits * 0x9E3779B97F4A7C15ull) >> 52 ^ uint64_t(kind)) & 4095];
    if (entry.text && entry.bits == bits && entry.kind == kind)
        return entry.text;
    entry = {bits, kind, make(number)};
    return entry.text;
}

} // namespace

UnicodeString realText(double number) {
    return pooledRealText(number);
}

UnicodeString integerText(double number) {
    return pooledIntegerText(number);
}

void Value::assign(Value& value, int32_t kind, double number, const char16_t* text) {
    value.kind = kind;
    switch (kind) {
    case Text:
        value.text_ = text ? text : emptyText;
        break;
    case Real:
    case Integer:
        value.number = number;
        value.text_ = nullptr;
        break;
    case Boolean:
        value.number = number;
        value.text_ = number == 0.0 ? noText : yesText;
        break;
    case None:
        value.text_ = emptyText;
        break;
    default:
        break;
    }
}

const char16_t* Value::formText() const {
    text_ =
        kind == Real ? numberText(kind, number, pooledRealText) : numberText(kind, number, pooledIntegerText);
    return text_;
}

const Value& Value::none() {
    static const Value value;
    return value;
}

namespace {

// Orders two texts by their UTF-16 code units (a null text is empty), as their views would, in one pass
// and without measuring them first: catalogue keys are compared many times per property value.
int compareTexts(const char16_t* a, const char16_t* b) {
    if (a == b)
        return 0;
    a = a ? a : emptyText;
    b = b ? b : emptyText;
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1; // the terminator orders a text before those it begins
        if (!*a)
            return 0;
    }
}

bool isEmpty(const char16_t* text) {
    return !text || !*text;
}

// The order of distinct values, with the numbers the texts of reals and integers show given: below zero
// when a goes first, zero when the two are one value. Equal texts show equal numbers, so two numbers are
// told apart by their texts only when they show the same number: distinct numbers are ordered without
// forming their texts.
int compare(const Value& a, long double na, const Value& b, long double nb) {
    bool numberA = isNumber(a), numberB = isNumber(b);
    if (numberA && numberB) {
        bool nanA = std::isnan(na), nanB = std::isnan(nb);
        if (nanA != nanB)
            return nanA ? 1 : -1; // NaN after every number
        if (!nanA && na != nb)
            return na < nb ? -1 : 1;
    }
    const char16_t* textA = a.text();
    const char16_t* textB = b.text();
    if (textA == textB)
        return 0;
    if (numberA == numberB)
        return compareTexts(textA, textB);
    // One number and one other value: the numbers stand where the digits do.
    if (numberA)
        return compareTexts(textB, u"0") >= 0 ? -1 : 1;
    return compareTexts(textA, u"0") < 0 ? -1 : 1;
}

long double shownIfNumber(const Value& value) {
    return isNumber(value) ? shownNumber(value) : 0;
}

} // namespace

bool ValueLess::operator()(const Value& a, const Value& b) const {
    return compare(a, shownIfNumber(a), b, shownIfNumber(b)) < 0;
}

DistinctValues::DistinctValues(Values& answer, const UnicodeString& text) : answer(answer) {
    spare.swap(answer.values);
    answer.text = text;
}

void DistinctValues::add(int32_t kind, double number, const char16_t* text) {
    Value value;
    Value::assign(value, kind, number, text);
    if (isNumber(value)) {
        // A number is met again by its kind and bits, so that its text is not formed to find out.
        auto bits = std::bit_cast<uint64_t>(number);
        RecentNumber& met = recentNumbers[((bits * 0x9E3779B97F4A7C15ull) >> 53 ^ uint64_t(kind)) & 2047];
        if (met.kind == kind && met.bits == bits)
            return;
        met = {bits, kind};
    } else {
        const char16_t*& met =
            recent[(reinterpret_cast<uintptr_t>(value.text()) * 0x9E3779B97F4A7C15ull) >> 52];
        if (met == value.text())
            return;
        met = value.text();
    }
    gathered.push_back(value);
}

namespace {

// Where a value stands among the distinct values: the texts ordered before the digits, the numbers, the
// numbers that are not a number, the other texts.
enum Block : uint32_t { TextsBeforeDigits, Numbers, NotANumber, OtherTexts };

// What a gathered value is sorted by: its block, then, for a number, the number its text shows as a
// double (exact for a real; a large integer may round, so equal doubles are settled by the full order).
// Sixteen bytes, so that sorting moves little and most comparisons of numbers are one of doubles.
struct SortKey {
    double shown;
    Block block;
    uint32_t index;
};

SortKey sortKey(const Value& value, uint32_t index) {
    if (!isNumber(value)) {
        bool beforeDigits = compareTexts(value.text(), u"0") < 0;
        return {0, beforeDigits ? TextsBeforeDigits : OtherTexts, index};
    }
    auto shown = double(shownNumber(value));
    if (std::isnan(shown))
        return {0, NotANumber, index};
    return {shown, Numbers, index};
}

} // namespace

void DistinctValues::finish() {
    std::vector<SortKey> keys;
    keys.reserve(gathered.size());
    for (size_t i = 0; i < gathered.size(); ++i)
        keys.push_back(sortKey(gathered[i], uint32_t(i)));
    auto full = [&](const SortKey& a, const SortKey& b) {
        const Value& va = gathered[a.index];
        const Value& vb = gathered[b.index];
        return compare(va, shownIfNumber(va), vb, shownIfNumber(vb));
    };
    // Equal values keep the order they were gathered in, so that the first of each text is kept.
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.block != b.block)
            return a.block < b.block;
        if (a.shown != b.shown)
            return a.shown < b.shown;
        int order = full(a, b);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    // In order, each goes after the last unless it is that one's equal.
    const SortKey* last = nullptr;
    for (const SortKey& key : keys) {
        if (last && last->block == key.block && last->shown == key.shown && full(*last, key) == 0)
            continue;
        if (spare.empty()) {
            answer.values.insert(answer.values.end(), gathered[key.index]);
        } else {
            auto node = spare.extract(spare.begin());
            node.value() = gathered[key.index];
            answer.values.insert(answer.values.end(), std::move(node));
        }
        last = &key;
    }
    gathered.clear();
    spare.clear();
}

bool PropertyPairLess::operator()(const PropertyPair& a, const PropertyPair& b) const {
    if (int names = compareTexts(a.propertyName, b.propertyName))
        return names < 0;
    return compareTexts(a.setName, b.setName) < 0;
}

template <class Catalogue> auto PropertyCatalogue::meetIn(Catalogue& catalogue, const PropertyPair& key) {
    auto first = catalogue.lower_bound(PropertyPair{nullptr, key.propertyName});
    if (first == catalogue.end() || compareTexts(first->first.propertyName, key.propertyName) != 0)
        return catalogue.end();
    if (isEmpty(key.setName) || isEmpty(first->first.setName))
        return first;
    return catalogue.find(key);
}

PropertyCatalogue::iterator PropertyCatalogue::meet(const PropertyPair& key) {
    return meetIn(*this, key);
}

PropertyCatalogue::const_iterator PropertyCatalogue::meet(const PropertyPair& key) const {
    return meetIn(*this, key);
}

} // namespace objects
