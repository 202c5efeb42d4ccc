/*
 * Fills a gradient's stops from the values found in a model, using the first and last value as
 * bounds. updateFromModel chooses between a numeric scale and a list of texts, then hands over to
 * the matching filler. Both fillers add stops but remove none, so colours already set keep their
 * positions.
 */
#include "rules/model/Gradient_values.h"

#include <algorithm>
#include <cmath>

namespace predicate {

namespace {

// The column kind whose values are thicknesses but whose gradient starts as a list of them.
constexpr int32_t LayerThicknessColumn = 6;

bool isNumber(const objects::Value& value) {
    return value.kind == objects::Value::Real || value.kind == objects::Value::Integer;
}

void growTo(Gradient& gradient, size_t count) {
    if (gradient.points.size() < count)
        gradient.points.resize(count);
}

} // namespace

void updateFromModel(Gradient& gradient, int32_t columnKind, const objects::Values& values) {
    const objects::Value& first = values.values.empty() ? objects::Value::none() : *values.values.begin();
    const objects::Value& last = values.values.empty() ? objects::Value::none() : *values.values.rbegin();
    if (columnKind != LayerThicknessColumn && isNumber(first) && isNumber(last)) {
        gradient.kind = Gradient::Continuous;
        valuesFromNumbers(gradient, values);
    } else {
        gradient.kind = Gradient::List;
        valuesFromTexts(gradient, values);
    }
}

void valuesFromNumbers(Gradient& gradient, const objects::Values& values) {
    double lo = values.values.empty() ? 0 : values.values.begin()->number;
    double hi = values.values.empty() ? 0 : values.values.rbegin()->number;
    // One distinct number needs one stop. Otherwise growing to two comes first, so that back() is
    // not the same stop as front().
    if (lo == hi) {
        growTo(gradient, 1);
    } else {
        growTo(gradient, 2);
        gradient.points.back().value = hi;
    }
    // With 10 and 30 over five stops, the inner ones become 15, 20 and 25.
    gradient.points.front().value = lo;
    gradient.spreadValues(true);
}

void valuesFromTexts(Gradient& gradient, const objects::Values& values) {
    growTo(gradient, values.values.size());
    size_t i = 0;
    for (const objects::Value& value : values.values)
        gradient.points[i++].text = value.text();
    gradient.rebuildTextIndex();
}

double endStopValue(const Gradient& gradient, bool atStart, const objects::Values& values) {
    double end = gradient.points.empty() ? NoNumber
                 : atStart               ? gradient.points.front().value
                                         : gradient.points.back().value;
    if (!std::isfinite(end))
        end = NoNumber;
    const objects::Value* model = nullptr;
    if (!values.values.empty())
        model = atStart ? &*values.values.begin() : &*values.values.rbegin();
    if (!model || !isNumber(*model) || !std::isfinite(model->number))
        return end;
    // NoNumber is the largest double, so std::max below would keep it over the model's number.
    if (end == NoNumber)
        return model->number;
    // At the start, 10 against a model minimum of 4 gives 4; a minimum of 12 leaves 10.
    return atStart ? std::min(end, model->number) : std::max(end, model->number);
}

} // namespace predicate
