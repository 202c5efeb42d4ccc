#include "data/Conversions.h"

namespace {

constexpr const char* UnitTexts[] = {"u", "m", "m2", "m3"};

} // namespace

const char* unitToChars(UnitOfMeasure unit) {
    return unit >= 0 && unit < 4 ? UnitTexts[unit] : "";
}

UnicodeString unitToString(UnitOfMeasure unit) {
    return UnicodeString::fromUtf8(unitToChars(unit));
}

UnitOfMeasure stringToUnit(const UnicodeString& text) {
    for (UnitOfMeasure unit = 0; unit < 4; ++unit)
        if (text == unitToString(unit))
            return unit;
    return 0;
}

const char* measureUnitToChars(uint8_t kind) {
    switch (kind) {
    case 0:
        return "m3";
    case 1:
    case 10:
    case 11:
    case 12:
    case 16:
        return "m2";
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 15:
    case 20:
        return "m";
    case 7:
        return "u";
    default:
        return "";
    }
}

UnicodeString measureUnitToString(uint8_t kind) {
    return UnicodeString::fromUtf8(measureUnitToChars(kind));
}
