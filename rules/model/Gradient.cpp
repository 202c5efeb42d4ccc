#include "rules/model/Gradient.h"

#include "objects/values/Value.h"

#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace predicate {

ColorWord mixColors(ColorWord a, ColorWord b, double t) {
    ColorWord result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        long double ca = (a >> shift) & 0xFF;
        long double cb = (b >> shift) & 0xFF;
        long double mixed = ca + (cb - ca) * t;
        // Out-of-range t (or NaN) must not reach an undefined conversion; the low 8 bits are kept.
        int64_t channel = std::isfinite(static_cast<double>(mixed)) && std::fabs(mixed) < 1e15L
                              ? static_cast<int64_t>(mixed)
                              : 0;
        result |= ColorWord(uint64_t(channel) & 0xFF) << shift;
    }
    return result;
}

bool Point::differsFromDefault() const {
    return colour != NoColor || value != NoNumber || !text.empty();
}

void Point::save(IXMLNode element) const {
    if (colour != NoColor)
        element.SetAttribute(u"Color", uint32_t(colour));
    if (value != NoNumber) {
        // "%.6lf" in the C locale, whatever the process locale.
        char buffer[400];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        element.SetAttribute(u"Value", UnicodeString::fromUtf8(std::string_view(buffer, end - buffer)));
    }
    if (!text.empty())
        element.SetAttribute(u"Text", text);
}

void Point::load(IXMLNode element) {
    if (element.HasAttribute(u"Color"))
        colour = element.AttributeAsUInt(u"Color");
    if (element.HasAttribute(u"Value")) {
        // Scanned like "%lf": leading blanks, the longest number prefix; nothing scanned gives 0.
        std::string narrow = element.GetAttribute(u"Value").toUtf8();
        size_t start = narrow.find_first_not_of(" \t\n\r\f\v");
        double scanned = 0;
        if (start != std::string::npos) {
            const char* first = narrow.data() + start;
            if (*first == '+')
                ++first;
            auto [end, ec] = std::from_chars(first, narrow.data() + narrow.size(), scanned);
            if (ec == std::errc::result_out_of_range)
                scanned = 0;
            else if (ec != std::errc())
                scanned = 0;
        }
        value = scanned;
    }
    if (element.HasAttribute(u"Text"))
        text = element.GetAttribute(u"Text");
}

UnicodeString Gradient::kindName(int32_t kind) {
    switch (kind) {
    case Continuous:
        return u"Continuous";
    case Discreet:
        return u"Discreet";
    case List:
        return u"List";
    default:
        return {};
    }
}

int32_t Gradient::kindFromName(const UnicodeString& name) {
    if (name == u"Discreet")
        return Discreet;
    if (name == u"List")
        return List;
    return Continuous;
}

ColorWord Gradient::continuousColor(double x) const {
    return colorBetweenPoints(x, true);
}

ColorWord Gradient::discreteColor(double x) const {
    return colorBetweenPoints(x, false);
}

// Beyond the first and the last point their colours hold; between two points a continuous gradient
// mixes their colours and a discrete one takes the upper point's.
ColorWord Gradient::colorBetweenPoints(double x, bool mix) const {
    size_t n = points.size();
    if (n == 0)
        return NoColor;
    if (x <= points[0].value)
        return points[0].colour;
    if (x >= points[n - 1].value)
        return points[n - 1].colour;
    for (size_t i = 0; i + 1 < n; ++i)
        if (x < points[i + 1].value)
            return mix ? mixColors(points[i].colour, points[i + 1].colour,
                                   (x - points[i].value) / (points[i + 1].value - points[i].value))
                       : points[i + 1].colour;
    return NoColor;
}

ColorWord Gradient::colorOfValue(double x) const {
    // Typed as the model's real values are, so a stop taken from a value text finds that value.
    objects::Value value;
    objects::Value::assign(value, objects::Value::Real, x, nullptr);
    return colorOfText(value.text());
}

ColorWord Gradient::colorOfText(std::u16string_view text) const {
    auto it = textIndex.find(text);
    if (it == textIndex.end() || it->second >= points.size())
        return NoColor;
    return points[it->second].colour;
}

ColorWord Gradient::colorOfBool(bool b) const {
    return colorOfText(b ? u"yes" : u"no");
}

ColorWord Gradient::colorOfNumber(double x) const {
    switch (kind) {
    case Continuous:
        return continuousColor(x);
    case Discreet:
        return discreteColor(x);
    case List:
        return colorOfValue(x);
    default:
        return NoColor;
    }
}

void Gradient::rebuildTextIndex() {
    textIndex.clear();
    for (size_t i = 0; i < points.size(); ++i)
        textIndex[points[i].text] = uint32_t(i);
}

void Gradient::spreadValues(bool force) {
    if (points.empty())
        return;
    if (!force &&
        (kind != Continuous || (points.front().colour == NoColor && points.back().colour == NoColor)))
        return;
    size_t n = points.size();
    if (n < 3)
        return;
    double a = points.front().value;
    double b = points.back().value;
    // An end without a number (or one that is no number at all) bounds nothing: spreading from it would
    // give the inner stops values near the largest double.
    if (a == NoNumber || b == NoNumber || !std::isfinite(a) || !std::isfinite(b))
        return;
    double step = (b - a) / double(n - 1);
    bool far = !std::isfinite(b - a); // ends near the largest doubles of both signs: weigh them instead
    for (size_t i = 1; i + 1 < n; ++i) {
        double t = double(i) / double(n - 1);
        points[i].value = far ? a * (1 - t) + b * t : a + double(i) * step;
    }
}

ColorWord Gradient::colorAtPosition(const Gradient& other, double a, double b) {
    size_t m = other.points.size();
    if (b == 0 || m < 2)
        return NoColor;
    double p = double(m - 1) * a / b;
    for (size_t k = 0; k + 1 < m; ++k)
        if (double(k + 1) >= p)
            return mixColors(other.points[k].colour, other.points[k + 1].colour, p - double(k));
    return NoColor;
}

void Gradient::recolorFrom(const Gradient& other) {
    size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        points[i].colour = colorAtPosition(other, double(i), double(n - 1));
}

void Gradient::save(IXMLNode element) const {
    if (kind != Continuous)
        element.SetAttribute(u"Type", kindName(kind));
    for (const Point& point : points)
        xml::saveChild(point, element);
}

void Gradient::load(IXMLNode element) {
    if (element.HasAttribute(u"Type"))
        kind = kindFromName(element.GetAttribute(u"Type"));
    points.clear();
    textIndex.clear();
    // Walked from sibling to sibling: asking for the i-th child walks i of them.
    for (IXMLNode child = element.Child(0); child; child = child.NextSibling()) {
        Point point;
        point.load(child);
        points.push_back(std::move(point));
    }
    rebuildTextIndex();
}

} // namespace predicate
