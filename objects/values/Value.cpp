#include "objects/values/Value.h"

#include "objects/values/String_pool.h"
#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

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

std::u16string_view view(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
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

// The text of a rounded real without exponent, zero-terminated in out; 0 when the number needs the
// general routine (exponent form, infinities, NaN).
size_t plainRealText(double rounded, char16_t (&out)[64]) {
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, rounded, std::chars_format::general, 15);
    size_t length = size_t(written.ptr - buffer);
    if (written.ec != std::errc() || !std::isfinite(rounded) ||
        std::string_view(buffer, length).find('e') != std::string_view::npos)
        return 0;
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
        value.text = text ? text : emptyText;
        break;
    case Real:
        value.number = number;
        value.text = numberText(kind, number, pooledRealText);
        break;
    case Integer:
        value.number = number;
        value.text = numberText(kind, number, pooledIntegerText);
        break;
    case Boolean:
        value.number = number;
        value.text = number == 0.0 ? noText : yesText;
        break;
    case None:
        value.text = emptyText;
        break;
    default:
        break;
    }
}

const Value& Value::none() {
    static const Value value;
    return value;
}

bool ValueLess::operator()(const Value& a, const Value& b) const {
    if (a.text == b.text)
        return false;
    bool numberA = isNumber(a), numberB = isNumber(b);
    std::u16string_view ta = view(a.text), tb = view(b.text);
    if (numberA && numberB) {
        long double na = shownNumber(a), nb = shownNumber(b);
        bool nanA = std::isnan(na), nanB = std::isnan(nb);
        if (nanA != nanB)
            return nanB; // NaN after every number
        if (!nanA && na != nb)
            return na < nb;
        return ta < tb;
    }
    if (!numberA && !numberB)
        return ta < tb;
    // One number and one other value: the numbers stand where the digits do.
    constexpr std::u16string_view digits = u"0";
    return numberA ? !(tb < digits) : ta < digits;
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

} // namespace

bool PropertyPairLess::operator()(const PropertyPair& a, const PropertyPair& b) const {
    if (int names = compareTexts(a.propertyName, b.propertyName))
        return names < 0;
    return compareTexts(a.setName, b.setName) < 0;
}

PropertyCatalogue::iterator PropertyCatalogue::meet(const PropertyPair& key) {
    iterator first = lower_bound(PropertyPair{nullptr, key.propertyName});
    if (first == end() || compareTexts(first->first.propertyName, key.propertyName) != 0)
        return end();
    if (isEmpty(key.setName) || isEmpty(first->first.setName))
        return first;
    return find(key);
}

} // namespace objects
