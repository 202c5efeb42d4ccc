// The part of the IFC entity hierarchy (IFC2X3 and IFC4) that the host needs: which entities are products
// (objects of the model), their names as the schema spells them, and which type is a subtype of which.
#pragma once

#include <string_view>

namespace pelorin::ifc {

struct EntityType {
    std::string_view name;    // as the schema spells it, e.g. "IfcWallStandardCase"
    const EntityType* parent; // null for IfcRoot
};

// Looks an entity up by its name in any letter case; null when the table does not know it.
const EntityType* entityType(std::string_view name);
const EntityType* entityType(std::u16string_view name);

// True when type is ancestor or one of its subtypes.
bool isA(const EntityType* type, const EntityType* ancestor);
// The same by names, in any letter case; false when either is unknown.
bool isA(std::u16string_view type, std::u16string_view ancestor);

bool isProduct(const EntityType* type);

} // namespace pelorin::ifc
