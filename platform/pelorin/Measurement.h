// Pelorin's measurement of the selected objects, taken from their quantities: the kind of the run and one
// entry per measured object, as the measurement functions answer them.
#pragma once

#include "platform/pelorin/Host.h"

#include <optional>
#include <string_view>

namespace pelorin {

// Measure kinds by name ("volume" 0, "area" 1, "length" 2, "count" 7) or by their number.
PELORIN_EXPORT std::optional<uint32_t> measureKindNamed(std::string_view name);

// Replaces the measurement with one of the selected objects and fires the measurement event.
PELORIN_EXPORT void measureSelection(Host& host, uint32_t kind);

} // namespace pelorin
