// Typed values: their texts, their order as distinct values, and the keys of the property catalogue.
#include "objects/values/Color.h"
#include "objects/values/String_pool.h"
#include "objects/values/Value.h"
#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using objects::Value;

Value typed(int32_t kind, double number, const char16_t* text = nullptr) {
    Value value;
    Value::assign(value, kind, number, text);
    return value;
}

std::vector<std::u16string> texts(const objects::Values& answer) {
    std::vector<std::u16string> out;
    for (const Value& v : answer.values)
        out.emplace_back(v.text());
    return out;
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
        {Value::Real, 1e20, u"1E20"},
        {Value::Integer, 7.9, u"7"},
        {Value::Integer, -7.9, u"-7"},
        // All 64 bits of an integer are shown, not only the low 32.
        {Value::Integer, 4294967297.0, u"4294967297"},
        {Value::Integer, -6000000000.0, u"-6000000000"},
        {Value::Integer, 1e30, u"9223372036854775807"},
        {Value::Boolean, 0.0, u"no"},
        {Value::Boolean, 1.0, u"yes"},
        {Value::Boolean, 2.0, u"yes"},
    };
    for (const Case& c : cases) {
        Value value = typed(c.kind, c.number);
        EXPECT_EQ(std::u16string(value.text()), c.text) << c.number;
        EXPECT_EQ(value.number, c.number);
    }
    // Equal number texts are one pooled text.
    EXPECT_EQ(typed(Value::Real, 0.1000000001).text(), typed(Value::Real, 0.1).text());
    Value text = typed(Value::Text, 5, u"Wall");
    EXPECT_EQ(std::u16string(text.text()), u"Wall");
    EXPECT_EQ(text.number, 0); // a text leaves the number alone
    EXPECT_EQ(std::u16string(typed(Value::Text, 0, nullptr).text()), u"");
    Value none = typed(Value::None, 4);
    EXPECT_EQ(std::u16string(none.text()), u"");
    EXPECT_EQ(Value::none().kind, Value::None);
    // A point whatever the user's separator, so texts match the keys of stored gradients everywhere.
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(std::u16string(typed(Value::Real, -1.5).text()), u"-1.5");
    EXPECT_EQ(objects::realText(0.25), u"0.25");
    EXPECT_EQ(std::u16string(typed(Value::Real, 1e300).text()), u"1E300");
    FormatSettings.DecimalSeparator = u'.';
    EXPECT_EQ(std::u16string(typed(Value::Real, -1.5).text()), u"-1.5");
    Value other = typed(Value::Text, 0, u"kept");
    Value::assign(other, 9, 1, u"x");
    EXPECT_EQ(std::u16string(other.text()), u"kept");
}

// A real's text is the general form with 15 significant digits of the number rounded to six decimals, in
// every magnitude: at the edges of the fast formatting's range, across decades and for random numbers.
TEST(ValueTest, RealTextsAreTheGeneralFormOfTheRoundedNumber) {
    std::vector<double> numbers = {1e-4,
                                   -1e-4,
                                   0.0000999995,
                                   0.00009999949,
                                   0.0001004,
                                   99999.9999995,
                                   999999999.9999994,
                                   999999999.9999996,
                                   1e9,
                                   123456789.123456,
                                   -0.0000001,
                                   0,
                                   -0.0,
                                   0.1 + 0.2,
                                   1.0000005,
                                   9.9999995,
                                   12345.6789125,
                                   1e15,
                                   -1e15 + 1};
    uint64_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double mantissa = double(state >> 11) / double(1ull << 53);
        int exponent = int(state % 17) - 6; // 1e-6 to 1e10
        numbers.push_back((state & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
    }
    for (double n : numbers) {
        char buffer[64];
        double rounded = round_to_decimals(n, 6);
        auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::general, 15);
        std::string expected(buffer, written.ptr);
        if (expected.find('e') != std::string::npos)
            continue; // the exponent form has its own routine
        ASSERT_EQ(objects::realText(n), UnicodeString(expected.begin(), expected.end())) << n;
    }
}

