// Typed values of properties and materials (kind, text, number) with their texts and order, the
// property catalogue with its key order, the material set, and a set of distinct values of one source.
#pragma once

#include "platform/vcl/Ustring.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace objects {

struct Value {
    enum Kind : int32_t { None = -1, Text = 0, Real = 1, Integer = 2, Boolean = 3 };

    int32_t kind = None;
    double number = 0;

    // Never owned: Pelorin's text, a pooled number text, or one of the constant texts. A number's text is
    // formed and pooled when first asked for: most values walked are never shown, and with a distinct
    // number per object, forming and pooling its text is most of the cost of typing it. Like the pool, not
    // for use from several threads at once.
    const char16_t* text() const { return text_ ? text_ : formText(); }

    // Types the value from Pelorin's value kind, number and text.
    static void assign(Value& value, int32_t kind, double number, const char16_t* text);
    // The shared value of an empty answer.
    static const Value& none();

private:
    const char16_t* formText() const;
    mutable const char16_t* text_ = u""; // null: a number's text not formed yet
};

// The text of a real value: rounded to six decimals, in the general form of at most 15 significant
// digits, with the user's decimal separator.
UnicodeString realText(double number);
// The text of an integer value: the number truncated toward zero to 64 bits (saturated at the ends).
UnicodeString integerText(double number);

// The order of distinct values, a strict weak order:
// - values with the same text are one value (pooled number texts make equal numbers one text);
// - reals and integers order by the number their text shows, whatever their kind, so a real and an
//   integer of the same text are one value;
// - every other kind (text, boolean, none) orders by its text in UTF-16 code units;
// - the numbers stand as one block where texts that start with a digit would stand: texts ordered
//   before "0" come first, the others after the numbers.
// Ordering a number and a text by their texts, as single-kind answers would suggest, cannot be made
// consistent once a set mixes them.
struct ValueLess {
    bool operator()(const Value& a, const Value& b) const;
};

// The distinct values of one source over a set of objects, with the source's name (the property,
// material or classification it was read from) for the gradient editor to show.
struct Values {
    UnicodeString text;
    std::set<Value, ValueLess> values;
};

// Gathers the distinct values of one source into an answer, which it empties and names. The values are
// sorted once at the end, each with the number its text shows formed once, rather than inserted one by
// one into the ordered set, where each would be compared with a score of others and every comparison of
// numbers forms both numbers again; what is sorted is a small key per value, so that most comparisons
// of numbers are one of doubles. The answer keeps the first value of each text, as inserting them in turn
// would.
class DistinctValues {
public:
    DistinctValues(Values& answer, const UnicodeString& text);
    DistinctValues(const DistinctValues&) = delete;
    DistinctValues& operator=(const DistinctValues&) = delete;
    // Types the value from Pelorin's value kind, number and text, and gathers it.
    void add(int32_t kind, double number, const char16_t* text);
    // Fills the answer.
    void finish();

private:
    Values& answer;
    std::vector<Value> gathered;
    // The answer's values before, whose nodes hold the new ones: an answer over a scope is gathered again
    // into the same entry.
    std::set<Value, ValueLess> spare;
    // The texts met lately, by their address, and the numbers by their kind and bits: a value met lately is
    // gathered already.
    std::array<const char16_t*, 4096> recent{};
    struct RecentNumber {
        uint64_t bits = 0;
        int32_t kind = Value::None;
    };
    std::array<RecentNumber, 2048> recentNumbers{};
};

// The key of a property catalogue; a null set name is an empty one.
struct PropertyPair {
    const char16_t* setName = nullptr;
    const char16_t* propertyName = nullptr;
};

// By property name, then by set name (an empty set name first).
struct PropertyPairLess {
    bool operator()(const PropertyPair& a, const PropertyPair& b) const;
};

struct Property {
    const char16_t* setName = nullptr;
    const char16_t* propertyName = nullptr;
    const char* unit = nullptr;
    Value value;
};

// The properties of a set of objects, one entry per property name and set.
class PropertyCatalogue : public std::map<PropertyPair, Property, PropertyPairLess> {
public:
    // The entry a key stands for: the same property name, and the same set name unless one of the two
    // set names is empty (then the first entry of that property name). end() when there is none.
    iterator meet(const PropertyPair& key);
    const_iterator meet(const PropertyPair& key) const;

private:
    template <class Catalogue> static auto meetIn(Catalogue& catalogue, const PropertyPair& key);
};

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
