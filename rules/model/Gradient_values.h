// Stops of a gradient from the distinct values that its column's source takes in the model: the first
// and last value of numbers, or one stop text per value.
#pragma once

#include "objects/values/Value.h"
#include "rules/model/Gradient.h"

namespace predicate {

// An empty gradient's kind and stops from the values: Continuous over numbers, else a List of their
// texts; a layer-thickness column always starts as a List.
void updateFromModel(Gradient& gradient, int32_t columnKind, const objects::Values& values);
// The first stop's value from the smallest number, the last one's from the largest, the inner stops
// spaced evenly between them; colours and texts stay.
void valuesFromNumbers(Gradient& gradient, const objects::Values& values);
// Stop i takes the text of value i; colours stay with their positions.
void valuesFromTexts(Gradient& gradient, const objects::Values& values);
// The value of a stop added before the first stop (atStart) or after the last of a gradient that has
// stops: that end's value, or the model's smallest (largest) number when it lies beyond it or the end
// has none, so that the new end still bounds the stops; no number when neither is known.
double endStopValue(const Gradient& gradient, bool atStart, const objects::Values& values);

} // namespace predicate