TEST(ValueTest, OrderIsStrictWeakWhateverTheMixOfKinds) {
    std::vector<Value> values = {
        typed(Value::Real, 10),        typed(Value::Integer, 9),
        typed(Value::Text, 0, u"9"),   typed(Value::Text, 0, u"10"),
        typed(Value::Real, 9.0000001), typed(Value::Boolean, 1),
        typed(Value::Boolean, 0),      typed(Value::None, 0),
        typed(Value::Real, 1e20),      typed(Value::Text, 0, u"a"),
        typed(Value::Integer, -3),     typed(Value::Real, 0.5),
        typed(Value::Real, 9.5),       typed(Value::Real, 100.5),
        typed(Value::Integer, 50),     typed(Value::Text, 0, u" "),
        typed(Value::Text, 0, u"yes"), typed(Value::Real, NAN),
        typed(Value::Integer, 1e300),  typed(Value::Real, 9.2233720368547758e18),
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
}

TEST(ValueTest, DistinctValuesKeepTheFirstOfEachTextInTheirOrder) {
    struct Case {
        const char* what;
        std::vector<Value> inserted;
        std::vector<std::u16string> listed;
    } cases[] = {
        {"one text after rounding", {typed(Value::Real, 2.0000001), typed(Value::Real, 2.0000002)}, {u"2"}},
        {"texts by code units", {typed(Value::Text, 0, u"a"), typed(Value::Text, 0, u"B")}, {u"B", u"a"}},
        {"reals by number",
         {typed(Value::Real, 10.5), typed(Value::Real, 9), typed(Value::Real, -2)},
         {u"-2", u"9", u"10.5"}},
        {"integers by number", {typed(Value::Integer, 100), typed(Value::Integer, 20)}, {u"20", u"100"}},
        // A mixed set stays consistent: reals and integers by number, a real and an integer of one
        // text are one value.
        {"real and integer",
         {typed(Value::Real, 10.5), typed(Value::Integer, 9), typed(Value::Integer, 10.5)},
         {u"9", u"10", u"10.5"}},
        {"real and integer of one text", {typed(Value::Real, 2), typed(Value::Integer, 2)}, {u"2"}},
        {"booleans",
         {typed(Value::Boolean, 1), typed(Value::Boolean, 0), typed(Value::Boolean, 5)},
         {u"no", u"yes"}},
        {"a boolean meets the same text",
         {typed(Value::Text, 0, u"yes"), typed(Value::Boolean, 1)},
         {u"yes"}},
        {"none meets the empty text", {typed(Value::None, 0), typed(Value::Text, 0, u"")}, {u""}},
        {"numbers stand where the digits do",
         {typed(Value::Text, 0, u"Wall"), typed(Value::Real, 2.5), typed(Value::Text, 0, u"(x)"),
          typed(Value::None, 0)},
         {u"", u"(x)", u"2.5", u"Wall"}},
    };
    for (const Case& c : cases) {
        objects::Values answer;
        for (const Value& v : c.inserted)
            answer.values.insert(v);
        EXPECT_EQ(texts(answer), c.listed) << c.what;
        objects::Values gathered{u"stale", {typed(Value::Text, 0, u"stale")}};
        objects::DistinctValues distinct(gathered, u"P");
        for (const Value& v : c.inserted)
            distinct.add(v.kind, v.number, v.text());
        distinct.finish();
        EXPECT_EQ(texts(gathered), c.listed) << c.what;
        EXPECT_EQ(gathered.text, u"P");
    }
}

// Gathering and sorting once answers what inserting one by one answers, the same first value of each
// text included, over many values of every kind with repeats, equal numbers of both kinds, equal texts
// at different addresses and the largest numbers.
TEST(ValueTest, GatheredDistinctValuesAreTheInsertedOnes) {
    std::vector<std::u16string> words = {u"Brick", u"brick", u"10", u"9.5", u"", u"yes", u"Wood", u"(x)"};
    std::vector<std::u16string> copies = words; // the same texts at other addresses
    std::vector<Value> values;
    uint64_t state = 7;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t r = state >> 33;
        switch (r % 6) {
        case 0:
            values.push_back(typed(Value::Real, double(r % 300) / 8));
            break;
        case 1:
            values.push_back(typed(Value::Integer, double(r % 40)));
            break;
        case 2:
            values.push_back(typed(Value::Text, 0, words[r / 6 % words.size()].c_str()));
            break;
        case 3:
            values.push_back(typed(Value::Text, 0, copies[r / 6 % copies.size()].c_str()));
            break;
        case 4:
            values.push_back(typed(Value::Boolean, double(r / 6 % 2)));
            break;
        default:
            values.push_back(typed(r / 6 % 2 ? Value::None : Value::Real, r / 6 % 3 ? 1e7 + double(r) : NAN));
            break;
        }
    }
    // Integers that saturate at the ends of 64 bits, gathered after reals that stand as close as a double
    // can tell.
    for (double big : {1e19, 9223372036854775808.0, 9223372036854774784.0, -1e19, -9223372036854775808.0})
        for (int32_t kind : {Value::Real, Value::Integer})
            values.push_back(typed(kind, big));
    objects::Values inserted, gathered;
    objects::DistinctValues distinct(gathered, u"");
    for (const Value& v : values) {
        inserted.values.insert(v);
        distinct.add(v.kind, v.number, v.text());
    }
    distinct.finish();
    ASSERT_EQ(gathered.values.size(), inserted.values.size());
    for (auto a = inserted.values.begin(), b = gathered.values.begin(); a != inserted.values.end();
         ++a, ++b) {
        EXPECT_EQ(a->text(), b->text());
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_TRUE(a->number == b->number || (std::isnan(a->number) && std::isnan(b->number)));
    }
}

