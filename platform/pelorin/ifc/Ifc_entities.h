// The entity kinds the host's IFC code tells apart (Ifc_entity_table.h, generated from
// scripts/ifc-schemas/), found by the upper-case name a STEP file writes: the shapes and the reader
// compare kinds, not names. A STEP file names its types by ids of its own; EntityKinds maps them once per
// file. The products are not kinds: the entity trees of Ifc_schema.h know them per schema.
#pragma once

#include "platform/pelorin/ifc/Ifc_entity_table.h"
#include "platform/pelorin/step/Step_reader.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace pelorin::ifc {

// The kind of an upper-case name as a STEP file writes it ("IFCEXTRUDEDAREASOLID"); Unknown for any other
// name, in another letter case too.
constexpr Entity entityOf(std::string_view upperName) {
    const tables::Kind* first = std::begin(tables::kinds) + 1;
    const tables::Kind* it =
        std::lower_bound(first, std::end(tables::kinds), upperName,
                         [](const tables::Kind& k, std::string_view n) { return k.name < n; });
    return it != std::end(tables::kinds) && it->name == upperName ? Entity(it - std::begin(tables::kinds))
                                                                  : Entity::Unknown;
}

// The upper-case name; empty for Unknown.
constexpr std::string_view entityName(Entity entity) {
    return size_t(entity) < std::size(tables::kinds) ? tables::kinds[size_t(entity)].name
                                                     : std::string_view();
}

// Whether the shapes parse instances of the kind ahead, on several threads, before the bodies are read.
constexpr bool readAhead(Entity entity) {
    return size_t(entity) < std::size(tables::kinds) && tables::kinds[size_t(entity)].readAhead;
}

// The kind of each of one file's type ids, looked up once per file: kinds.of(instance) is an index.
class EntityKinds {
public:
    explicit EntityKinds(const step::File& file);

    Entity of(const step::Instance& instance) const {
        // A file of more names than a type id holds names the rest by their text alone.
        return instance.typeId < byType_.size() ? byType_[instance.typeId] : entityOf(file_->type(instance));
    }
    // By a type id of the file (a place in File::typeNames()); Unknown for ManyTypes.
    Entity ofType(size_t typeId) const { return typeId < byType_.size() ? byType_[typeId] : Entity::Unknown; }
    size_t types() const { return byType_.size(); }

private:
    const step::File* file_;
    std::vector<Entity> byType_;
};

} // namespace pelorin::ifc
