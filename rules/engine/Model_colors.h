// Colouring the model with a gradient being edited, before it is stored in its column.
#pragma once

namespace exporter {
class Column;
}
namespace predicate {
class Gradient;
class Selector;
} // namespace predicate

// Gives every object its default colour back, then colours the objects of the selector's scope (or,
// for a rule scope, those the rule accepts) by the column's source with the gradient, exactly as the
// column's own colouring does; Pelorin redraws once, at the end.
void updateModelColors(const exporter::Column& column, const predicate::Gradient& gradient,
                       const predicate::Selector& selector);
