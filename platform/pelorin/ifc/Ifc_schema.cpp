/*
 * Answers questions about IFC entities from one table per schema, each linking an entity to its
 * supertype by pointer. A name is looked up in upper case and gives a pointer into its table; the
 * subtype tests then follow parents from there, comparing addresses. An entity carries its schema,
 * so the product and object definition tests find the right table themselves.
 */
#include "platform/pelorin/ifc/Ifc_schema.h"

#include "platform/pelorin/ifc/Ifc_entities.h"
#include "platform/pelorin/ifc/Ifc_schema_tree_ifc2x3.h"
#include "platform/pelorin/ifc/Ifc_schema_tree_ifc4.h"
#include "platform/pelorin/ifc/Ifc_schema_tree_ifc4x3.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace pelorin::ifc {

namespace {

// A UTF-16 unit from 0x80 up becomes '?' instead of being cut to a char: U+0149 would otherwise
// turn into 0x49, 'I', and could match an entity.
template <typename C> std::string upper(std::basic_string_view<C> name) {
    std::string out(name.size(), ' ');
    for (size_t i = 0; i < name.size(); ++i) {
        C c = name[i];
        out[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c < 0x80 ? char(c) : '?';
    }
    return out;
}

class Table {
public:
    Table(Schema schema, std::span<const tables::Row> rows) : types_(rows.size()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // A parent is linked by its row index, and may come later in the rows: types_ has its
            // full size already, so the address holds before that element is filled.
            types_[i] = EntityType{rows[i].name,
                                   rows[i].parent < 0 ? nullptr : &types_[size_t(rows[i].parent)], schema};
            byUpperName_[upper(rows[i].name)] = &types_[i];
        }
        // Looked up only now, since find() needs the filled index.
        product_ = find(entityName(Entity::IfcProduct));
        objectDefinition_ = find(entityName(Entity::IfcObjectDefinition));
    }
    template <typename C> const EntityType* find(std::basic_string_view<C> name) const {
        auto it = byUpperName_.find(upper(name));
        return it == byUpperName_.end() ? nullptr : it->second;
    }
    const EntityType* product() const { return product_; }
    const EntityType* objectDefinition() const { return objectDefinition_; }

private:
    std::vector<EntityType> types_; // never resized: the parents point into it
    std::unordered_map<std::string, const EntityType*> byUpperName_;
    const EntityType* product_;
    const EntityType* objectDefinition_;
};

const Table& table(Schema schema) {
    // All three tables are built on the first call, whichever schema it asks for, and stay until
    // the program ends, so entity pointers can be kept.
    static const Table ifc2x3(Schema::Ifc2x3, tables::ifc2x3);
    static const Table ifc4(Schema::Ifc4, tables::ifc4);
    static const Table ifc4x3(Schema::Ifc4x3, tables::ifc4x3);
    switch (schema) {
    case Schema::Ifc2x3:
        return ifc2x3;
    case Schema::Ifc4x3:
        return ifc4x3;
    default:
        return ifc4;
    }
}

} // namespace

std::string_view schemaName(Schema schema) {
    switch (schema) {
    case Schema::Ifc2x3:
        return "IFC2X3";
    case Schema::Ifc4x3:
        return "IFC4X3";
    default:
        return "IFC4";
    }
}

// For an unknown name such as "IFC4X1" the schema stays at its default, Ifc4, so known has to be
// checked first.
SchemaMatch matchSchema(std::string_view name) {
    static const std::pair<std::string_view, Schema> exact[] = {{"IFC2X3", Schema::Ifc2x3},
                                                                {"IFC4", Schema::Ifc4},
                                                                {"IFC4X3", Schema::Ifc4x3},
                                                                {"IFC4X3_ADD2", Schema::Ifc4x3}};
    std::string wanted = upper(name);
    SchemaMatch match;
    for (auto& [known, schema] : exact)
        if (wanted == known) {
            match.known = true;
            match.schema = schema;
        }
    if (wanted == "IFC4RC4") {
        // The last candidate before IFC4's release: its products are IFC4's.
        match.known = true;
        match.schema = Schema::Ifc4;
        match.warning = "the schema " + std::string(name) + " is read as IFC4";
    }
    return match;
}

const EntityType* entityType(Schema schema, std::string_view name) {
    return table(schema).find(name);
}
const EntityType* entityType(Schema schema, std::u16string_view name) {
    return table(schema).find(name);
}

// Types of two schemas never match, even with equal names, as each table has its own elements. A
// null on either side gives false.
bool isA(const EntityType* type, const EntityType* ancestor) {
    if (!ancestor)
        return false;
    for (; type; type = type->parent)
        if (type == ancestor)
            return true;
    return false;
}

bool isProduct(const EntityType* type) {
    if (!type)
        return false;
    const EntityType* product = table(type->schema).product();
    // IfcProduct itself does not count, only what derives from it.
    return type != product && isA(type, product);
}

bool isObjectDefinition(const EntityType* type) {
    return type && isA(type, table(type->schema).objectDefinition());
}

} // namespace pelorin::ifc
