// Pelorin's measurement of the selected objects, taken from their quantities: the kind of the run and one
// entry per measured object, as the measurement functions answer them.
#pragma once

#include "platform/pelorin/Host.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

// Measure kinds by name ("volume" 0, "area" 1, "length" 2, "count" 7) or by their number.
PELORIN_EXPORT std::optional<uint32_t> measureKindNamed(std::string_view name);

// Replaces the measurement with one of the selected objects and fires the measurement event; answers the
// number of selected objects that have no quantity of the kind, and so were not measured.
PELORIN_EXPORT size_t measureSelection(Host& host, uint32_t kind);
// Replaces the measurement with the given entries, as Pelorin would hold them after a measurement in
// its views, and fires the measurement event.
PELORIN_EXPORT void setMeasurement(Host& host, uint32_t kind, std::vector<MeasureEntry> entries);
// "volume", "area", "length" or "count" for the kinds of those quantities, else "kind N".
PELORIN_EXPORT std::string measureKindName(uint32_t kind);
// The measurement held now, as the script prints it: its kind, the number of objects measured and the
// total of its values.
PELORIN_EXPORT std::string measurementSummary(const Host& host);
// One entry as a script writes it: ID=VALUE, or ID=VALUE:SECOND for an entry with a second object;
// nothing for any other text.
PELORIN_EXPORT std::optional<MeasureEntry> measureEntryNamed(std::string_view text);

} // namespace pelorin
