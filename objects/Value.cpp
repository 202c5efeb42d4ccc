/*
 * Gives typed values their display text and puts values and property keys in order. Value::assign
 * renders a number as text and interns it in the shared string pool, so a Value carries only a
 * pointer. ValueLess brings numbers to the same rounded or truncated form before comparing them,
 * which keeps the order in step with the texts.
 */
#include "objects/Value.h"

#include "objects/String_pool.h"
#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

#include <cmath>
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

// An integer's text shows the low 32 bits of the number truncated toward zero.
int32_t shownInteger(double number) {
    // The cast is undefined from 2^63 up, so numbers that large, infinities and NaN show as 0. In
    // range the low 32 bits remain: 4294967297.0 shows as 1, and -2.9 as -2.
    int64_t whole = std::isfinite(number) && std::fabs(number) < 9.2e18 ? int64_t(number) : 0;
    return int32_t(uint32_t(uint64_t(whole)));
}

// The value a number text stands for: the number as it is shown.
double shownNumber(const Value& value) {
    return value.kind == Value::Real ? round_to_decimals(value.number, 6) : shownInteger(value.number);
}

int group(int32_t kind) {
    switch (kind) {
    case Value::Real:
    case Value::Integer:
        return 1;
    case Value::Boolean:
        return 2;
    case Value::Text:
        return 3;
    default:
        return 0;
    }
}

} // namespace

UnicodeString realText(double number) {
    TFormatSettings settings;
    settings.DecimalSeparator = u'.';
    return FloatToStr(round_to_decimals(number, 6), settings);
}

void Value::assign(Value& value, int32_t kind, double number, const char16_t* text) {
    value.kind = kind;
    switch (kind) {
    case Text:
        // The caller's pointer is stored without a copy, so its text must outlive the value;
        // number keeps what it held before.
        value.text = text ? text : emptyText;
        break;
    case Real:
        value.number = number;
        value.text = pooled(realText(number));
        break;
    case Integer: {
        value.number = number;
        value.text = pooled(IntToStr(shownInteger(number)));
        break;
    }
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
    int ga = group(a.kind), gb = group(b.kind);
    if (ga != gb)
        return ga < gb;
    // Equal texts settle the comparison before the numbers are read, so a real 2.0 and an integer
    // 2, both shown as "2", are one key.
    std::u16string_view ta = view(a.text), tb = view(b.text);
    if (ta == tb)
        return false;
    if (ga == 1) {
        double na = shownNumber(a), nb = shownNumber(b);
        if (std::isnan(na) || std::isnan(nb)) {
            // NaN goes ahead of the other numbers; a plain < is false both ways and would make it
            // equal to all of them.
            if (std::isnan(na) != std::isnan(nb))
                return std::isnan(na);
        } else if (na != nb) {
            return na < nb;
        }
    } else if (ga == 2) {
        bool ba = a.number != 0, bb = b.number != 0;
        if (ba != bb)
            return !ba;
    }
    return ta < tb;
}

bool PropertyPairLess::operator()(const PropertyPair& a, const PropertyPair& b) const {
    std::u16string_view na = view(a.propertyName), nb = view(b.propertyName);
    if (na != nb)
        return na < nb;
    std::u16string_view sa = view(a.setName), sb = view(b.setName);
    if (!sa.empty() && !sb.empty())
        return sa < sb;
    return false;
}

} // namespace objects
