// The schema tables read alone: which FILE_SCHEMA names are read, and the entity trees of each schema.
#include "platform/pelorin/ifc/Ifc_schema.h"

#include <gtest/gtest.h>

namespace pelorin::ifc {
namespace {

TEST(IfcSchema, FileSchemaNamesAreReadByWholeNameInAnyCase) {
    struct Case {
        const char* name;
        bool known;
        Schema schema;
        bool warned;
    };
    for (const Case& c :
         {Case{"IFC2X3", true, Schema::Ifc2x3, false}, Case{"ifc4", true, Schema::Ifc4, false},
          Case{"IFC4X3_ADD2", true, Schema::Ifc4x3, false}, Case{"IFC4X3", true, Schema::Ifc4x3, false},
          Case{"IFC4RC4", true, Schema::Ifc4, true}, Case{"IFC4X", false, Schema::Ifc4, false},
          Case{"IFC2X3 ", false, Schema::Ifc4, false}, Case{"", false, Schema::Ifc4, false}}) {
        SchemaMatch match = matchSchema(c.name);
        EXPECT_EQ(match.known, c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(match.schema, c.schema) << c.name;
        }
        EXPECT_EQ(!match.warning.empty(), c.warned) << c.name;
    }
}

TEST(IfcSchema, EachSchemaKnowsItsOwnEntitiesAndTheirSupertypes) {
    const EntityType* wall = entityType(Schema::Ifc2x3, "IFCWALLSTANDARDCASE");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name, "IfcWallStandardCase");
    EXPECT_TRUE(isProduct(wall));
    EXPECT_TRUE(isA(wall, entityType(Schema::Ifc2x3, "IfcWall")));
    EXPECT_FALSE(isA(entityType(Schema::Ifc2x3, "IfcWall"), wall));
    // Introduced by a later schema.
    EXPECT_EQ(entityType(Schema::Ifc2x3, "IfcAlignment"), nullptr);
    EXPECT_NE(entityType(Schema::Ifc4x3, u"IfcAlignment"), nullptr);
    // Object definitions that are not products, and entities that are not object definitions at all.
    const EntityType* type = entityType(Schema::Ifc4, "IfcWallType");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(isObjectDefinition(type));
    EXPECT_FALSE(isProduct(type));
    EXPECT_EQ(entityType(Schema::Ifc4, "IfcCartesianPoint"), nullptr);
}

} // namespace
} // namespace pelorin::ifc
