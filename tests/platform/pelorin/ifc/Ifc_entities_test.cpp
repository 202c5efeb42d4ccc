// The entity kinds: looked up by the upper-case names a STEP file writes, which the shapes parse ahead, and
// the kinds of one file's type ids.
#include "platform/pelorin/ifc/Ifc_entities.h"
#include "tests/support/Generated_ifc.h"

#include <gtest/gtest.h>

#include <string>

namespace pelorin::ifc {
namespace {

constexpr size_t kindCount = std::size(tables::kinds);

TEST(IfcEntities, EveryKindIsFoundByItsOwnUpperCaseName) {
    EXPECT_EQ(entityName(Entity::Unknown), "");
    for (size_t k = 1; k < kindCount; ++k) {
        std::string_view name = entityName(Entity(k));
        ASSERT_FALSE(name.empty()) << k;
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string_view::npos)
            << name;
        EXPECT_EQ(entityOf(name), Entity(k)) << name;
    }
    EXPECT_EQ(entityName(Entity(kindCount)), "");
    EXPECT_FALSE(readAhead(Entity(kindCount)));
}

TEST(IfcEntities, OnlyTheExactNameAFileWritesIsKnown) {
    struct Case {
        const char* name;
        Entity entity;
    };
    for (const Case& c : {
             Case{"IFCEXTRUDEDAREASOLID", Entity::IfcExtrudedAreaSolid},
             Case{"IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM",
                  Entity::IfcCartesianTransformationOperator3DnonUniform},
             Case{"IFC2DCOMPOSITECURVE", Entity::Ifc2DCompositeCurve}, // the first name
             Case{"IFCZSHAPEPROFILEDEF", Entity::IfcZShapeProfileDef}, // the last
             Case{"IFCSIUNIT", Entity::IfcSIUnit},
             Case{"IFCLENGTHMEASURE", Entity::IfcLengthMeasure}, // a typed parameter's name
             Case{"IfcExtrudedAreaSolid", Entity::Unknown},
             Case{"ifcextrudedareasolid", Entity::Unknown},
             Case{"IFCEXTRUDEDAREASOLI", Entity::Unknown},
             Case{"IFCEXTRUDEDAREASOLIDS", Entity::Unknown},
             Case{" IFCEXTRUDEDAREASOLID", Entity::Unknown},
             Case{"IFCAXIS2PLACEMENT", Entity::Unknown}, // a select, never an instance
             Case{"IFCWALL", Entity::Unknown},           // products are the trees' to know
             Case{"IFC", Entity::Unknown},
             Case{"ZZZ", Entity::Unknown},
             Case{"", Entity::Unknown},
         })
        EXPECT_EQ(entityOf(c.name), c.entity) << c.name;
}

// The shapes read a body through whole families of entities; one member not parsed ahead is parsed on
// demand, one at a time, where the bodies are read on several threads.
TEST(IfcEntities, TheShapesParseWholeFamiliesAhead) {
    for (const char* name :
         {"IFCCARTESIANPOINT", "IFCCARTESIANPOINTLIST2D", "IFCCARTESIANPOINTLIST3D",
          "IFCCARTESIANTRANSFORMATIONOPERATOR2D", "IFCCARTESIANTRANSFORMATIONOPERATOR2DNONUNIFORM",
          "IFCCARTESIANTRANSFORMATIONOPERATOR3D", "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM",
          "IFCAXIS2PLACEMENT2D", "IFCAXIS2PLACEMENT3D", "IFCAXIS2PLACEMENTLINEAR", "IFCLOCALPLACEMENT",
          // every concrete profile definition of IFC2X3, IFC4 and IFC4X3
          "IFCARBITRARYCLOSEDPROFILEDEF", "IFCARBITRARYPROFILEDEFWITHVOIDS", "IFCARBITRARYOPENPROFILEDEF",
          "IFCCENTERLINEPROFILEDEF", "IFCCOMPOSITEPROFILEDEF", "IFCDERIVEDPROFILEDEF",
          "IFCMIRROREDPROFILEDEF", "IFCOPENCROSSPROFILEDEF", "IFCRECTANGLEPROFILEDEF",
          "IFCRECTANGLEHOLLOWPROFILEDEF", "IFCROUNDEDRECTANGLEPROFILEDEF", "IFCTRAPEZIUMPROFILEDEF",
          "IFCCIRCLEPROFILEDEF", "IFCCIRCLEHOLLOWPROFILEDEF", "IFCELLIPSEPROFILEDEF", "IFCISHAPEPROFILEDEF",
          "IFCASYMMETRICISHAPEPROFILEDEF", "IFCLSHAPEPROFILEDEF", "IFCTSHAPEPROFILEDEF",
          "IFCUSHAPEPROFILEDEF", "IFCCSHAPEPROFILEDEF", "IFCZSHAPEPROFILEDEF", "IFCCRANERAILASHAPEPROFILEDEF",
          "IFCCRANERAILFSHAPEPROFILEDEF", "IFCPROFILEDEF",
          // faces, their bounds, shells and face sets
          "IFCFACE", "IFCFACESURFACE", "IFCADVANCEDFACE", "IFCFACEBOUND", "IFCFACEOUTERBOUND", "IFCOPENSHELL",
          "IFCCLOSEDSHELL", "IFCCONNECTEDFACESET", "IFCSHELLBASEDSURFACEMODEL", "IFCFACEBASEDSURFACEMODEL",
          "IFCFACETEDBREP", "IFCADVANCEDBREPWITHVOIDS", "IFCTRIANGULATEDFACESET", "IFCPOLYGONALFACESET",
          "IFCINDEXEDPOLYGONALFACE", "IFCINDEXEDPOLYGONALFACEWITHVOIDS",
          // solids, what places them and what their angles are measured in
          "IFCEXTRUDEDAREASOLID", "IFCBOOLEANCLIPPINGRESULT", "IFCPOLYGONALBOUNDEDHALFSPACE", "IFCMAPPEDITEM",
          "IFCRELVOIDSELEMENT", "IFCRELAGGREGATES", "IFCCONVERSIONBASEDUNIT", "IFCMEASUREWITHUNIT"}) {
        EXPECT_TRUE(readAhead(entityOf(name))) << name;
    }
    // A member added to a family later is parsed ahead with the rest.
    for (size_t k = 1; k < kindCount; ++k) {
        std::string_view name = entityName(Entity(k));
        bool family = name.find("PROFILEDEF") != std::string_view::npos || name.starts_with("IFCCARTESIAN") ||
                      name.starts_with("IFCAXIS2PLACEMENT") || name.starts_with("IFCFACE") ||
                      name.starts_with("IFCINDEXED") || name.starts_with("IFCBOOLEAN") ||
                      name.ends_with("SHELL") || name.ends_with("SURFACEMODEL");
        if (family) {
            EXPECT_TRUE(readAhead(Entity(k))) << name;
        }
    }
    // What the model's reader alone reads is left to it.
    for (Entity kind : {Entity::Unknown, Entity::IfcPropertySet, Entity::IfcRelDefinesByProperties,
                        Entity::IfcSlab, Entity::IfcSIUnit, Entity::IfcLengthMeasure})
        EXPECT_FALSE(readAhead(kind)) << entityName(kind);
}

TEST(IfcEntities, AFilesTypeIdsMapToKindsOnce) {
    step::File file;
    ASSERT_TRUE(file.parse(testing_support::ifcText("#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
                                                    "#2=IFCWALL('0Wall',$,$,$,$,$,$,$,$);\n"
                                                    "#3=IFCCARTESIANPOINT((1.,0.,0.));\n"
                                                    "#4=IFCEXTRUDEDAREASOLID($,$,$,2.5);\n"
                                                    "#5=IfcDirection((1.,0.,0.));\n")));
    EntityKinds kinds(file);
    ASSERT_EQ(kinds.types(), file.typeNames().size());
    const Entity expected[] = {Entity::IfcCartesianPoint, Entity::Unknown, Entity::IfcCartesianPoint,
                               Entity::IfcExtrudedAreaSolid, Entity::Unknown};
    ASSERT_EQ(file.instances().size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        const step::Instance& instance = file.instances()[k];
        EXPECT_EQ(kinds.of(instance), expected[k]) << file.type(instance);
        EXPECT_EQ(kinds.ofType(instance.typeId), expected[k]) << file.type(instance);
        // Past the type ids a file can hold, the kind comes from the instance's name in the text.
        step::Instance unnumbered = instance;
        unnumbered.typeId = step::File::ManyTypes;
        EXPECT_EQ(kinds.of(unnumbered), expected[k]) << file.type(instance);
    }
    EXPECT_EQ(kinds.ofType(step::File::ManyTypes), Entity::Unknown);
}

} // namespace
} // namespace pelorin::ifc
