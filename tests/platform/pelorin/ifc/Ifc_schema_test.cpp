// The schema tables read alone: which FILE_SCHEMA names are read, the entity trees of each schema, and the
// generated attribute places.
#include "platform/pelorin/ifc/Ifc_attributes.h"
#include "platform/pelorin/ifc/Ifc_schema.h"

#include <gtest/gtest.h>

namespace pelorin::ifc {
namespace {

// Each row goes through matchSchema on its own, and what the row expects covers three results:
// whether the name is known, which schema it selects and whether a warning comes with it. Case is
// ignored, but the name must match from end to end: "IFC4X" begins a known name and "IFC2X3 " only
// adds a blank, and both are unknown.
TEST(IfcSchema, FileSchemaNamesAreReadByWholeNameInAnyCase) {
    struct Case {
        const char* name;
        bool known;
        // Compared only in rows where known is true. The rows for unknown names carry Schema::Ifc4
        // as filler, because the aggregate needs a value there, so it must not be read as an
        // expected fallback.
        Schema schema;
        bool warned;
    };
    // Each element is spelled Case{...} because a range-for over a bare braced list has to deduce
    // one element type from it. "IFC4RC4" is the one row that is both known and warned: it is read
    // as Ifc4, but the match says so with a warning.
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
        // Checked for unknown names too: matchSchema leaves the warning empty for them, so a
        // caller has to look at known to notice a name that was not matched.
        EXPECT_EQ(!match.warning.empty(), c.warned) << c.name;
    }
}

// The lookups return pointers into one schema's entity tree, and null stands for an absent entity.
// The relations are then asked of those pointers, so both sides of isA here come from the same
// schema.
TEST(IfcSchema, EachSchemaKnowsItsOwnEntitiesAndTheirSupertypes) {
    // The upper-case spelling is the one STEP files use for entity names. The entity found carries
    // the mixed-case name, which is checked below.
    const EntityType* wall = entityType(Schema::Ifc2x3, "IFCWALLSTANDARDCASE");
    // A fatal check, since wall->name is dereferenced next.
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name, "IfcWallStandardCase");
    EXPECT_TRUE(isProduct(wall));
    // The first argument is the entity and the second the supertype asked for. The line after it
    // swaps the two, so a test that merely found the entities related, in either direction, would
    // fail there.
    EXPECT_TRUE(isA(wall, entityType(Schema::Ifc2x3, "IfcWall")));
    EXPECT_FALSE(isA(entityType(Schema::Ifc2x3, "IfcWall"), wall));
    // Introduced by a later schema.
    EXPECT_EQ(entityType(Schema::Ifc2x3, "IfcAlignment"), nullptr);
    // The u prefix makes this a UTF-16 literal, so the lookup is also exercised with that
    // character type, beside the narrow names used elsewhere in the test.
    EXPECT_NE(entityType(Schema::Ifc4x3, u"IfcAlignment"), nullptr);
    // Object definitions that are not products, and entities that are not object definitions at all.
    const EntityType* type = entityType(Schema::Ifc4, "IfcWallType");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(isObjectDefinition(type));
    EXPECT_FALSE(isProduct(type));
    // IfcCartesianPoint does belong to IFC4, so a null result does not prove that the schema lacks
    // an entity: it may also be one that the tree leaves out because it is not an object
    // definition.
    EXPECT_EQ(entityType(Schema::Ifc4, "IfcCartesianPoint"), nullptr);
}

