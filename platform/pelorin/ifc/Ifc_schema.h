// The entity hierarchies of the IFC schemas the host reads (IFC2X3, IFC4, IFC4X3), each with its own
// supertypes: which entities are products (objects of the model), which other object definitions there are
// (types, processes, groups ...), their names as the schema spells them, and which is a subtype of which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin::ifc {

enum class Schema : uint8_t { Ifc2x3, Ifc4, Ifc4x3 };

// The name the host gives a schema in messages: "IFC2X3", "IFC4", "IFC4X3".
std::string_view schemaName(Schema schema);

// How a file's FILE_SCHEMA name is read.
struct SchemaMatch {
    bool known = false;
    Schema schema = Schema::Ifc4;
    std::string warning; // not empty when a near schema stands in for the named one
};
// By the whole name, in any letter case: "IFC2X3", "IFC4", "IFC4X3" and "IFC4X3_ADD2" are read; the last
// release candidate of IFC4 ("IFC4RC4") is read as IFC4 with a warning; anything else is unknown.
SchemaMatch matchSchema(std::string_view name);

struct EntityType {
    std::string_view name;    // as the schema spells it, e.g. "IfcWallStandardCase"
    const EntityType* parent; // null for IfcRoot
    Schema schema;
};

// Looks an entity up by its name in any letter case; null when the schema does not know it as an object
// definition.
const EntityType* entityType(Schema schema, std::string_view name);
const EntityType* entityType(Schema schema, std::u16string_view name);

// True when type is ancestor or one of its subtypes.
bool isA(const EntityType* type, const EntityType* ancestor);

bool isProduct(const EntityType* type);
// Any object definition: a product, a project, a type, a process, a group ... (every entity of the table).
bool isObjectDefinition(const EntityType* type);

} // namespace pelorin::ifc
