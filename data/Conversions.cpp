/*
 * Turns unit codes and measure kinds into static texts through separate lookups, a table and a
 * switch, whose spellings must stay identical. The UnicodeString versions convert those results,
 * and stringToUnit searches by them.
 */
#include "data/Conversions.h"

#include "platform/pelorin_api/Pelorin_api.h"

namespace {

// Indexed by the unit code, so the order is fixed: 2 gives "m2". The bound 4 in the functions
// below must follow its length.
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
    std::optional<viewer::MeasureKind> as = viewer::measuredAs(kind);
    if (!as)
        return "";
    switch (*as) {
    case viewer::MeasureKind::Volume:
        return "m3";
    case viewer::MeasureKind::Area:
        return "m2";
    case viewer::MeasureKind::Length:
        return "m";
    case viewer::MeasureKind::Count:
        return "u";
    }
    return "";
}

UnicodeString measureUnitToString(uint8_t kind) {
    return UnicodeString::fromUtf8(measureUnitToChars(kind));
}
