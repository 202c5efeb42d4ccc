// Colour gradients: stops of value, text and colour that map a number, a text or a boolean of an
// object to a colour (continuous, discrete or by list), with their XML form.
#pragma once

#include "objects/values/Color.h"
#include "plugin/frame/Xml_stream.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

namespace predicate {

// 0xAABBGGRR: the low 24 bits are a COLORREF (objects/values/Color.h).
using ColorWord = uint32_t;
constexpr ColorWord NoColor = color::NoColor::inWord;
// The value of a stop or rule that has no number.
constexpr double NoNumber = std::numeric_limits<double>::max();

// Per channel a + (b - a) * t, truncated toward zero.
ColorWord mixColors(ColorWord a, ColorWord b, double t);

class Point : public xml::Interface {
public:
    Point() = default;
    Point(ColorWord colour, double value, UnicodeString text = {})
        : colour(colour), value(value), text(std::move(text)) {}

    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Point"; }
    bool differsFromDefault() const override;

    ColorWord colour = NoColor;
    double value = NoNumber;
    UnicodeString text;
};

class Gradient : public xml::Interface {
public:
    enum Kind : int32_t { Continuous = 0, Discreet = 1, List = 2 };

    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Gradient"; }
    bool differsFromDefault() const override { return !points.empty(); }
    // Whether it has stops with a colour at the first or the last: only then does it colour anything.
    bool hasColors() const {
        return !points.empty() &&
               (color::isColor(points.front().colour) || color::isColor(points.back().colour));
    }

    static UnicodeString kindName(int32_t kind);
    static int32_t kindFromName(const UnicodeString& name);

    ColorWord continuousColor(double x) const;
    ColorWord discreteColor(double x) const;
    // A number of a List gradient, looked up by its text as real values are written, with a point.
    ColorWord colorOfValue(double x) const;
    ColorWord colorOfText(std::u16string_view text) const;
    ColorWord colorOfBool(bool b) const;
    // By the kind: the colour of a number.
    ColorWord colorOfNumber(double x) const;

    void rebuildTextIndex();
    // Spaces the inner stops evenly between the first and the last value.
    void spreadValues(bool force);
    // Gives every stop the colour at its place along the other gradient's evenly spaced stops.
    void recolorFrom(const Gradient& other);
    static ColorWord colorAtPosition(const Gradient& other, double a, double b);

    int32_t kind = Continuous;
    std::vector<Point> points;
    std::map<UnicodeString, uint32_t, std::less<>> textIndex;

private:
    ColorWord colorBetweenPoints(double x, bool mix) const;
};

} // namespace predicate
