// Units of reference of the data rows and Pelorin's measure kinds, as texts: the unit check compares a
// row's unit with a measurement's kind through these texts.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>

// 0 piece "u", 1 metre "m", 2 square metre "m2", 3 cubic metre "m3"; any other value has no text.
using UnitOfMeasure = int32_t;

UnicodeString unitToString(UnitOfMeasure unit);
// Whole text, case-sensitive: "u", "m", "m2", "m3"; anything else is 0 (piece).
UnitOfMeasure stringToUnit(const UnicodeString& text);
// The unit text of one of Pelorin's measure kinds; empty for kinds that have no unit of reference.
UnicodeString measureUnitToString(uint8_t kind);

// The same texts as static 8-bit constants, for the unit field of object properties; never null.
const char* unitToChars(UnitOfMeasure unit);
const char* measureUnitToChars(uint8_t kind);
