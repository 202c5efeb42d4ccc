// Stops of a gradient from a column's distinct values: the kind an empty gradient starts with, numbers
// to the first and last stop, texts to the stops in order.
#include "rules/model/Gradient_values.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using predicate::Gradient;
using predicate::Point;

constexpr uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000;
constexpr int32_t PropertyColumn = 0, LayerThicknessColumn = 6;

objects::Values reals(std::initializer_list<double> numbers) {
    objects::Values answer;
    for (double x : numbers) {
        objects::Value value;
        objects::Value::assign(value, objects::Value::Real, x, nullptr);
        answer.values.insert(value);
    }
    return answer;
}

objects::Values texts(std::initializer_list<const char16_t*> items) {
    objects::Values answer;
    for (const char16_t* text : items) {
        objects::Value value;
        objects::Value::assign(value, objects::Value::Text, 0, text);
        answer.values.insert(value);
    }
    return answer;
}

std::vector<std::u16string> textsOf(const Gradient& g) {
    std::vector<std::u16string> out;
    for (const Point& p : g.points)
        out.emplace_back(std::u16string_view(p.text));
    return out;
}

TEST(GradientValuesTest, AnEmptyGradientStartsByTheKindOfItsValues) {
    Gradient numbers;
    predicate::updateFromModel(numbers, PropertyColumn, reals({5, 9, 2}));
    EXPECT_EQ(numbers.kind, Gradient::Continuous);
    ASSERT_EQ(numbers.points.size(), 2u);
    EXPECT_EQ(numbers.points[0].value, 2);
    EXPECT_EQ(numbers.points[1].value, 9);
    EXPECT_EQ(numbers.points[0].colour, predicate::NoColor);
    EXPECT_EQ(numbers.points[1].colour, predicate::NoColor);

    // Thicknesses of a layer start as a list of their texts, numbers though they are.
    Gradient thicknesses;
    predicate::updateFromModel(thicknesses, LayerThicknessColumn, reals({0.2, 0.1}));
    EXPECT_EQ(thicknesses.kind, Gradient::List);
    EXPECT_EQ(textsOf(thicknesses), (std::vector<std::u16string>{u"0.1", u"0.2"}));
    EXPECT_EQ(thicknesses.colorOfValue(0.2), predicate::NoColor); // found, but without a colour yet
    EXPECT_EQ(thicknesses.textIndex.count(u"0.2"), 1u);

    // Texts, and no values at all, give a list.
    Gradient named;
    predicate::updateFromModel(named, PropertyColumn, texts({u"b", u"a"}));
    EXPECT_EQ(named.kind, Gradient::List);
    EXPECT_EQ(textsOf(named), (std::vector<std::u16string>{u"a", u"b"}));
    Gradient empty;
    predicate::updateFromModel(empty, PropertyColumn, objects::Values{});
    EXPECT_EQ(empty.kind, Gradient::List);
    EXPECT_TRUE(empty.points.empty());
}

TEST(GradientValuesTest, NumbersSetTheEndsAndSpreadTheInnerStops) {
    Gradient g;
    g.points = {Point(red, 0, u"r"), Point(green, 1), Point(blue, 50)};
    predicate::valuesFromNumbers(g, reals({10, 40, 20}));
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[0].value, 10);
    EXPECT_EQ(g.points[1].value, 25);
    EXPECT_EQ(g.points[2].value, 40);
    EXPECT_EQ(g.points[0].colour, red);
    EXPECT_EQ(g.points[2].colour, blue);
    EXPECT_EQ(g.points[0].text, u"r");

    // All values equal: the first stop takes it, the last keeps its value, the middle lies half-way.
    g.points = {Point(red, 0), Point(green, 1), Point(blue, 13)};
    predicate::valuesFromNumbers(g, reals({7}));
    EXPECT_EQ(g.points[0].value, 7);
    EXPECT_EQ(g.points[1].value, 10);
    EXPECT_EQ(g.points[2].value, 13);

    // One value on an empty gradient gives one stop; no values give one stop at 0.
    Gradient one;
    predicate::valuesFromNumbers(one, reals({3}));
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_EQ(one.points[0].value, 3);
    Gradient none;
    predicate::valuesFromNumbers(none, objects::Values{});
    ASSERT_EQ(none.points.size(), 1u);
    EXPECT_EQ(none.points[0].value, 0);
}

TEST(GradientValuesTest, TextsKeepTheColoursByPosition) {
    Gradient g;
    g.kind = Gradient::List;
    g.points = {Point(red, predicate::NoNumber, u"z"), Point(green, predicate::NoNumber, u"y"),
                Point(blue, predicate::NoNumber, u"x")};
    g.rebuildTextIndex();
    predicate::valuesFromTexts(g, texts({u"x", u"y", u"z", u"w"}));
    EXPECT_EQ(textsOf(g), (std::vector<std::u16string>{u"w", u"x", u"y", u"z"}));
    EXPECT_EQ(g.points[0].colour, red);
    EXPECT_EQ(g.points[1].colour, green);
    EXPECT_EQ(g.points[2].colour, blue);
    EXPECT_EQ(g.points[3].colour, predicate::NoColor);
    EXPECT_EQ(g.colorOfText(u"x"), green); // the index follows the new texts
    EXPECT_EQ(g.colorOfText(u"q"), predicate::NoColor);

    // Fewer values than stops: the stops beyond them stay as they are.
    predicate::valuesFromTexts(g, texts({u"a"}));
    EXPECT_EQ(textsOf(g), (std::vector<std::u16string>{u"a", u"x", u"y", u"z"}));
    EXPECT_EQ(g.colorOfText(u"a"), red);
}

} // namespace

namespace {

// A stop added before the first or after the last takes a value that keeps it the end: the model's
// smallest or largest number when it lies beyond that end (or the end has none), else the end's own.
TEST(GradientValuesTest, ANewEndStopTakesTheEndsOrTheModelsValue) {
    constexpr double none = predicate::NoNumber;
    const struct {
        std::initializer_list<double> stops;
        bool atStart;
        objects::Values model;
        double expected;
    } cases[] = {
        {{0, 5, 10}, true, objects::Values{}, 0},   {{0, 5, 10}, false, objects::Values{}, 10},
        {{0, 5, 10}, true, reals({-4, 3, 20}), -4}, {{0, 5, 10}, false, reals({-4, 3, 20}), 20},
        {{0, 5, 10}, true, reals({2, 8}), 0}, // the model inside the stops: the end stays the end
        {{none, 10}, true, reals({2, 8}), 2},       {{none, none}, false, objects::Values{}, none},
        {{none, none}, false, texts({u"a"}), none}, {{std::nan(""), 1}, true, objects::Values{}, none},
    };
    for (const auto& c : cases) {
        Gradient g;
        for (double value : c.stops)
            g.points.emplace_back(red, value);
        EXPECT_EQ(predicate::endStopValue(g, c.atStart, c.model), c.expected)
            << c.stops.begin()[0] << (c.atStart ? " start" : " end");
    }
}

} // namespace