// The places are counted from hand-typed lists of the attributes before each: a supertype's attribute left
// out or one too many moves every place below it. Each expected place is counted from the schemas' own
// definitions, over entities deep under several supertypes; the _IFC4X3 lines are where IFC4X3 reorders.
TEST(IfcSchema, AttributePlacesAreTheSchemasOwn) {
    namespace at = attributes;
    struct Case {
        const char* attribute;
        // The generated constant under test. Places count from 0 and include the inherited
        // attributes, supertypes first: IfcPropertySet.HasProperties is 4 because the four
        // attributes of IfcRoot take 0 to 3.
        uint32_t place;
        // The place counted by hand from the schema definitions, not a set of schemas. It must
        // stay a literal: taken from the generated constants, it would agree with any mistake in
        // them.
        uint32_t schemas;
    };
    // Derived attributes keep their place although a file writes them as an asterisk:
    // IfcOrientedEdge.Orientation is 3, after the two derived vertices and EdgeElement.
    // IfcRectangleProfileDef.YDim is 4, after ProfileType, ProfileName, Position and XDim. In
    // IfcTriangulatedFaceSet, Closed goes from 2 to 1 in IFC4X3 and Normals comes to stand at 2,
    // while CoordIndex is 3 in both, so that row alone could not tell the two layouts apart.
    for (const Case& c : {
             Case{"IfcSlab.PredefinedType", at::IfcSlab::PredefinedType, 8},
             Case{"IfcProject.UnitsInContext", at::IfcProject::UnitsInContext, 8},
             Case{"IfcRelAggregates.RelatedObjects", at::IfcRelAggregates::RelatedObjects, 5},
             Case{"IfcRelContainedInSpatialStructure.RelatingStructure",
                  at::IfcRelContainedInSpatialStructure::RelatingStructure, 5},
             Case{"IfcRelDefinesByProperties.RelatingPropertyDefinition",
                  at::IfcRelDefinesByProperties::RelatingPropertyDefinition, 5},
             Case{"IfcRelVoidsElement.RelatedOpeningElement", at::IfcRelVoidsElement::RelatedOpeningElement,
                  5},
             Case{"IfcElementQuantity.Quantities", at::IfcElementQuantity::Quantities, 5},
             Case{"IfcPropertySet.HasProperties", at::IfcPropertySet::HasProperties, 4},
             Case{"IfcPropertySingleValue.NominalValue", at::IfcPropertySingleValue::NominalValue, 2},
             Case{"IfcPropertyBoundedValue.Unit", at::IfcPropertyBoundedValue::Unit, 4},
             Case{"IfcQuantityVolume.VolumeValue", at::IfcQuantityVolume::VolumeValue, 3},
             Case{"IfcSIUnit.Name", at::IfcSIUnit::Name, 3},
             Case{"IfcConversionBasedUnit.ConversionFactor", at::IfcConversionBasedUnit::ConversionFactor, 3},
             Case{"IfcClassificationReference.ReferencedSource",
                  at::IfcClassificationReference::ReferencedSource, 3},
             Case{"IfcMappedItem.MappingTarget", at::IfcMappedItem::MappingTarget, 1},
             Case{"IfcRepresentation.Items", at::IfcRepresentation::Items, 3},
             Case{"IfcAxis2Placement3D.RefDirection", at::IfcAxis2Placement3D::RefDirection, 2},
             Case{"IfcCartesianTransformationOperator3DnonUniform.Scale3",
                  at::IfcCartesianTransformationOperator3DnonUniform::Scale3, 6},
             Case{"IfcTrimmedCurve.MasterRepresentation", at::IfcTrimmedCurve::MasterRepresentation, 4},
             Case{"IfcCompositeCurveSegment.ParentCurve", at::IfcCompositeCurveSegment::ParentCurve, 2},
             Case{"IfcEllipse.SemiAxis2", at::IfcEllipse::SemiAxis2, 2},
             Case{"IfcRectangleProfileDef.YDim", at::IfcRectangleProfileDef::YDim, 4},
             Case{"IfcRectangleHollowProfileDef.OuterFilletRadius",
                  at::IfcRectangleHollowProfileDef::OuterFilletRadius, 7},
             Case{"IfcCircleHollowProfileDef.WallThickness", at::IfcCircleHollowProfileDef::WallThickness, 4},
             Case{"IfcIShapeProfileDef.FlangeThickness", at::IfcIShapeProfileDef::FlangeThickness, 6},
             Case{"IfcAsymmetricIShapeProfileDef.TopFlangeThickness",
                  at::IfcAsymmetricIShapeProfileDef::TopFlangeThickness, 9},
             Case{"IfcCShapeProfileDef.Girth", at::IfcCShapeProfileDef::Girth, 6},
             Case{"IfcDerivedProfileDef.Operator", at::IfcDerivedProfileDef::Operator, 3},
             Case{"IfcArbitraryProfileDefWithVoids.InnerCurves",
                  at::IfcArbitraryProfileDefWithVoids::InnerCurves, 3},
             Case{"IfcExtrudedAreaSolid.Depth", at::IfcExtrudedAreaSolid::Depth, 3},
             Case{"IfcExtrudedAreaSolidTapered.EndSweptArea", at::IfcExtrudedAreaSolidTapered::EndSweptArea,
                  4},
             Case{"IfcRevolvedAreaSolid.Angle", at::IfcRevolvedAreaSolid::Angle, 3},
             Case{"IfcSweptDiskSolid.StartParam", at::IfcSweptDiskSolid::StartParam, 3},
             Case{"IfcBooleanResult.SecondOperand", at::IfcBooleanResult::SecondOperand, 2},
             Case{"IfcPolygonalBoundedHalfSpace.PolygonalBoundary",
                  at::IfcPolygonalBoundedHalfSpace::PolygonalBoundary, 3},
             Case{"IfcRightCircularCone.BottomRadius", at::IfcRightCircularCone::BottomRadius, 2},
             Case{"IfcFaceSurface.SameSense", at::IfcFaceSurface::SameSense, 2},
             Case{"IfcOrientedEdge.Orientation", at::IfcOrientedEdge::Orientation, 3},
             Case{"IfcEdgeCurve.EdgeGeometry", at::IfcEdgeCurve::EdgeGeometry, 2},
             Case{"IfcTriangulatedFaceSet.Closed", at::IfcTriangulatedFaceSet::Closed, 2},
             Case{"IfcTriangulatedFaceSet.CoordIndex", at::IfcTriangulatedFaceSet::CoordIndex, 3},
             Case{"IfcPolygonalFaceSet.Faces", at::IfcPolygonalFaceSet::Faces, 2},
             Case{"IfcIndexedPolygonalFaceWithVoids.InnerCoordIndices",
                  at::IfcIndexedPolygonalFaceWithVoids::InnerCoordIndices, 1},
             // IFC4X3 moves Closed up to the tessellated face set and places RelativePlacement after its
             // new supertype's PlacementRelTo.
             Case{"IFC4X3 IfcTriangulatedFaceSet.Closed", at::IfcTriangulatedFaceSet_IFC4X3::Closed, 1},
             Case{"IFC4X3 IfcTriangulatedFaceSet.Normals", at::IfcTriangulatedFaceSet_IFC4X3::Normals, 2},
             Case{"IFC4X3 IfcTriangulatedFaceSet.CoordIndex", at::IfcTriangulatedFaceSet_IFC4X3::CoordIndex,
                  3},
             Case{"IFC4X3 IfcPolygonalFaceSet.PnIndex", at::IfcPolygonalFaceSet_IFC4X3::PnIndex, 3},
             Case{"IFC4X3 IfcLocalPlacement.RelativePlacement",
                  at::IfcLocalPlacement_IFC4X3::RelativePlacement, 1},
         })
        EXPECT_EQ(c.place, c.schemas) << c.attribute;
}

} // namespace
} // namespace pelorin::ifc
