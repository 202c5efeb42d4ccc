// The gradient editor: a modal dialog that edits a copy of a report column's colour gradient (stops,
// colours, presets, values from the model) and may colour the model with it on the way; only OK stores
// the copy back into the column.
#pragma once

namespace exporter {
class Column;
}
namespace objects {
struct Values;
}
namespace predicate {
class Selector;
}

// Edits the column's gradient over the column's distinct values and the report's object selection;
// true when the user closed the editor with OK and the column took the edited gradient, false (the
// column untouched) otherwise.
bool editGradient(exporter::Column& column, objects::Values& values, predicate::Selector& selector);
