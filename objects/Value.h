// Typed values of properties and materials (kind, text, number) with their texts and order, the
// property catalogue with its key order, and the material set.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <map>
#include <set>

namespace objects {

struct Value {
    enum Kind : int32_t { None = -1, Text = 0, Real = 1, Integer = 2, Boolean = 3 };

    int32_t kind = None;
    // Never owned: Pelorin's text, a pooled number text, or one of the constant texts.
    const char16_t* text = u"";
    double number = 0;

    // Types the value from Pelorin's value kind, number and text.
    static void assign(Value& value, int32_t kind, double number, const char16_t* text);
    // The shared value of an empty answer.
    static const Value& none();
};

// The text of a real value: rounded to six decimals, in the shortest general form of at most 15
// significant digits, with "." as the decimal point (stored files and gradient keys rely on it).
UnicodeString realText(double number);

// A strict weak order of values. The groups come in the order none, numbers (real and integer),
// booleans, texts; inside a group equal texts are equal, numbers compare by their value as shown,
// booleans false before true, and texts in code-unit order. (Comparing a number with a text by their
// texts would make the order depend on the order of collection.)
struct ValueLess {
    bool operator()(const Value& a, const Value& b) const;
};

// The key of a property catalogue; a null set name is an empty one.
struct PropertyPair {
    const char16_t* setName = nullptr;
    const char16_t* propertyName = nullptr;
};

// By property name, then by set name only when both set names are non-empty, so a key with an empty
// set name meets an entry of the same property name in any set.
struct PropertyPairLess {
    bool operator()(const PropertyPair& a, const PropertyPair& b) const;
};

struct Property {
    const char16_t* setName = nullptr;
    const char16_t* propertyName = nullptr;
    const char* unit = nullptr;
    Value value;
};

using PropertyCatalogue = std::map<PropertyPair, Property, PropertyPairLess>;

// The material names of a list of objects, the largest layer count of one object and the thicknesses.
class MaterialSet : public std::set<UnicodeString> {
public:
    void clear() {
        std::set<UnicodeString>::clear();
        layerCount = 0;
        thicknesses.clear();
    }
    int32_t layerCount = 0;
    std::set<double> thicknesses;
};

} // namespace objects