TEST(ValueTest, CatalogueKeysMeetAnySetWhenOneSetNameIsEmpty) {
    objects::PropertyCatalogue catalogue;
    catalogue[{u"A", u"W"}].setName = u"A";
    catalogue[{u"B", u"W"}].setName = u"B";
    catalogue[{u"A", u"V"}].setName = u"A";
    EXPECT_EQ(catalogue.size(), 3u);
    EXPECT_EQ(std::u16string_view(catalogue.begin()->first.propertyName), u"V");
    auto met = catalogue.meet({nullptr, u"W"});
    ASSERT_NE(met, catalogue.end());
    EXPECT_EQ(std::u16string_view(met->second.setName), u"A");
    EXPECT_EQ(std::u16string_view(catalogue.meet({u"B", u"W"})->second.setName), u"B");
    EXPECT_EQ(catalogue.meet({u"C", u"W"}), catalogue.end());
    EXPECT_EQ(catalogue.meet({u"A", u"X"}), catalogue.end());

    // An entry without a set name is met by every set name of that property.
    objects::PropertyCatalogue loose;
    loose[{nullptr, u"W"}].unit = "m";
    ASSERT_NE(loose.meet({u"Q", u"W"}), loose.end());
    EXPECT_EQ(std::string(loose.meet({u"Q", u"W"})->second.unit), "m");
}

} // namespace

namespace {

// A colour word without colour becomes the sheet's no-colour COLORREF, any other its low 24 bits.
TEST(NoColorTest, ColourWordsReachTheSheetAsColorRefs) {
    static_assert(color::colorRefOf(color::NoColor::inWord) == color::NoColor::inColorRef);
    EXPECT_EQ(color::colorRefOf(0xFF0080FFu), 0x0080FFu);
    EXPECT_EQ(color::colorRefOf(0xFF000000u), 0u); // black is a colour
    EXPECT_FALSE(color::isColor(color::NoColor::inWord));
}

} // namespace

// Numbers are ordered by the number their text shows, without forming the text unless two show the same
// number; the answer must still hold exactly one value per text, across magnitudes where the text rounds,
// cuts digits or takes an exponent, for reals and integers of the same numbers.
TEST(ValueTest, DistinctNumbersAreOneValuePerText) {
    std::vector<Value> values;
    uint64_t state = 11;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double unit = double(state >> 11) / double(1ull << 53);
        double number = std::ldexp(unit, int(state % 90) - 30) * (state & 1 ? -1 : 1);
        if (i % 7 == 0)
            number = std::round(number * 1e6) / 1e6 + 4e-7; // rounds onto a neighbour's text
        values.push_back(typed(i % 3 == 0 ? Value::Integer : Value::Real, number));
        values.push_back(typed(Value::Real, values.back().number));
    }
    objects::Values answer;
    objects::DistinctValues distinct(answer, u"");
    for (const Value& v : values)
        distinct.add(v.kind, v.number, nullptr);
    distinct.finish();

    std::set<std::u16string> texts;
    for (const Value& v : values)
        texts.insert(v.text());
    std::set<std::u16string> listed;
    for (const Value& v : answer.values)
        EXPECT_TRUE(listed.insert(v.text()).second) << "twice: " << UnicodeString(v.text()).toUtf8();
    EXPECT_EQ(listed, texts);

    // Numbers of other texts need no texts to be told apart: a large model's distinct measures are gathered
    // without pooling a text for each.
    size_t pooled = ZK::stringPool().size();
    objects::Values measures;
    objects::DistinctValues gathered(measures, u"");
    for (int i = 0; i < 5000; ++i)
        gathered.add(i % 2 ? Value::Real : Value::Integer, 7777777.0 + i * 1.125, nullptr);
    gathered.finish();
    EXPECT_EQ(measures.values.size(), 5000u);
    EXPECT_EQ(ZK::stringPool().size(), pooled);
}
