// Typed values: their texts, their order, and the keys of the property catalogue.
#include "objects/Value.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using objects::Value;

Value typed(int32_t kind, double number, const char16_t* text = nullptr) {
    Value value;
    Value::assign(value, kind, number, text);
    return value;
}

TEST(ValueTest, TypingGivesTheShownTexts) {
    struct Case {
        int32_t kind;
        double number;
        const char16_t* text;
    } cases[] = {
        {Value::Real, 3.14159265, u"3.141593"},
        {Value::Real, 0.30000000000000004, u"0.3"},
        {Value::Real, 12.3456785, u"12.345679"},
        {Value::Real, -1.5, u"-1.5"},
        {Value::Real, 2.0000004, u"2"},
        {Value::Integer, 7.9, u"7"},
        {Value::Integer, -7.9, u"-7"},
        {Value::Integer, 4294967297.0, u"1"},
        {Value::Boolean, 0.0, u"no"},
        {Value::Boolean, 1.0, u"yes"},
        {Value::Boolean, 2.0, u"yes"},
    };
    for (const Case& c : cases) {
        Value value = typed(c.kind, c.number);
        EXPECT_EQ(std::u16string(value.text), c.text) << c.number;
        EXPECT_EQ(value.number, c.number);
    }
    // Equal number texts are one pooled text.
    EXPECT_EQ(typed(Value::Real, 0.1000000001).text, typed(Value::Real, 0.1).text);
    Value text = typed(Value::Text, 5, u"Wall");
    EXPECT_EQ(std::u16string(text.text), u"Wall");
    EXPECT_EQ(text.number, 0); // a text leaves the number alone
    EXPECT_EQ(std::u16string(typed(Value::Text, 0, nullptr).text), u"");
    Value none = typed(Value::None, 4);
    EXPECT_EQ(std::u16string(none.text), u"");
    EXPECT_EQ(Value::none().kind, Value::None);
}

TEST(ValueTest, OrderIsStrictWeakWhateverTheMixOfKinds) {
    std::vector<Value> values = {
        typed(Value::Real, 10),       typed(Value::Integer, 9),      typed(Value::Text, 0, u"9"),
        typed(Value::Text, 0, u"10"), typed(Value::Real, 9.0000001), typed(Value::Boolean, 1),
        typed(Value::Boolean, 0),     typed(Value::None, 0),         typed(Value::Real, 1e20),
        typed(Value::Text, 0, u"a"),  typed(Value::Integer, -3),     typed(Value::Real, 0.5),
    };
    objects::ValueLess less;
    for (const Value& a : values) {
        EXPECT_FALSE(less(a, a));
        for (const Value& b : values)
            for (const Value& c : values) {
                bool abEquivalent = !less(a, b) && !less(b, a);
                bool bcEquivalent = !less(b, c) && !less(c, b);
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c));
                }
                if (abEquivalent && bcEquivalent) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a));
                }
            }
    }
    // Numbers by value, equal shown texts are one value.
    EXPECT_TRUE(less(typed(Value::Integer, 9), typed(Value::Real, 10)));
    EXPECT_FALSE(less(typed(Value::Integer, 9), typed(Value::Real, 9.0000001)));
    EXPECT_FALSE(less(typed(Value::Real, 9.0000001), typed(Value::Integer, 9)));
}

TEST(ValueTest, CatalogueKeysMeetAnySetWhenOneSetNameIsEmpty) {
    objects::PropertyCatalogue catalogue;
    catalogue[{u"A", u"W"}].setName = u"A";
    catalogue[{u"B", u"W"}].setName = u"B";
    catalogue[{u"A", u"V"}].setName = u"A";
    EXPECT_EQ(catalogue.size(), 3u);
    EXPECT_EQ(catalogue.begin()->first.propertyName, std::u16string_view(u"V"));
    auto found = catalogue.find({nullptr, u"W"});
    ASSERT_NE(found, catalogue.end());
    EXPECT_EQ(std::u16string_view(found->first.propertyName), u"W");
    EXPECT_EQ(catalogue.find({u"C", u"W"}), catalogue.end());
}

} // namespace
