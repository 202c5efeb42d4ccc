#include "platform/pelorin/ifc/Ifc_entities.h"

namespace pelorin::ifc {

// The lookup halves the table: a hand edit of the generated header that breaks its order fails here.
static_assert(std::is_sorted(std::begin(tables::kinds), std::end(tables::kinds),
                             [](const tables::Kind& a, const tables::Kind& b) { return a.name < b.name; }));

EntityKinds::EntityKinds(const step::File& file) : file_(&file) {
    byType_.reserve(file.typeNames().size());
    for (std::string_view name : file.typeNames())
        byType_.push_back(entityOf(name));
}

} // namespace pelorin::ifc
