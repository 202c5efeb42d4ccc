// The shape reader by construct: bodies read from small STEP texts, checked by their volume (positive when
// every triangle faces out), their bounds, their cuts and where mapped items place their maps.
#include "platform/pelorin/ifc/Shape_reader.h"
#include "tests/support/Generated_ifc.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pelorin;
using namespace pelorin::shape;

namespace {

// A wall placed by #3 (at the origin, unless the text places it elsewhere), whose body is the item #10 and
// what the text adds. #1 is the origin, #2 the axes there, #4 the z direction, #5 a profile's position at
// its origin.
const std::string Frame = "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
                          "#4=IFCDIRECTION((0.,0.,1.));\n"
                          "#6=IFCCARTESIANPOINT((0.,0.));\n"
                          "#5=IFCAXIS2PLACEMENT2D(#6,$);\n"
                          "#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
                          "#7=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#10));\n"
                          "#8=IFCPRODUCTDEFINITIONSHAPE($,$,(#7));\n"
                          "#9=IFCWALL('0a',$,$,$,$,#3,#8,$,$);\n";
// The wall in Frame refers to #3 and its representation to #10, and Frame defines neither. A
// placement text passed instead of this one must define #3, and the items must define #10 without
// reusing the numbers #1 to #9.
const std::string AtOrigin = "#3=IFCLOCALPLACEMENT($,#2);\n";

// What one read of the wall gives back. The mesh's own vertices already lie where the placement
// puts them, so a check on them must not apply placement a second time.
struct Body {
    // The two are separate because a body can fail to be drawn in two ways: a construct that is
    // not read leaves ended false, while running past the budget sets it.
    bool drawn = false, ended = false;
    std::string unread;
    Mesh mesh;
    Transform placement;
};

// A model of that text read on one reader, which keeps the maps' meshes that shared items point to.
class Model {
public:
    // A failed parse is recorded but does not stop the constructor, which cannot return a result.
    // The missing wall then shows up in body().
    Model(const std::string& items, const std::string& placement = AtOrigin, ShapeBudget budget = {}) {
        EXPECT_TRUE(file_.parse(testing_support::ifcText(Frame + placement + items)));
        // The optionals put off building the entity kinds and the reader until the parse has
        // filled file_, because both are built from it and the reader also takes the kinds.
        kinds_.emplace(file_);
        reader_.emplace(file_, *kinds_, budget, 1.0);
    }
    // Can be called repeatedly on one model: each call reads the same wall #9 on the same reader
    // into a fresh Body, so the two ways of treating mapped items can be compared on one text.
    Body body(MappedItems maps = MappedItems::Copied) {
        Body body;
        const step::Instance* wall = file_.find(9);
        // ADD_FAILURE with a plain return is used because the ASSERT macros return without a value
        // and do not compile in a function that returns a Body.
        if (!wall) {
            ADD_FAILURE() << "no wall";
            return body;
        }
        body.drawn = reader_->product(*wall, WithoutBody::Nothing, maps, body.mesh, body.placement);
        // Asked after product() has run, since these describe how the reader fared in that read.
        body.ended = reader_->ended();
        body.unread = reader_->unread();
        return body;
    }

private:
    // The order of these members matters: they are destroyed from last to first, so the reader
    // goes before the kinds and the file it was built from.
    step::File file_;
    std::optional<ifc::EntityKinds> kinds_;
    std::optional<BodyReader> reader_;
};

Body read(const std::string& items, const std::string& placement = AtOrigin, ShapeBudget budget = {}) {
    // The model, and with it the reader, is gone once this returns. That suits the default,
    // Copied, whose triangles are in the body itself. A test of Shared items has to keep its own
    // Model alive, because their meshes are kept by the reader.
    return Model(items, placement, budget).body();
}

// The volume the triangles enclose: positive when they face out.
double volume(const Mesh& mesh) {
    // Each triangle spans a tetrahedron with the origin, and a · (b × c) is six times its signed
    // volume. For the corner tetrahedron three faces pass through the origin and add 0, and the
    // slanted one adds 1, giving 1/6. The sum is a volume only for a closed mesh, and it takes in
    // neither cuts nor shared uses.
    double six = 0;
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        Vec3 a = mesh.vertices[mesh.indices[k]], b = mesh.vertices[mesh.indices[k + 1]],
             c = mesh.vertices[mesh.indices[k + 2]];
        six += dot(a, cross(b, c));
    }
    return six / 6;
}

// Takes every vertex, whether or not a triangle uses it, and does not follow shared uses.
Box3 bounds(const Mesh& mesh) {
    Box3 box;
    for (Vec3 p : mesh.vertices)
        box.add(p);
    return box;
}

void expectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// Six faces of two triangles each, so 12 triangles, the number the budget test turns on.
const std::string UnitBlock = "#10=IFCBLOCK(#2,1.,1.,1.);\n";

} // namespace

TEST(ShapeReader, ReadsEachSolidWithItsVolumeAndBounds) {
    // A regular polygon of n sides about a circle of radius 1 has (n / 2) sin(2 pi / n) of its area.
    const double Pi = 3.141592653589793;
    // About 3.1058 and 3.1326, both short of pi by far more than the 1e-9 tolerance. The expected
    // volumes therefore fix the number of sides too: a change in how finely circles are divided
    // fails here.
    const double circle24 = 12 * std::sin(2 * Pi / 24), circle48 = 24 * std::sin(2 * Pi / 48);
    // The volumes come from the dimensions in the text. The revolved square is 1 wide and centred
    // at x = 2.5, so it sweeps a ring from radius 2 to 3 with a height of 1: its volume is the
    // 48-sided unit area times 9 - 4, about 15.66.
    struct Case {
        const char* name;
        std::string items;
        double volume;
        Vec3 lo, hi;
    } cases[] = {
        {"extruded rectangle, centred on its position",
         "#11=IFCRECTANGLEPROFILEDEF(.AREA.,$,#5,2.,3.);\n#10=IFCEXTRUDEDAREASOLID(#11,#2,#4,4.);\n",
         24,
         {-1, -1.5, 0},
         {1, 1.5, 4}},
        {"extruded circle, drawn as 24 sides",
         "#11=IFCCIRCLEPROFILEDEF(.AREA.,$,#5,1.);\n#10=IFCEXTRUDEDAREASOLID(#11,#2,#4,2.);\n",
         2 * circle24,
         {-1, -1, 0},
         {1, 1, 2}},
        {"extrusion along a slanted direction keeps its volume",
         "#11=IFCRECTANGLEPROFILEDEF(.AREA.,$,#5,1.,1.);\n#12=IFCDIRECTION((1.,0.,1.));\n"
         "#10=IFCEXTRUDEDAREASOLID(#11,#2,#12,1.);\n",
         1,
         {-0.5, -0.5, 0},
         {0.5 + 1, 0.5, 1}},
        {"square revolved a whole turn about the profile's y axis, in 48 steps",
         "#12=IFCCARTESIANPOINT((2.5,0.));\n#13=IFCAXIS2PLACEMENT2D(#12,$);\n"
         "#11=IFCRECTANGLEPROFILEDEF(.AREA.,$,#13,1.,1.);\n#14=IFCDIRECTION((0.,1.,0.));\n"
         "#15=IFCAXIS1PLACEMENT(#1,#14);\n#10=IFCREVOLVEDAREASOLID(#11,#2,#15,6.283185307179586);\n",
         circle48 * (9 - 4),
         {-3, -0.5, -3},
         {3, 0.5, 3}},
        {"faceted brep of a unit cube",
         "#20=IFCCARTESIANPOINT((0.,0.,0.));#21=IFCCARTESIANPOINT((1.,0.,0.));"
         "#22=IFCCARTESIANPOINT((1.,1.,0.));#23=IFCCARTESIANPOINT((0.,1.,0.));"
         "#24=IFCCARTESIANPOINT((0.,0.,1.));#25=IFCCARTESIANPOINT((1.,0.,1.));"
         "#26=IFCCARTESIANPOINT((1.,1.,1.));#27=IFCCARTESIANPOINT((0.,1.,1.));\n"
         "#30=IFCPOLYLOOP((#20,#23,#22,#21));#31=IFCPOLYLOOP((#24,#25,#26,#27));"
         "#32=IFCPOLYLOOP((#20,#21,#25,#24));#33=IFCPOLYLOOP((#21,#22,#26,#25));"
         "#34=IFCPOLYLOOP((#22,#23,#27,#26));#35=IFCPOLYLOOP((#23,#20,#24,#27));\n"
         "#40=IFCFACEOUTERBOUND(#30,.T.);#41=IFCFACEOUTERBOUND(#31,.T.);#42=IFCFACEOUTERBOUND(#32,.T.);"
         "#43=IFCFACEOUTERBOUND(#33,.T.);#44=IFCFACEOUTERBOUND(#34,.T.);#45=IFCFACEOUTERBOUND(#35,.T.);\n"
         "#50=IFCFACE((#40));#51=IFCFACE((#41));#52=IFCFACE((#42));#53=IFCFACE((#43));#54=IFCFACE((#44));"
         "#55=IFCFACE((#45));\n#60=IFCCLOSEDSHELL((#50,#51,#52,#53,#54,#55));\n#10=IFCFACETEDBREP(#60);\n",
         1,
         {0, 0, 0},
         {1, 1, 1}},
        {"triangulated face set of a corner tetrahedron",
         "#11=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.),(0.,0.,1.)));\n"
         "#10=IFCTRIANGULATEDFACESET(#11,$,.T.,((1,3,2),(1,2,4),(1,4,3),(2,3,4)),$);\n",
         1.0 / 6,
         {0, 0, 0},
         {1, 1, 1}},
        {"block from its position's origin", "#10=IFCBLOCK(#2,1.,2.,3.);\n", 6, {0, 0, 0}, {1, 2, 3}},
        {"bounding box", "#10=IFCBOUNDINGBOX(#1,2.,1.,1.);\n", 2, {0, 0, 0}, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        Body body = read(c.items);
        ASSERT_TRUE(body.drawn) << c.name;
        // The sign matters as much as the size: the unit cube with its top face turned inwards
        // would give 1/3 instead of 1.
        EXPECT_NEAR(volume(body.mesh), c.volume, 1e-9) << c.name;
        // The volume of a closed mesh does not change when the mesh is moved, so the bounds are
        // what show that the solid stands in the right place.
        Box3 box = bounds(body.mesh);
        expectNear(box.lo, c.lo, c.name);
        expectNear(box.hi, c.hi, c.name);
    }
}

TEST(ShapeReader, PlacesTheBodyByItsPlacementChain) {
    // The wall's placement lies 10 along x within one that is turned a quarter about z and lifted by 3.
    Body body = read(UnitBlock, "#90=IFCCARTESIANPOINT((0.,0.,3.));#91=IFCDIRECTION((0.,1.,0.));"
                                "#92=IFCAXIS2PLACEMENT3D(#90,#4,#91);#93=IFCLOCALPLACEMENT($,#92);\n"
                                "#94=IFCCARTESIANPOINT((10.,0.,0.));#95=IFCAXIS2PLACEMENT3D(#94,$,$);\n"
                                "#3=IFCLOCALPLACEMENT(#93,#95);\n");
    ASSERT_TRUE(body.drawn);
    // The outer placement turns x into y and y into -x. The inner origin (10, 0, 0) becomes (0,
    // 10, 0) and is then lifted to (0, 10, 3). Adding the two origins without the turn would give
    // (10, 0, 3).
    expectNear(body.placement.o, {0, 10, 3}, "origin");
    Box3 box = bounds(body.mesh);
    // The block's x from 0 to 1 becomes y from 10 to 11, and its y from 0 to 1 becomes x from 0
    // down to -1, which is why the low corner has a negative x.
    expectNear(box.lo, {-1, 10, 3}, "lo");
    expectNear(box.hi, {0, 11, 4}, "hi");
}

TEST(ShapeReader, BooleansDrawTheFirstOperandAndKeepWhatADifferenceTakesAsCuts) {
    struct Case {
        const char* name;
        std::string second;
        const char* operation;
        // A difference leaves the first block's 12 triangles as they are, since what it removes is
        // kept as planes and not cut into the mesh. A union has the triangles of both blocks, 24,
        // and no cuts.
        size_t triangles;
        // One inner list for each volume taken away. A point is in the volume when nx x + ny y +
        // nz z + d is negative for all its planes: with {0, 0, -1, 0.5} a point at z = 1 gives
        // -0.5 and is removed, and the centre of the half-size block, (0.25, 0.25, 0.25), gives
        // -0.25 for all six.
        std::vector<std::vector<Plane>> cuts;
    } cases[] = {
        // The agreement flag false turns the plane's normal round: what lies above z = 0.5 is taken away.
        {"half space",
         "#12=IFCCARTESIANPOINT((0.,0.,0.5));#13=IFCAXIS2PLACEMENT3D(#12,$,$);#14=IFCPLANE(#13);\n"
         "#11=IFCHALFSPACESOLID(#14,.F.);\n",
         "DIFFERENCE",
         12,
         {{{0, 0, -1, 0.5}}}},
        {"half space the other way",
         "#12=IFCCARTESIANPOINT((0.,0.,0.5));#13=IFCAXIS2PLACEMENT3D(#12,$,$);"
         "#14=IFCPLANE(#13);\n#11=IFCHALFSPACESOLID(#14,.T.);\n",
         "DIFFERENCE",
         12,
         {{{0, 0, 1, -0.5}}}},
        {"solid block, cut out as its six planes",
         "#11=IFCBLOCK(#2,0.5,0.5,0.5);\n",
         "DIFFERENCE",
         12,
         {{{0, 0, -1, 0}, {0, 0, 1, -0.5}, {0, -1, 0, 0}, {0, 1, 0, -0.5}, {-1, 0, 0, 0}, {1, 0, 0, -0.5}}}},
        {"union draws both",
         "#12=IFCCARTESIANPOINT((5.,0.,0.));#13=IFCAXIS2PLACEMENT3D(#12,$,$);"
         "#11=IFCBLOCK(#13,1.,1.,1.);\n",
         "UNION",
         24,
         {}},
    };
    for (const Case& c : cases) {
        // Each row's text must define the second operand as #11. The result takes #10, the number
        // the wall's representation lists.
        Body body = read("#15=IFCBLOCK(#2,1.,1.,1.);\n" + c.second + "#10=IFCBOOLEANRESULT(." + c.operation +
                         ".,#15,#11);\n");
        ASSERT_TRUE(body.drawn) << c.name;
        EXPECT_EQ(body.mesh.indices.size() / 3, c.triangles) << c.name;
        ASSERT_EQ(body.mesh.cuts.size(), c.cuts.size()) << c.name;
        for (size_t v = 0; v < c.cuts.size(); ++v) {
            std::vector<Plane> planes = body.mesh.cuts[v];
            // With the counts equal and the expected planes all different, finding each of them
            // also rules out an extra plane. The check is fatal, as is the one on the number of
            // volumes, which guards the index into cuts.
            ASSERT_EQ(planes.size(), c.cuts[v].size()) << c.name;
            // Each expected plane is one of the volume's, in whatever order they were spread.
            for (const Plane& expected : c.cuts[v])
                EXPECT_TRUE(std::any_of(planes.begin(), planes.end(),
                                        [&](const Plane& p) {
                                            // Compared with signs, so a plane turned round does
                                            // not match although it lies in the same place: it
                                            // would take away the other side.
                                            return std::fabs(p.nx - expected.nx) < 1e-9 &&
                                                   std::fabs(p.ny - expected.ny) < 1e-9 &&
                                                   std::fabs(p.nz - expected.nz) < 1e-9 &&
                                                   std::fabs(p.d - expected.d) < 1e-9;
                                        }))
                    << c.name << ": " << expected.nx << " " << expected.ny << " " << expected.nz << " "
                    << expected.d;
        }
    }
}

TEST(ShapeReader, MappedItemsArePlacedByTheirTargetCopiedOrShared) {
    // The map holds a unit block; the item maps it 10 along x, scaled twice.
    const std::string items = "#20=IFCBLOCK(#2,1.,1.,1.);\n"
                              "#21=IFCSHAPEREPRESENTATION($,'Body','CSG',(#20));\n"
                              "#22=IFCREPRESENTATIONMAP(#2,#21);\n"
                              "#23=IFCCARTESIANPOINT((10.,0.,0.));\n"
                              "#24=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#23,2.,$);\n"
                              "#10=IFCMAPPEDITEM(#22,#24);\n";
    // Both reads use this one model, which must outlive the shared body because that body points
    // to a mesh the reader keeps.
    Model model(items);
    Body copied = model.body(MappedItems::Copied);
    ASSERT_TRUE(copied.drawn);
    EXPECT_TRUE(copied.mesh.uses.empty());
    // Scaling by 2 in all three directions multiplies the unit volume by 8, and the far corner
    // goes to 10 + 2 * 1 = 12 along x.
    EXPECT_NEAR(volume(copied.mesh), 8, 1e-9);
    expectNear(bounds(copied.mesh).lo, {10, 0, 0}, "copied lo");
    expectNear(bounds(copied.mesh).hi, {12, 2, 2}, "copied hi");

    Body shared = model.body(MappedItems::Shared);
    ASSERT_TRUE(shared.drawn);
    // A shared item adds no triangles to the body's own mesh, so code that looks only at indices
    // would take this body for an empty one. It has to go through uses as well.
    EXPECT_TRUE(shared.mesh.indices.empty());
    ASSERT_EQ(shared.mesh.uses.size(), 1u);
    const MeshUse& use = shared.mesh.uses[0];
    // Still 1 and not 8: the map's mesh stays in its own unscaled coordinates, and the move and
    // the scale are held in use.at.
    EXPECT_NEAR(volume(*use.mesh), 1, 1e-9);
    expectNear(use.at.apply({1, 1, 1}), {12, 2, 2}, "shared corner");
    expectNear(use.at.apply({0, 0, 0}), {10, 0, 0}, "shared origin");
}

TEST(ShapeReader, NamesWhatItDoesNotDrawAndEndsPastTheBudget) {
    Body unknown =
        read("#11=IFCCIRCLEPROFILEDEF(.AREA.,$,#5,1.);\n#10=IFCSURFACECURVESWEPTAREASOLID(#11,#2,$,"
             "$,$,$);\n");
    EXPECT_FALSE(unknown.drawn);
    EXPECT_EQ(unknown.unread, "IfcSurfaceCurveSweptAreaSolid");
    // A construct that is not read is no reason for the reader to end. Only the budget case below
    // sets this.
    EXPECT_FALSE(unknown.ended);

    ShapeBudget small;
    small.shapeTriangles = 11; // a block takes 12
    Body past = read(UnitBlock, AtOrigin, small);
    EXPECT_FALSE(past.drawn);
    EXPECT_TRUE(past.ended);
    EXPECT_EQ(past.unread, "");
    // The limit is inclusive: a body with exactly as many triangles as allowed is drawn, and one
    // more than allowed ends the read. Each read here builds a new reader, so the earlier end does
    // not carry over.
    small.shapeTriangles = 12;
    EXPECT_TRUE(read(UnitBlock, AtOrigin, small).drawn);
}
