// The bodies of small generated models, one construct each, drawn as the file says: half spaces bounded or
// not, curved and sectioned profiles, solids taken away, breps of planar faces, wholes made of parts, roofs
// of slabs; and files that nest their shapes to explode them end past the budget with a warning.
#include "View_fixture.h"

#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/win/Win_processors.h"
#include "tests/support/Generated_ifc.h"

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

extern "C" void set_object_visible(int32_t, uint64_t, int32_t, bool);

using namespace pelorin_test;
using pelorin::host;
using testing_support::box;
using testing_support::product;
using testing_support::Start;

namespace {

const pelorin::ViewCamera Front{{0, 1, 0}, {0, 0, 1}, pelorin::Projection::Perspective};
const pelorin::ViewCamera Top{{0, 0, -1}, {0, 1, 0}, pelorin::Projection::Oblique};

// A closed face set at instance n (its points at n + 1) of the prisms over those polygons.
std::string prisms(int n, const std::vector<std::vector<std::array<double, 2>>>& polygons) {
    PrismMesh mesh = prismMesh(polygons);
    return "#" + std::to_string(n + 1) + "=IFCCARTESIANPOINTLIST3D(" + mesh.points + ",$);\n#" +
           std::to_string(n) + "=IFCTRIANGULATEDFACESET(#" + std::to_string(n + 1) + ",$,$," +
           mesh.triangles + ",$);\n";
}

// A closed polyline #39 through points in the xy plane, the points from #40 on: the boundary of a
// polygonal bounded half space.
std::string polyline(std::initializer_list<std::pair<int, int>> points) {
    std::string s, refs;
    int n = 40;
    for (auto [x, y] : points) {
        s += "#" + std::to_string(n) + "=IFCCARTESIANPOINT((" + std::to_string(x) + ".," + std::to_string(y) +
             ".));\n";
        refs += (refs.empty() ? "#" : ",#") + std::to_string(n++);
    }
    return s + "#39=IFCPOLYLINE((" + refs + ",#40));\n";
}

// The range of a shape's vertices in the model's coordinates.
struct Extent {
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
};

class Shapes : public ViewTest {
protected:
    bool drawnAt(const Picture& picture, pelorin::Vec3 p) { return at(picture, p) != background(); }
    const pelorin::ObjectShape& shape(uint64_t instance) {
        const pelorin::ObjectShape* s = host().model.geometry->find(id(instance));
        EXPECT_NE(s, nullptr) << instance;
        static const pelorin::ObjectShape none;
        return s ? *s : none;
    }
    // The range of the corners of the triangles a shape draws.
    Extent extent(uint64_t instance) {
        const pelorin::ObjectShape& s = shape(instance);
        Extent e;
        host().model.geometry->triangles(s, [&](const pelorin::ShapePart&, const pelorin::Point3f(&c)[3]) {
            for (const pelorin::Point3f& v : c) {
                double p[3] = {s.origin.x + v.x, s.origin.y + v.y, s.origin.z + v.z};
                for (int i = 0; i < 3; ++i)
                    e.lo[i] = std::min(e.lo[i], p[i]), e.hi[i] = std::max(e.hi[i], p[i]);
            }
        });
        return e;
    }
    // The area of a shape's triangles that lie in the plane z = at.
    double areaAt(uint64_t instance, double at) {
        const pelorin::ObjectShape& s = shape(instance);
        double area = 0;
        host().model.geometry->triangles(s, [&](const pelorin::ShapePart&, const pelorin::Point3f(&c)[3]) {
            const pelorin::Point3f &a = c[0], &b = c[1], &d = c[2];
            if (std::fabs(a.z + s.origin.z - at) > 1e-3 || std::fabs(b.z + s.origin.z - at) > 1e-3 ||
                std::fabs(d.z + s.origin.z - at) > 1e-3)
                return;
            area += std::fabs(double(b.x - a.x) * (d.y - a.y) - double(b.y - a.y) * (d.x - a.x)) / 2;
        });
        return area;
    }
};

// A wall 10000 long, 200 thick and 3000 high, from the origin along x; the clipping at #20 takes from it
// what the half space at #30 holds above 2000.
TEST_F(Shapes, EveryKindOfHalfSpaceTakesAwayWhatItBounds) {
    const std::string wall = box(10, 5000, 100, 10000, 200, 0, 3000) +
                             "#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#10,#30);\n"
                             "#21=IFCCARTESIANPOINT((0.,0.,2000.));\n#22=IFCAXIS2PLACEMENT3D(#21,#5,$);\n"
                             "#23=IFCPLANE(#22);\n";
    // The polygons of the bounded ones lie in the xy plane: a rectangle over the wall's west half, and a U
    // whose arms stand over x 0..2000 and 6000..8000 while its bottom passes in front of the wall.
    const std::string bounded = "#24=IFCAXIS2PLACEMENT3D(#2,#5,$);\n";
    struct Case {
        const char* name;
        std::string halfSpace;
        std::vector<double> cutAt, keptAt; // x along the wall, at a height of 2500
    } cases[] = {
        {"half space", "#30=IFCHALFSPACESOLID(#23,.F.);\n", {1000, 5000, 9000}, {}},
        {"boxed half space",
         "#30=IFCBOXEDHALFSPACE(#23,.F.,#31);\n#31=IFCBOUNDINGBOX(#2,100.,100.,100.);\n",
         {1000, 5000, 9000},
         {}},
        {"bounded by a rectangle",
         bounded + polyline({{-100, -1000}, {5000, -1000}, {5000, 1000}, {-100, 1000}}) +
             "#30=IFCPOLYGONALBOUNDEDHALFSPACE(#23,.F.,#24,#39);\n",
         {1000, 4000},
         {6000, 9000}},
        {"bounded by a U",
         bounded +
             polyline({{-100, -1000},
                       {8000, -1000},
                       {8000, 1000},
                       {6000, 1000},
                       {6000, -500},
                       {2000, -500},
                       {2000, 1000},
                       {-100, 1000}}) +
             "#30=IFCPOLYGONALBOUNDEDHALFSPACE(#23,.F.,#24,#39);\n",
         {1000, 7000},
         {4000, 9000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + wall + c.halfSpace + product(100, "IFCWALL", "#20"));
        Picture front = render(Front);
        for (double x : c.cutAt)
            EXPECT_FALSE(drawnAt(front, {x, 0, 2500})) << x;
        for (double x : c.keptAt)
            EXPECT_TRUE(drawnAt(front, {x, 0, 2500})) << x;
        for (double x : {500.0, 5500.0, 9500.0})
            EXPECT_TRUE(drawnAt(front, {x, 0, 1500})) << x; // below the plane nothing is cut
    }
}

// The view is fitted to what is drawn: a tall wall cut down to a fifth fills the picture's height, and
// neither an element without a body far away nor a whole of parts standing elsewhere moves it.
TEST_F(Shapes, TheViewFitsTheBodiesAfterTheirCuts) {
    loadText(Start + box(10, 500, 100, 1000, 200, 0, 10000) +
             "#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#10,#30);\n"
             "#21=IFCCARTESIANPOINT((0.,0.,2000.));\n#22=IFCAXIS2PLACEMENT3D(#21,#5,$);\n#23=IFCPLANE(#22);\n"
             "#30=IFCHALFSPACESOLID(#23,.F.);\n" +
             product(100, "IFCWALL", "#20") +
             "#50=IFCCARTESIANPOINT((90000.,0.,50000.));\n#51=IFCAXIS2PLACEMENT3D(#50,$,$);\n"
             "#52=IFCLOCALPLACEMENT($,#51);\n"
             "#53=IFCFURNISHINGELEMENT('0000000000000000000053',$,'F',$,$,#52,$,$);\n");
    Picture front = render(Front);
    double top = where(front, {500, 0, 2000})[1], bottom = where(front, {500, 0, 0})[1];
    EXPECT_GT(bottom - top, 0.8 * H);
    EXPECT_LT(bottom - top, 0.95 * H);
    EXPECT_TRUE(shape(53).point); // still an object with a place, drawn as a dot there: just not fitted
}

// A tall wall (x 0..1000, y 0..200) cut above 2000 by half spaces bounded by polygons that meet its faces:
// its own outline, and an L whose pieces meet along seams across the wall's top. The view fits what is
// left, as it does for a half space that is not bounded.
TEST_F(Shapes, TheViewFitsWallsClippedByBoundedHalfSpaces) {
    const std::string bounded =
        "#24=IFCAXIS2PLACEMENT3D(#2,#5,$);\n#30=IFCPOLYGONALBOUNDEDHALFSPACE(#23,.F.,#24,#39);\n";
    struct Case {
        const char* name;
        std::string halfSpace;
    } cases[] = {
        {"not bounded", "#30=IFCHALFSPACESOLID(#23,.F.);\n"},
        {"bounded by the wall's outline", bounded + polyline({{0, 0}, {1000, 0}, {1000, 200}, {0, 200}})},
        {"bounded by an L around it",
         bounded + polyline({{0, 0}, {1000, 0}, {1000, 200}, {500, 200}, {500, 1000}, {0, 1000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + box(10, 500, 100, 1000, 200, 0, 10000) +
                 "#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#10,#30);\n"
                 "#21=IFCCARTESIANPOINT((0.,0.,2000.));\n#22=IFCAXIS2PLACEMENT3D(#21,#5,$);\n#23=IFCPLANE(#"
                 "22);\n" +
                 c.halfSpace + product(100, "IFCWALL", "#20"));
        Picture front = render(Front);
        double top = where(front, {500, 0, 2000})[1], bottom = where(front, {500, 0, 0})[1];
        EXPECT_GT(bottom - top, 0.8 * H);
        EXPECT_LT(bottom - top, 0.95 * H);
    }
}

// Arched profiles: a square of 2000 whose top is a half circle of radius 1000 about (0, 1000), its arc
// trimmed by points or by parameters in the file's angle unit, run either way, in composite curves of
// both schemas.
TEST_F(Shapes, ProfilesOfTrimmedArcsAndLines) {
    const std::string points =
        "#40=IFCCARTESIANPOINT((-1000.,0.));\n#41=IFCCARTESIANPOINT((1000.,0.));\n"
        "#42=IFCCARTESIANPOINT((1000.,1000.));\n#43=IFCCARTESIANPOINT((-1000.,1000.));\n"
        "#44=IFCCARTESIANPOINT((0.,1000.));\n#45=IFCAXIS2PLACEMENT2D(#44,$);\n"
        "#46=IFCCIRCLE(#45,1000.);\n";
    const std::string sides = "#50=IFCPOLYLINE((#43,#40,#41,#42));\n";
    const std::string degrees = "#60=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                                "#61=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
                                "#62=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#61);\n"
                                "#63=IFCCONVERSIONBASEDUNIT(#60,.PLANEANGLEUNIT.,'DEGREE',#62);\n";
    auto composite = [](const std::string& entity, const std::string& arc, const char* arcSense) {
        return "#51=" + arc + "\n#52=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#50);\n" +
               "#53=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.," + arcSense + ",#51);\n#54=" + entity +
               "((#52,#53),.F.);\n";
    };
    // The lines as trimmed lines: from (1000, 1000) down the right side's parameters.
    struct Case {
        const char* name;
        std::string curve;
        std::string schema = "IFC4";
    } cases[] = {
        {"by points",
         composite("IFCCOMPOSITECURVE", "IFCTRIMMEDCURVE(#46,(#42),(#43),.T.,.CARTESIAN.);", ".T.")},
        {"by points, against the circle and reversed",
         composite("IFCCOMPOSITECURVE", "IFCTRIMMEDCURVE(#46,(#43),(#42),.F.,.CARTESIAN.);", ".F.")},
        {"by parameters in radians",
         composite("IFCCOMPOSITECURVE",
                   "IFCTRIMMEDCURVE(#46,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(3.14159265358979)),.T.,"
                   ".PARAMETER.);",
                   ".T.")},
        {"by parameters in degrees",
         degrees + composite("IFCCOMPOSITECURVE",
                             "IFCTRIMMEDCURVE(#46,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(180.)),.T.,"
                             ".PARAMETER.);",
                             ".T.")},
        {"in a 2D composite curve",
         composite("IFC2DCOMPOSITECURVE", "IFCTRIMMEDCURVE(#46,(#42),(#43),.T.,.CARTESIAN.);", ".T."),
         "IFC2X3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + points + sides + c.curve +
                     "#55=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#54);\n#56=IFCEXTRUDEDAREASOLID(#55,#3,#5,"
                     "100.);\n" +
                     product(100, "IFCBUILDINGELEMENTPROXY", "#56"),
                 c.schema);
        Extent e = extent(100);
        EXPECT_NEAR(e.lo[0], -1000, 1e-3);
        EXPECT_NEAR(e.hi[0], 1000, 1e-3);
        EXPECT_NEAR(e.lo[1], 0, 1e-3);
        EXPECT_NEAR(e.hi[1], 2000, 1e-3);
        // The half disc and the square, less what the chords of the arc's segments leave out.
        EXPECT_NEAR(areaAt(100, 100), 2000. * 1000 + std::numbers::pi * 1000 * 1000 / 2, 2e4);
        Picture top = render(Top);
        EXPECT_TRUE(drawnAt(top, {0, 1950, 100}));
        EXPECT_TRUE(drawnAt(top, {650, 1700, 100}));
        EXPECT_FALSE(drawnAt(top, {900, 1900, 100}));
    }
}

// A closed square's polyline, from (0, 0) round by (2000, 0), its parameter 0 at its first point and 4 back
// there, trimmed to one half of it; a polyline through a point beyond the trims closes the profile, so that
// a trimmed part run the wrong way round crosses it. Each way round the square, across its start, by points
// and by parameters, on an open polyline as well (which ends at (0, 2000), parameter 3).
TEST_F(Shapes, ProfilesOfTrimmedPolylines) {
    const std::string points =
        "#40=IFCCARTESIANPOINT((0.,0.));\n#41=IFCCARTESIANPOINT((2000.,0.));\n"
        "#42=IFCCARTESIANPOINT((2000.,2000.));\n#43=IFCCARTESIANPOINT((0.,2000.));\n"
        "#44=IFCCARTESIANPOINT((1000.,0.));\n#45=IFCCARTESIANPOINT((1000.,2000.));\n"
        "#46=IFCCARTESIANPOINT((500.,1000.));\n#47=IFCCARTESIANPOINT((1500.,1000.));\n";
    const std::string closed = "#50=IFCPOLYLINE((#40,#41,#42,#43,#40));\n";
    const std::string open = "#50=IFCPOLYLINE((#40,#41,#42,#43));\n";
    auto at = [](double u) {
        return "(IFCPARAMETERVALUE(" + std::to_string(u) + "))";
    };
    struct Case {
        const char* name;
        std::string basis, trims;
        bool right;          // the half kept: x from 1000 to 2000, else from 0 to 1000
        std::string closing; // from the trimmed part's end, through #46 or #47, to its start
    } cases[] = {
        {"by parameters", closed, at(0.5) + "," + at(2.5) + ",.T.,.PARAMETER.", true, "#45,#46,#44"},
        {"by parameters across the start", closed, at(2.5) + "," + at(0.5) + ",.T.,.PARAMETER.", false,
         "#44,#47,#45"},
        {"against the sense", closed, at(2.5) + "," + at(0.5) + ",.F.,.PARAMETER.", true, "#44,#46,#45"},
        {"against the sense across the start", closed, at(0.5) + "," + at(2.5) + ",.F.,.PARAMETER.", false,
         "#45,#47,#44"},
        {"by points", closed, "(#44),(#45),.T.,.CARTESIAN.", true, "#45,#46,#44"},
        {"open, by a point and a parameter, against the sense", open, "(#45)," + at(0.5) + ",.F.,.CARTESIAN.",
         true, "#44,#46,#45"},
        {"the parameter chosen over the point", closed,
         "(#43,IFCPARAMETERVALUE(0.5)),(#40,IFCPARAMETERVALUE(2.5)),.T.,.PARAMETER.", true, "#45,#46,#44"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + points + c.basis + "#51=IFCTRIMMEDCURVE(#50," + c.trims +
                 ");\n#52=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#51);\n#53=IFCPOLYLINE((" + c.closing +
                 "));\n#54=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#53);\n"
                 "#55=IFCCOMPOSITECURVE((#52,#54),.F.);\n#56=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#55);\n"
                 "#57=IFCEXTRUDEDAREASOLID(#56,#3,#5,100.);\n" +
                 product(100, "IFCBUILDINGELEMENTPROXY", "#57"));
        Extent e = extent(100);
        EXPECT_NEAR(e.lo[0], c.right ? 500 : 0, 1e-3);
        EXPECT_NEAR(e.hi[0], c.right ? 2000 : 1500, 1e-3);
        EXPECT_NEAR(e.lo[1], 0, 1e-3);
        EXPECT_NEAR(e.hi[1], 2000, 1e-3);
        // The half, and the triangle to the point beyond its cut.
        EXPECT_NEAR(areaAt(100, 100), 1000. * 2000 + 2000. * 500 / 2, 1e-3);
    }
    // A curve trimmed from itself gives no points: the product is not drawn.
    loadText(Start + "#51=IFCTRIMMEDCURVE(#51," + at(0.5) + "," + at(2.5) +
             ",.T.,.PARAMETER.);\n#56=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#51);\n"
             "#57=IFCEXTRUDEDAREASOLID(#56,#3,#5,100.);\n" +
             product(100, "IFCBUILDINGELEMENTPROXY", "#57"));
    EXPECT_EQ(host().model.geometry->find(id(100)), nullptr);
}

// Sections: the area of each profile's face (within the chords that draw its arcs), the box it stands in,
// and where the box's centre lies along x.
TEST_F(Shapes, SectionsOfEveryCommonShape) {
    const double corner = 4 - std::numbers::pi; // what rounding four corners takes, by the radius squared
    struct Case {
        std::string profile;
        double area, width, depth, tolerance = 1e-3, centre = 0;
    } cases[] = {
        {"IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,#7,200.,100.,20.)", 200 * 100 - corner * 400, 200, 100, 5},
        {"IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#7,200.,100.,10.,$,$)", 200 * 100 - 180 * 80, 200, 100},
        {"IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#7,200.,100.,10.,5.,15.)",
         200 * 100 - corner * 225 - (180 * 80 - corner * 25), 200, 100, 5},
        {"IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#7,100.,10.)", std::numbers::pi * (100 * 100 - 90 * 90), 200,
         200, 100},
        // The top side 100 long from 50 to 150, over a bottom one from -100 to 100.
        {"IFCTRAPEZIUMPROFILEDEF(.AREA.,$,#7,200.,100.,80.,150.)", (200 + 100) / 2 * 80, 250, 80, 1e-3, 25},
        {"IFCASYMMETRICISHAPEPROFILEDEF(.AREA.,$,#7,200.,300.,10.,20.,$,100.,15.,$,$,$,$,$)",
         200 * 20 + 100 * 15 + 10 * (300 - 35), 200, 300},
        {"IFCLSHAPEPROFILEDEF(.AREA.,$,#7,200.,100.,10.,$,$,$)", 200 * 10 + 90 * 10, 100, 200},
        {"IFCLSHAPEPROFILEDEF(.AREA.,$,#7,200.,$,10.,$,$,$)", 200 * 10 + 190 * 10, 200, 200},
        {"IFCTSHAPEPROFILEDEF(.AREA.,$,#7,200.,100.,10.,20.,$,$,$,$,$)", 100 * 20 + 10 * 180, 100, 200},
        {"IFCUSHAPEPROFILEDEF(.AREA.,$,#7,200.,80.,10.,15.,$,$,$)", 2 * 80 * 15 + 10 * 170, 80, 200},
        {"IFCCSHAPEPROFILEDEF(.AREA.,$,#7,200.,80.,5.,20.,$)", 200 * 5 + 2 * 75 * 5 + 2 * 15 * 5, 80, 200},
        {"IFCZSHAPEPROFILEDEF(.AREA.,$,#7,200.,80.,10.,15.,$,$)", 200 * 10 + 2 * 70 * 15, 150, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        loadText(Start + "#55=" + c.profile + ";\n#56=IFCEXTRUDEDAREASOLID(#55,#3,#5,1000.);\n" +
                 product(100, "IFCMEMBER", "#56"));
        EXPECT_NEAR(areaAt(100, 1000), c.area, c.tolerance);
        EXPECT_NEAR(areaAt(100, 0), c.area, c.tolerance);
        Extent e = extent(100);
        EXPECT_NEAR(e.hi[0] - e.lo[0], c.width, 1e-3);
        EXPECT_NEAR(e.hi[1] - e.lo[1], c.depth, 1e-3);
        EXPECT_NEAR(e.hi[0] + e.lo[0], 2 * c.centre, 1e-3); // the position at the box's centre
        EXPECT_NEAR(e.hi[1] + e.lo[1], 0, 1e-3);
    }
}

// A rectangle 200 by 100 extruded 1000 up, tapered to an end profile of its own: half its size, given
// alone or derived from it by a scale, or one that does not match it point for point (drawn untapered).
TEST_F(Shapes, TaperedExtrusionsEndInTheirEndProfile) {
    struct Case {
        const char* name;
        std::string end; // at #57
        double topArea, topWidth;
    } cases[] = {
        {"a rectangle of its own", "#57=IFCRECTANGLEPROFILEDEF(.AREA.,$,#7,100.,50.);\n", 100 * 50, 100},
        {"derived by a scale",
         "#58=IFCCARTESIANTRANSFORMATIONOPERATOR2D($,$,#8,0.5);\n"
         "#57=IFCDERIVEDPROFILEDEF(.AREA.,$,#55,#58,$);\n",
         100 * 50, 100},
        {"a circle", "#57=IFCCIRCLEPROFILEDEF(.AREA.,$,#7,40.);\n", 200 * 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + "#55=IFCRECTANGLEPROFILEDEF(.AREA.,$,#7,200.,100.);\n" + c.end +
                 "#56=IFCEXTRUDEDAREASOLIDTAPERED(#55,#3,#5,1000.,#57);\n" +
                 product(100, "IFCCOLUMN", "#56"));
        EXPECT_NEAR(areaAt(100, 0), 200 * 100, 1e-3);
        EXPECT_NEAR(areaAt(100, 1000), c.topArea, 1e-3);
        Extent e = extent(100);
        EXPECT_NEAR(e.hi[0] - e.lo[0], 200, 1e-3);
        EXPECT_NEAR(e.hi[2], 1000, 1e-3);
        // Halfway up the side leans in to halfway between the ends.
        Picture front = render(Front);
        double middle = (100 + c.topWidth / 2) / 2;
        EXPECT_TRUE(drawnAt(front, {middle - 12, 0, 500}));
        EXPECT_FALSE(drawnAt(front, {middle + 12, 0, 500}));
    }
}

// The primitives of constructive solids, each at a position 1000 along x, alone or as an operand: their
// extents, and the area of their bases.
TEST_F(Shapes, PrimitiveSolids) {
    const double pi = std::numbers::pi;
    struct Case {
        std::string solid; // at #56, its position #55
        std::array<double, 6> range;
        double baseArea, tolerance = 1e-3;
    } cases[] = {
        {"IFCBLOCK(#55,400.,300.,200.)", {1000, 0, 0, 1400, 300, 200}, 400 * 300},
        {"IFCRECTANGULARPYRAMID(#55,400.,300.,200.)", {1000, 0, 0, 1400, 300, 200}, 400 * 300},
        {"IFCRIGHTCIRCULARCYLINDER(#55,200.,100.)", {900, -100, 0, 1100, 100, 200}, pi * 100 * 100, 150},
        {"IFCRIGHTCIRCULARCONE(#55,200.,100.)", {900, -100, 0, 1100, 100, 200}, pi * 100 * 100, 150},
        {"IFCSPHERE(#55,100.)", {900, -100, -100, 1100, 100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solid);
        loadText(Start + "#54=IFCCARTESIANPOINT((1000.,0.,0.));\n#55=IFCAXIS2PLACEMENT3D(#54,$,$);\n#56=" +
                 c.solid + ";\n#57=IFCCSGSOLID(#56);\n" + product(100, "IFCMEMBER", "#56") +
                 product(110, "IFCMEMBER", "#57"));
        for (uint64_t instance : {100, 110}) {
            Extent e = extent(instance);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(e.lo[k], c.range[k], 1e-3) << k;
                EXPECT_NEAR(e.hi[k], c.range[k + 3], 1e-3) << k;
            }
            EXPECT_NEAR(areaAt(instance, 0), c.baseArea, c.tolerance);
        }
    }
    // A slab 1000 square and 200 thick less a cylinder through its middle, and with a block on it, as trees
    // of a constructive solid.
    loadText(Start +
             "#50=IFCBLOCK(#3,1000.,1000.,200.);\n#51=IFCCARTESIANPOINT((500.,500.,-100.));\n"
             "#52=IFCAXIS2PLACEMENT3D(#51,$,$);\n#53=IFCRIGHTCIRCULARCYLINDER(#52,400.,200.);\n"
             "#54=IFCBOOLEANRESULT(.DIFFERENCE.,#50,#53);\n#55=IFCCARTESIANPOINT((0.,0.,200.));\n"
             "#56=IFCAXIS2PLACEMENT3D(#55,$,$);\n#57=IFCBLOCK(#56,100.,100.,100.);\n"
             "#58=IFCBOOLEANRESULT(.UNION.,#54,#57);\n#59=IFCCSGSOLID(#58);\n" +
             product(100, "IFCSLAB", "#59"));
    Picture top = render(Top);
    EXPECT_FALSE(drawnAt(top, {500, 500, 200}));
    EXPECT_FALSE(drawnAt(top, {650, 500, 200}));
    EXPECT_TRUE(drawnAt(top, {850, 500, 200}));
    EXPECT_NEAR(extent(100).hi[2], 300, 1e-3);
}

// A rectangle from x 500 to 600 and y 0 to 1000 turned about the y axis: whole, it is a ring round the axis
// (seen along it); a quarter turn keeps the quarter of that ring that the turn's sense gives.
TEST_F(Shapes, SolidsOfRevolution) {
    const std::string degrees = "#60=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                                "#61=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
                                "#62=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#61);\n"
                                "#63=IFCCONVERSIONBASEDUNIT(#60,.PLANEANGLEUNIT.,'DEGREE',#62);\n";
    struct Case {
        const char* name;
        std::string angle;
        std::array<double, 4> range; // x from, x to, z from, z to
    } cases[] = {
        {"a whole turn", "6.28318530717959", {-600, 600, -600, 600}},
        {"a quarter turn in degrees", "90.", {0, 600, -600, 0}},
        {"a quarter turn the other way", "-90.", {0, 600, 0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + (c.angle.ends_with("0.") ? degrees : "") +
                 "#40=IFCCARTESIANPOINT((550.,500.));\n#41=IFCAXIS2PLACEMENT2D(#40,$);\n"
                 "#42=IFCRECTANGLEPROFILEDEF(.AREA.,$,#41,100.,1000.);\n#43=IFCDIRECTION((0.,1.,0.));\n"
                 "#44=IFCAXIS1PLACEMENT(#2,#43);\n#45=IFCREVOLVEDAREASOLID(#42,#3,#44," +
                 c.angle + ");\n" + product(100, "IFCCOLUMN", "#45"));
        Extent e = extent(100);
        EXPECT_NEAR(e.lo[0], c.range[0], 1e-3);
        EXPECT_NEAR(e.hi[0], c.range[1], 1e-3);
        EXPECT_NEAR(e.lo[1], 0, 1e-3);
        EXPECT_NEAR(e.hi[1], 1000, 1e-3);
        EXPECT_NEAR(e.lo[2], c.range[2], 1e-3);
        EXPECT_NEAR(e.hi[2], c.range[3], 1e-3);
        // Along the axis: the ring's quarters where the turn reached (the others may lie outside the picture
        // fitted to them), and the hole in its middle.
        Picture front = render(Front);
        for (auto [x, z] : {std::pair{390., 390.}, {-390., 390.}, {-390., -390.}, {390., -390.}}) {
            bool within = x >= c.range[0] && x <= c.range[1] && z >= c.range[2] && z <= c.range[3];
            auto [px, py] = where(front, {x, 0, z});
            bool inPicture = px >= 0 && py >= 0 && px < W && py < H;
            EXPECT_EQ(inPicture && drawnAt(front, {x, 0, z}), within) << x << ", " << z;
        }
        if (c.range[0] < 0) {
            EXPECT_FALSE(drawnAt(front, {0, 0, 0}));
        }
    }
}

// A rod of radius 50 along an L, from the origin to x 1000 and on to y 1000, whatever curve gives the L;
// and a pipe with a bore of radius 30, or of its own radius (none).
TEST_F(Shapes, SweptDisks) {
    const std::string points = "#40=IFCCARTESIANPOINT((0.,0.,0.));\n#41=IFCCARTESIANPOINT((1000.,0.,0.));\n"
                               "#42=IFCCARTESIANPOINT((1000.,1000.,0.));\n";
    struct Case {
        const char* name;
        std::string directrix; // at #50
    } cases[] = {
        {"a polyline", "#50=IFCPOLYLINE((#40,#41,#42));\n"},
        {"a composite curve, its second segment against its sense",
         "#51=IFCPOLYLINE((#40,#41));\n#52=IFCPOLYLINE((#42,#41));\n"
         "#53=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#51);\n"
         "#54=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#52);\n#50=IFCCOMPOSITECURVE((#53,#54),.F.);\n"},
        {"an indexed curve", "#51=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(1000.,1000.,0.)),$);\n"
                             "#50=IFCINDEXEDPOLYCURVE(#51,$,$);\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + points + c.directrix + "#55=IFCSWEPTDISKSOLID(#50,50.,$,$,$);\n" +
                 product(100, "IFCREINFORCINGBAR", "#55"));
        Extent e = extent(100);
        const double lo[3] = {0, -50, -50}, hi[3] = {1050, 1000, 50};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(e.lo[k], lo[k], 1e-3) << k;
            EXPECT_NEAR(e.hi[k], hi[k], 1e-3) << k;
        }
        Picture top = render(Top);
        for (auto [x, y] : {std::pair{500., 0.}, {1000., 500.}, {1040., -40.}})
            EXPECT_TRUE(drawnAt(top, {x, y, 0})) << x << ", " << y;
        for (auto [x, y] : {std::pair{500., 200.}, {800., 500.}})
            EXPECT_FALSE(drawnAt(top, {x, y, 0})) << x << ", " << y;
    }
    // Seen along the pipe: its wall, and its bore unless that is as wide as the disk.
    for (const char* bore : {"30.", "50."}) {
        SCOPED_TRACE(bore);
        loadText(Start + "#41=IFCCARTESIANPOINT((0.,1000.,0.));\n#50=IFCPOLYLINE((#2,#41));\n" +
                 "#55=IFCSWEPTDISKSOLID(#50,50.," + bore + ",$,$);\n" +
                 product(100, "IFCPIPESEGMENT", "#55"));
        Picture front = render(Front);
        EXPECT_TRUE(drawnAt(front, {40, 0, 0}));
        EXPECT_TRUE(drawnAt(front, {0, 0, -40}));
        EXPECT_EQ(drawnAt(front, {0, 0, 0}), std::string(bore) == "50.");
    }
}

// Only the part of a swept disk's path between its start and end parameters is drawn: 1 along each segment
// of a polyline; in a composite curve, each segment's range on from the last, an arc's its angle.
TEST_F(Shapes, SweptDisksBetweenTheirParameters) {
    const double half = std::numbers::pi / 2;
    const std::string lPath = "#40=IFCCARTESIANPOINT((0.,0.,0.));\n#41=IFCCARTESIANPOINT((1000.,0.,0.));\n"
                              "#42=IFCCARTESIANPOINT((1000.,1000.,0.));\n#50=IFCPOLYLINE((#40,#41,#42));\n";
    // From (1000, -1000) up to (1000, 0), then a quarter circle of radius 1000 about the origin to (0, 1000).
    const std::string arcPath =
        "#40=IFCCARTESIANPOINT((1000.,-1000.,0.));\n#41=IFCCARTESIANPOINT((1000.,0.,0.));\n"
        "#43=IFCPOLYLINE((#40,#41));\n#44=IFCCIRCLE(#3,1000.);\n"
        "#45=IFCTRIMMEDCURVE(#44,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(" +
        std::to_string(half) +
        ")),.T.,.PARAMETER.);\n#46=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#43);\n"
        "#47=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#45);\n#50=IFCCOMPOSITECURVE((#46,#47),.F.);\n";
    struct Case {
        const char* name;
        std::string path, start, end;
        std::array<double, 4> range; // x from, x to, y from, y to
        double tolerance = 1e-3;
    } cases[] = {
        {"the whole polyline", lPath, "$", "$", {0, 1050, -50, 1000}},
        {"the polyline's middle", lPath, "0.5", "1.5", {500, 1050, -50, 500}},
        {"the polyline from its second point", lPath, "1.", "$", {950, 1050, 0, 1000}},
        {"the whole composite", arcPath, "$", "$", {0, 1050, -1000, 1050}, 5},
        {"the composite's arc", arcPath, "1.", std::to_string(1 + half), {0, 1050, 0, 1050}, 5},
        {"the composite's line and half its arc",
         arcPath,
         "0.",
         std::to_string(1 + half / 2),
         {671.75, 1050, -1000, 742.46},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + c.path + "#55=IFCSWEPTDISKSOLID(#50,50.,$," + c.start + "," + c.end + ");\n" +
                 product(100, "IFCPIPESEGMENT", "#55"));
        Extent e = extent(100);
        EXPECT_NEAR(e.lo[0], c.range[0], c.tolerance);
        EXPECT_NEAR(e.hi[0], c.range[1], c.tolerance);
        EXPECT_NEAR(e.lo[1], c.range[2], c.tolerance);
        EXPECT_NEAR(e.hi[1], c.range[3], c.tolerance);
    }
}

// A slab 4000 square and 200 thick less an extruded solid that passes through it: a box, or an L whose
// corner between its arms stays.
TEST_F(Shapes, ASolidTakenAwayIsCutAsAnOpening) {
    const std::string slab = box(10, 2000, 2000, 4000, 4000, 0, 200);
    const std::string lShape =
        "#40=IFCCARTESIANPOINT((500.,500.));\n#41=IFCCARTESIANPOINT((3500.,500.));\n"
        "#42=IFCCARTESIANPOINT((3500.,1500.));\n#43=IFCCARTESIANPOINT((1500.,1500.));\n"
        "#44=IFCCARTESIANPOINT((1500.,3500.));\n#45=IFCCARTESIANPOINT((500.,3500.));\n"
        "#46=IFCPOLYLINE((#40,#41,#42,#43,#44,#45,#40));\n"
        "#47=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#46);\n"
        "#48=IFCCARTESIANPOINT((0.,0.,-100.));\n#49=IFCAXIS2PLACEMENT3D(#48,$,$);\n"
        "#30=IFCEXTRUDEDAREASOLID(#47,#49,#5,400.);\n";
    struct Case {
        const char* name;
        std::string solid;
        std::vector<std::pair<double, double>> cut, kept;
    } cases[] = {
        {"box",
         box(30, 2000, 2000, 1000, 1000, -100, 400),
         {{2000, 2000}, {1600, 2400}},
         {{500, 500}, {3000, 2000}}},
        {"L", lShape, {{1000, 1000}, {3000, 1000}, {1000, 3000}}, {{2500, 2500}, {3800, 3800}, {200, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + slab + c.solid + "#20=IFCBOOLEANRESULT(.DIFFERENCE.,#10,#30);\n" +
                 product(100, "IFCSLAB", "#20"));
        Picture top = render(Top);
        for (auto [x, y] : c.cut)
            EXPECT_FALSE(drawnAt(top, {x, y, 200})) << x << ", " << y;
        for (auto [x, y] : c.kept)
            EXPECT_TRUE(drawnAt(top, {x, y, 200})) << x << ", " << y;
    }
}

// Openings through a wall 4000 long, 200 thick and 3000 high, closed face sets around (0, 1500) across it.
// A prism over a polygon of 10,000 corners (40,000 triangles) is cut whole, bounded by one plane for each
// plane of its faces. An L, and a cross of two boxes in one set, are closed but not convex, and cut
// nothing: taken as convex, the planes of their faces would bound the L's corner and the cross's middle.
TEST_F(Shapes, OpeningsOfClosedMeshes) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::array<double, 2>>> polygons;
        std::vector<std::array<double, 2>> cut, kept; // x and z on the wall's face
        uint32_t planes;                              // of the cut, none when not convex
    } cases[] = {
        {"a prism of 40,000 triangles",
         {roundPolygon(10000)},
         {{0, 1500}, {300, 1800}, {-450, 1400}},
         {{0, 2100}, {-600, 1500}, {1500, 500}},
         10002},
        {"an L",
         {{{-100, 1400}, {-100, 2000}, {-500, 2000}, {-500, 1000}, {500, 1000}, {500, 1400}}},
         {},
         {{-300, 1200}, {0, 1200}, {-300, 1800}},
         0},
        {"a cross of two boxes",
         {{{-600, 1300}, {600, 1300}, {600, 1700}, {-600, 1700}},
          {{-200, 900}, {200, 900}, {200, 2100}, {-200, 2100}}},
         {},
         {{0, 1500}, {500, 1500}, {0, 2000}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + box(10, 0, 0, 4000, 200, 0, 3000) + prisms(30, c.polygons) +
                 product(100, "IFCWALL", "#10") + product(110, "IFCOPENINGELEMENT", "#30") +
                 "#90=IFCRELVOIDSELEMENT('0000000000000000000090',$,$,$,#100,#110);\n");
        const pelorin::ObjectShape& wall = shape(100);
        ASSERT_EQ(wall.cuts, c.planes ? 1u : 0u);
        if (c.planes) {
            EXPECT_EQ(host().model.geometry->cuts[wall.firstCut].planes, c.planes);
        }
        Picture front = render(Front);
        for (auto [x, z] : c.cut)
            EXPECT_FALSE(drawnAt(front, {x, 0, z})) << x << ", " << z;
        for (auto [x, z] : c.kept)
            EXPECT_TRUE(drawnAt(front, {x, 0, z})) << x << ", " << z;
    }
}

// An opening's planes are kept once, however many walls it voids, and count once in the model's budget; an
// opening past the shape's budget of planes or the model's cuts nothing, with the budget's warning.
TEST_F(Shapes, AnOpeningsPlanesAreBudgetedAndKeptOnce) {
    const std::string model = Start + box(10, 0, 0, 4000, 200, 0, 3000) + box(20, 0, 0, 200, 4000, 0, 3000) +
                              prisms(30, {roundPolygon(1000)}) + product(100, "IFCWALL", "#10") +
                              product(110, "IFCWALL", "#20") + product(120, "IFCOPENINGELEMENT", "#30") +
                              "#90=IFCRELVOIDSELEMENT('0000000000000000000090',$,$,$,#100,#120);\n"
                              "#91=IFCRELVOIDSELEMENT('0000000000000000000091',$,$,$,#110,#120);\n";
    pelorin::step::File file;
    ASSERT_TRUE(file.parse(ifcText(model)));
    auto budget = [](size_t shapePlanes, size_t modelPlanes) {
        pelorin::ShapeBudget b;
        b.shapeCutPlanes = shapePlanes;
        b.cutPlanes = modelPlanes;
        return b;
    };
    struct Case {
        const char* name;
        pelorin::ShapeBudget budget;
        std::string warning;
    } cases[] = {
        {"within the budgets", budget(1002, 1002), ""},
        {"past the shape's", budget(1001, 1 << 22),
         "shapes past the budgets: 1 needs more than 1048576 triangles or 1001 cutting planes"},
        {"past the model's", budget(65536, 1001),
         "shapes past the budgets: the model's need more than 4194304 triangles or 1001 cutting planes from "
         "#120 on, 1 product left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        auto geometry = pelorin::readGeometry(file, pelorin::ifc::Schema::Ifc4, 1, &warnings, c.budget);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
        for (uint64_t wall : {100, 110}) {
            const pelorin::ObjectShape* s = geometry->find(id(wall));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->cuts, c.warning.empty() ? 1u : 0u) << wall;
        }
        EXPECT_EQ(geometry->planes.size(), c.warning.empty() ? 1002u : 0u);
    }
}

// A cube of 1000 as an advanced brep of planar faces bounded by edge loops; with one face on a cylinder
// instead it is not read, and the product falls back to its box.
TEST_F(Shapes, AdvancedBrepsOfPlanarFaces) {
    auto cube = [](bool planar) {
        std::string s = "#10=IFCADVANCEDBREP(#11);\n#11=IFCCLOSEDSHELL((";
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
            s += (f ? ",#" : "#") + std::to_string(300 + f * 10);
        s += "));\n";
        for (int c = 0; c < 8; ++c)
            s += "#" + std::to_string(200 + c) + "=IFCCARTESIANPOINT((" + (c & 1 ? "1000." : "0.") + "," +
                 (c & 2 ? "1000." : "0.") + "," + (c & 4 ? "1000." : "0.") + "));\n#" +
                 std::to_string(210 + c) + "=IFCVERTEXPOINT(#" + std::to_string(200 + c) + ");\n";
        s += "#299=IFCPLANE(#3);\n#298=IFCCYLINDRICALSURFACE(#3,500.);\n";
        for (int f = 0; f < 6; ++f) {
            int n = 300 + f * 10;
            std::string edges;
            for (int e = 0; e < 4; ++e) {
                int a = faces[f][e], b = faces[f][(e + 1) % 4];
                // Every other edge is written the other way round and used against its sense.
                bool flipped = e % 2 == 1;
                s += "#" + std::to_string(n + 1 + e) + "=IFCEDGECURVE(#" +
                     std::to_string(210 + (flipped ? b : a)) + ",#" +
                     std::to_string(210 + (flipped ? a : b)) + ",#298,.T.);\n#" + std::to_string(n + 5 + e) +
                     "=IFCORIENTEDEDGE(*,*,#" + std::to_string(n + 1 + e) + "," + (flipped ? ".F." : ".T.") +
                     ");\n";
                edges += (e ? ",#" : "#") + std::to_string(n + 5 + e);
            }
            s += "#" + std::to_string(n + 9) + "=IFCEDGELOOP((" + edges + "));\n#" + std::to_string(n) +
                 "=IFCADVANCEDFACE((#" + std::to_string(n + 350) + "),#" +
                 (planar || f != 3 ? "299" : "298") + ",.T.);\n#" + std::to_string(n + 350) +
                 "=IFCFACEOUTERBOUND(#" + std::to_string(n + 9) + ",.T.);\n";
        }
        return s;
    };
    const std::string boxRepresentation =
        "#90=IFCBOUNDINGBOX(#2,500.,600.,700.);\n#91=IFCSHAPEREPRESENTATION($,'Box','BoundingBox',(#90));\n";
    for (bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar" : "one face on a cylinder");
        std::string model = Start + cube(planar) + boxRepresentation + product(100, "IFCSLAB", "#10");
        model.replace(model.find("(#1001))"), 8, "(#1001,#91))");
        loadText(model);
        EXPECT_EQ(shape(100).indices, 36u);
        Extent e = extent(100);
        EXPECT_NEAR(e.hi[0], planar ? 1000 : 500, 1e-3);
        EXPECT_NEAR(e.hi[1], planar ? 1000 : 600, 1e-3);
        EXPECT_NEAR(e.hi[2], planar ? 1000 : 700, 1e-3);
        EXPECT_NEAR(areaAt(100, planar ? 1000 : 700), planar ? 1e6 : 500. * 600, 1e-3);
    }
}

// Wholes whose parts carry the bodies: a roof of two slabs (the roof with no body of its own, far from
// them), and a wall of two layers that has a body of its own as well. Neither whole is drawn, nor fitted
// into the view, while a view fitted to it alone still shows its parts.
TEST_F(Shapes, AWholeIsNotDrawnOverItsParts) {
    loadText(Start + box(10, 500, 50, 1000, 100, 0, 3000) + box(20, 500, 150, 1000, 100, 0, 3000) +
             box(30, 500, 100, 1000, 200, 0, 3000) + box(40, 2500, 1000, 2000, 2000, 3000, 200) +
             box(50, 2500, 3000, 2000, 2000, 3000, 200) + product(100, "IFCWALL", "#30") +
             product(110, "IFCBUILDINGELEMENTPART", "#10") + product(120, "IFCBUILDINGELEMENTPART", "#20") +
             product(130, "IFCSLAB", "#40") + product(140, "IFCSLAB", "#50") +
             "#60=IFCCARTESIANPOINT((90000.,0.,90000.));\n#61=IFCAXIS2PLACEMENT3D(#60,$,$);\n"
             "#62=IFCLOCALPLACEMENT($,#61);\n#150=IFCROOF('0000000000000000000150',$,'R',$,$,#62,$,$,$);\n"
             "#70=IFCRELAGGREGATES('0000000000000000000070',$,$,$,#100,(#110,#120));\n"
             "#71=IFCRELAGGREGATES('0000000000000000000071',$,$,$,#150,(#130,#140));\n");
    for (uint64_t whole : {100, 150}) {
        EXPECT_TRUE(shape(whole).whole) << whole;
        EXPECT_EQ(shape(whole).indices, 0u) << whole;
    }
    // The wall's face shows its layers' colour, not the wall's over them.
    Picture front = render(Front);
    Rgb layer = at(front, {500, 0, 1500});
    EXPECT_TRUE(shadeOf(layer, pelorin::entityColor(u"IfcBuildingElementPart")))
        << layer[0] << "," << layer[1] << "," << layer[2];
    // Fitted to the slabs and the wall: the slabs' far edge at x 3500 lands near the picture's right edge.
    EXPECT_GT(where(front, {3500, 0, 3200})[0], 0.85 * W);
    // The roof alone: its slabs, from x 1500 to 3500, fill the width.
    host().view().zoomedTo = id(150);
    Picture roof = render(Front);
    double left = where(roof, {1500, 0, 3200})[0], right = where(roof, {3500, 0, 3200})[0];
    EXPECT_GT(right - left, 0.8 * W);
    host().view().zoomedTo = 0;
}

// A slab that is a roof takes the roof's colour; a floor keeps the slab's.
TEST_F(Shapes, RoofsOfSlabsTakeTheRoofsColour) {
    for (const char* type : {".ROOF.", ".FLOOR."}) {
        SCOPED_TRACE(type);
        loadText(Start + box(10, 0, 0, 1000, 1000, 0, 200) + product(100, "IFCSLAB", "#10", type));
        Rgb c = at(render(Top), {0, 0, 200});
        EXPECT_TRUE(shadeOf(c, pelorin::entityColor(std::string(type) == ".ROOF." ? u"IfcRoof" : u"IfcSlab")))
            << c[0] << "," << c[1] << "," << c[2];
    }
}

// A face of several outer bounds (written so by some tools) has as many outlines, each drawn once with
// the holes of the first; before, the further ones were taken as holes of the first.
TEST_F(Shapes, AFaceOfSeveralOuterBoundsDrawsEachOutline) {
    testing_support::StepLines lines;
    auto bound = [&](double x0, double y0, double x1, double y1, const char* kind) {
        std::string loop = lines.add("IFCPOLYLOOP((" + lines.point(x0, y0, 0) + "," + lines.point(x1, y0, 0) +
                                     "," + lines.point(x1, y1, 0) + "," + lines.point(x0, y1, 0) + "))");
        return lines.add(std::string(kind) + "(" + loop + ",.T.)");
    };
    std::string first = bound(0, 0, 1000, 1000, "IFCFACEOUTERBOUND"),
                hole = bound(200, 200, 400, 400, "IFCFACEBOUND"),
                second = bound(2000, 0, 3000, 1000, "IFCFACEOUTERBOUND"),
                again = bound(2000, 0, 3000, 1000, "IFCFACEOUTERBOUND");
    std::string face = lines.add("IFCFACE((" + first + "," + second + "," + hole + "," + again + "))");
    uint64_t slab = lines.product(
        "IFCSLAB", {lines.add("IFCFACETEDBREP(" + lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
    loadText(Start + lines.text);
    EXPECT_DOUBLE_EQ(areaAt(slab, 0), 2e6 - 4e4);
}

// What is shared is read once: a face set over a long shared list takes only the points it indexes, a
// clipped item listed many times is cut once, and a clipped map used many times in one place is drawn once.
TEST_F(Shapes, SharedPointsAndEqualCutsAreKeptOnce) {
    std::string list = "#10=IFCCARTESIANPOINTLIST3D((";
    for (int k = 0; k < 1000; ++k)
        list += (k ? ",(" : "(") + std::to_string(k) + ".," + std::to_string(k % 7) + ".,0.)";
    list += "),$);\n#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,500,1000)),$);\n"
            "#12=IFCTRIANGULATEDFACESET(#10,$,$,((2,3,999),(3,999,4)),$);\n";
    const std::string clipped = box(20, 0, 0, 1000, 1000, 0, 1000) +
                                "#30=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#20,#31);\n"
                                "#32=IFCCARTESIANPOINT((0.,0.,500.));\n#33=IFCAXIS2PLACEMENT3D(#32,#5,$);\n"
                                "#34=IFCPLANE(#33);\n#31=IFCHALFSPACESOLID(#34,.F.);\n";
    const std::string map = "#41=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#30));\n"
                            "#42=IFCREPRESENTATIONMAP(#3,#41);\n"
                            "#43=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n"
                            "#40=IFCMAPPEDITEM(#42,#43);\n";
    loadText(Start + list + clipped + map + product(100, "IFCBUILDINGELEMENTPROXY", "#11,#12", "$") +
             product(110, "IFCBUILDINGELEMENTPROXY", "#30,#30,#30,#30,#30", "$") +
             product(120, "IFCBUILDINGELEMENTPROXY", "#40,#40,#40,#40", "$"));
    EXPECT_EQ(shape(100).vertices, 3u + 4u);
    EXPECT_EQ(shape(100).indices, 9u);
    // The five items, cut alike, are drawn as one part with one cut.
    ASSERT_EQ(shape(110).parts, 1u);
    EXPECT_EQ(host().model.geometry->parts[shape(110).firstPart].cuts, 1u);
    EXPECT_EQ(shape(110).indices, 36u); // an item listed again draws nothing more
    ASSERT_EQ(shape(120).parts, 1u);
    EXPECT_EQ(host().model.geometry->parts[shape(120).firstPart].cuts, 1u);
    EXPECT_EQ(host().model.geometry->triangles(shape(120)), 12u);
}

// What draws the same triangles again draws them once: a solid joined to itself, and a profile whose curve
// goes round its outline twice (a composite of one segment twice), nested or not.
TEST_F(Shapes, WhatRepeatsItselfIsDrawnOnce) {
    const std::string square = "#60=IFCCARTESIANPOINT((0.,0.));\n#61=IFCCARTESIANPOINT((100.,0.));\n"
                               "#62=IFCCARTESIANPOINT((100.,100.));\n#59=IFCCARTESIANPOINT((0.,100.));\n"
                               "#63=IFCPOLYLINE((#60,#61,#62,#59,#60));\n"
                               "#64=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#63);\n"
                               "#65=IFCCOMPOSITECURVE((#64,#64),.F.);\n"
                               "#66=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#65);\n"
                               "#67=IFCCOMPOSITECURVE((#66,#66,#66),.F.);\n";
    auto extruded = [](int n, int curve) {
        std::string k = std::to_string(n);
        return "#" + k + "=IFCEXTRUDEDAREASOLID(#" + std::to_string(n + 1) + ",#3,#5,100.);\n#" +
               std::to_string(n + 1) + "=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#" + std::to_string(curve) +
               ");\n";
    };
    loadText(Start + box(20, 0, 0, 1000, 1000, 0, 1000) + "#30=IFCBOOLEANRESULT(.UNION.,#20,#20);\n" +
             square + extruded(70, 63) + extruded(72, 65) + extruded(74, 67) +
             product(100, "IFCBUILDINGELEMENTPROXY", "#20", "$") +
             product(110, "IFCBUILDINGELEMENTPROXY", "#30", "$") +
             product(120, "IFCBUILDINGELEMENTPROXY", "#70", "$") +
             product(130, "IFCBUILDINGELEMENTPROXY", "#72", "$") +
             product(140, "IFCBUILDINGELEMENTPROXY", "#74", "$"));
    EXPECT_EQ(shape(110).indices, shape(100).indices);
    ASSERT_GT(shape(120).indices, 0u);
    EXPECT_EQ(shape(130).indices, shape(120).indices);
    EXPECT_EQ(shape(140).indices, shape(120).indices);
}

// A wall of two extrusions side by side, x 0..5000 and 5000..10000, 3000 high; the first clipped above 2000,
// as its own item or as an item of a map that the wall maps. The clipping takes away from its own item
// only, while the opening through both (x 1000..9000, z 500..1500) cuts both.
TEST_F(Shapes, AClippingCutsOnlyItsOwnItem) {
    const std::string items = box(10, 2500, 100, 5000, 200, 0, 3000) +
                              box(30, 7500, 100, 5000, 200, 0, 3000) +
                              "#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#10,#25);\n"
                              "#21=IFCCARTESIANPOINT((0.,0.,2000.));\n#22=IFCAXIS2PLACEMENT3D(#21,#5,$);\n"
                              "#23=IFCPLANE(#22);\n#25=IFCHALFSPACESOLID(#23,.F.);\n";
    const std::string opening = box(60, 5000, 100, 8000, 1000, 500, 1000) +
                                product(200, "IFCOPENINGELEMENT", "#60") +
                                "#70=IFCRELVOIDSELEMENT('0000000000000000000070',$,$,$,#100,#200);\n";
    const std::string map = "#81=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#30));\n"
                            "#82=IFCREPRESENTATIONMAP(#3,#81);\n"
                            "#83=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n"
                            "#80=IFCMAPPEDITEM(#82,#83);\n";
    struct Case {
        const char* name;
        std::string model;
    } cases[] = {
        {"items of its own", items + product(100, "IFCWALL", "#20,#30")},
        {"items of a map", items + map + product(100, "IFCWALL", "#80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText(Start + c.model + opening);
        Picture front = render(Front);
        EXPECT_FALSE(drawnAt(front, {2500, 0, 2500})); // the clipped item above its plane
        EXPECT_TRUE(drawnAt(front, {2500, 0, 1800}));
        EXPECT_TRUE(drawnAt(front, {7500, 0, 2500})); // the other item, whole
        EXPECT_TRUE(drawnAt(front, {7500, 0, 2950}));
        for (double x : {3000.0, 7000.0})
            EXPECT_FALSE(drawnAt(front, {x, 0, 1000})) << x; // the opening through both
        // The view fits the wall to its full height, that of the item left whole.
        double top = where(front, {7500, 0, 3000})[1], bottom = where(front, {7500, 0, 0})[1];
        EXPECT_GT(bottom - top, 0.2 * H);
        EXPECT_NEAR(extent(100).hi[2], 3000, 1e-3);
    }
}

// 400 windows map one type's mesh of 10,000 triangles (all the model's budget draws): the mesh is kept
// once, and each window draws all of it where its own placement puts it.
TEST_F(Shapes, AMapsMeshIsKeptOnceAndDrawnByEachUse) {
    const int Columns = 101, Rows = 51; // points of a grid 1000 by 500, two triangles a square
    std::string data = Start + "#400=IFCCARTESIANPOINTLIST3D((";
    for (int j = 0; j < Rows; ++j)
        for (int i = 0; i < Columns; ++i)
            data += std::string(i || j ? ",(" : "(") + std::to_string(i * 10) + ".," +
                    std::to_string(j * 10) + ".,0.)";
    data += "),$);\n#401=IFCTRIANGULATEDFACESET(#400,$,$,(";
    for (int j = 0; j + 1 < Rows; ++j)
        for (int i = 0; i + 1 < Columns; ++i) {
            int a = j * Columns + i + 1, b = a + 1, c = a + Columns, d = c + 1;
            data += std::string(i || j ? ",(" : "(") + std::to_string(a) + "," + std::to_string(b) + "," +
                    std::to_string(d) + "),(" + std::to_string(a) + "," + std::to_string(d) + "," +
                    std::to_string(c) + ")";
        }
    data += "),$);\n#402=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#401));\n"
            "#403=IFCREPRESENTATIONMAP(#3,#402);\n#404=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n";
    const int Uses = 400;
    auto number = [](int use) {
        return 10000 + 10 * use;
    };
    for (int k = 0; k < Uses; ++k) {
        std::string n = std::to_string(number(k));
        auto at = [&](int j) {
            return "#" + std::to_string(number(k) + j);
        };
        data += at(1) + "=IFCCARTESIANPOINT((" + std::to_string((k % 60) * 2000) + ".," +
                std::to_string((k / 60) * 1000) + ".,0.));\n" + at(2) + "=IFCAXIS2PLACEMENT3D(" + at(1) +
                ",$,$);\n" + at(3) + "=IFCLOCALPLACEMENT(#4," + at(2) + ");\n" + at(4) +
                "=IFCMAPPEDITEM(#403,#404);\n" + at(5) +
                "=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(" + at(4) + "));\n" + at(6) +
                "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + at(5) + "));\n#" + n + "=IFCWINDOW('" +
                std::to_string(1000000000000000000ull + uint64_t(number(k))) + "',$,'W',$,$," + at(3) + "," +
                at(6) + ",$,$,$,$);\n";
    }
    loadText(data);
    const pelorin::ModelGeometry& g = *host().model.geometry.get();
    size_t stored = 0;
    for (const auto& chunk : g.chunks)
        stored += chunk.vertices.size();
    for (const pelorin::SharedMesh& mesh : g.meshes)
        stored += mesh.vertices.size();
    EXPECT_LE(stored, size_t(Columns * Rows));
    EXPECT_EQ(g.triangles(), 10000u);
    for (int k = 0; k < Uses; ++k)
        ASSERT_EQ(g.triangles(shape(number(k))), 10000u) << k;
    for (int k : {0, 61, 234, Uses - 1}) {
        SCOPED_TRACE(k);
        Extent e = extent(number(k));
        EXPECT_NEAR(e.lo[0], (k % 60) * 2000, 1e-3);
        EXPECT_NEAR(e.hi[0], (k % 60) * 2000 + 1000, 1e-3);
        EXPECT_NEAR(e.lo[1], (k / 60) * 1000, 1e-3);
        EXPECT_NEAR(e.hi[1], (k / 60) * 1000 + 500, 1e-3);
    }
    // Two windows shown: each drawn whole where it stands, nothing between them.
    set_object_visible(plugin, pelorin::AllObjectsId, 0, false);
    for (int k : {61, 63})
        set_object_visible(plugin, id(uint64_t(number(k))), 1, false);
    Picture top = render(Top);
    for (double x : {2050.0, 2950.0, 6050.0, 6950.0})
        EXPECT_TRUE(drawnAt(top, {x, 1250, 0})) << x;
    EXPECT_FALSE(drawnAt(top, {4500, 1250, 0}));
    // A row of them, enough triangles to draw on several threads: the same picture as on one.
    for (int k = 0; k < 60; ++k)
        set_object_visible(plugin, id(uint64_t(number(60 + k))), 1, false);
    win::capUsableProcessors(1);
    Picture one = render(Top);
    win::capUsableProcessors(0);
    EXPECT_EQ(render(Top).rgb, one.rgb);
}

// Past the model's budget, the same products are left out at every load, however many threads read them
// (enough products for several):
// those from the first, in the file's order, that the budget does not hold. A shape past its own budget is
// left out and costs the model nothing. One line says so, with counts.
TEST_F(Shapes, TheModelsBudgetEndsAtTheSameProductEveryLoad) {
    testing_support::StepLines lines;
    std::vector<uint64_t> walls;
    for (int k = 0; k < 600; ++k) {
        if (k == 5) { // ten boxes, 120 triangles
            std::vector<std::string> boxes;
            for (int b = 0; b < 10; ++b)
                boxes.push_back(lines.box(100, 100, 100 + b));
            lines.product("IFCBUILDINGELEMENTPROXY", boxes);
        }
        walls.push_back(lines.product("IFCWALL", {lines.box(1000, 200, 3000 + k)}));
    }
    pelorin::step::File file;
    ASSERT_TRUE(file.parse(ifcText(testing_support::Origin + lines.text)));
    pelorin::ShapeBudget budget;
    budget.shapeTriangles = 100;
    budget.triangles = 300 * 12 + 5; // three hundred walls
    const std::string expected =
        "shapes past the budgets: 1 needs more than 100 triangles or 65536 cutting planes; "
        "the model's need more than 3605 triangles or 4194304 cutting planes from #" +
        std::to_string(walls[300]) + " on, 300 products left out";
    for (unsigned processors : {1u, 0u, 0u, 0u, 3u}) {
        SCOPED_TRACE(processors);
        win::capUsableProcessors(processors);
        std::vector<std::string> warnings;
        auto geometry = pelorin::readGeometry(file, pelorin::ifc::Schema::Ifc4, 1, &warnings, budget);
        win::capUsableProcessors(0);
        EXPECT_EQ(warnings, std::vector<std::string>{expected});
        ASSERT_EQ(geometry->shapes.size(), 300u);
        for (size_t k = 0; k < 300; ++k)
            EXPECT_EQ(geometry->shapes[k].id, id(walls[k])) << k;
    }
}

// Bodies of constructs the host does not read are left out of the picture, not drawn as a dot at their
// placement, and one line names them with their counts; a model whose bodies are all read says nothing.
TEST_F(Shapes, BodiesNotReadAreNamedInOneLine) {
    auto curved = [](testing_support::StepLines& lines) {
        std::string face = lines.add(
            "IFCADVANCEDFACE((" + lines.add("IFCFACEOUTERBOUND(" + lines.add("IFCEDGELOOP(())") + ",.T.)") +
            ")," + lines.add("IFCCYLINDRICALSURFACE(#3,100.)") + ",.T.)");
        return lines.add("IFCADVANCEDBREP(" + lines.add("IFCCLOSEDSHELL((" + face + "))") + ")");
    };
    auto swept = [](testing_support::StepLines& lines) {
        return lines.add(
            "IFCSURFACECURVESWEPTAREASOLID(" + lines.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,$,100.,100.)") +
            ",#3," +
            lines.add("IFCPOLYLINE((" + lines.point(0, 0, 0) + "," + lines.point(1000, 0, 0) + "))") +
            ",$,$," + lines.add("IFCPLANE(#3)") + ")");
    };
    struct Case {
        const char* name;
        int curved, swept;
        std::string warning;
    } cases[] = {
        {"none", 0, 0, ""},
        {"one kind", 3, 0, "3 products not drawn: IfcAdvancedBrep with curved faces"},
        {"two kinds", 1, 2,
         "3 products not drawn: 2 IfcSurfaceCurveSweptAreaSolid, 1 IfcAdvancedBrep with curved faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::StepLines lines;
        std::vector<uint64_t> left;
        for (int k = 0; k < c.curved; ++k)
            left.push_back(lines.product("IFCMEMBER", {curved(lines)}));
        for (int k = 0; k < c.swept; ++k)
            left.push_back(lines.product("IFCBEAM", {swept(lines)}));
        uint64_t wall = lines.product("IFCWALL", {lines.box(1000, 200, 3000)});
        pelorin::step::File file;
        ASSERT_TRUE(file.parse(ifcText(testing_support::Origin + lines.text)));
        std::vector<std::string> warnings;
        auto geometry = pelorin::readGeometry(file, pelorin::ifc::Schema::Ifc4, 1, &warnings);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
        for (uint64_t number : left)
            EXPECT_EQ(geometry->find(id(number)), nullptr) << number;
        ASSERT_NE(geometry->find(id(wall)), nullptr);
        EXPECT_EQ(geometry->find(id(wall))->indices, 36u);
    }
}

// Files of a few lines whose shapes each use the next one twice, twenty deep: maps, unions, composite
// curves and the paths of swept disks, even of no points. Each ends past the shape's budget with a warning,
// what was read bounded by it; the rest of the model is drawn.
TEST_F(Shapes, ShapesThatExplodeEndPastTheBudget) {
    for (const testing_support::NestedShape& c : testing_support::nestedShapes()) {
        SCOPED_TRACE(c.name);
        std::string data = testing_support::nestedModel(c);
        pelorin::step::File file;
        ASSERT_TRUE(file.parse(ifcText(data)));
        pelorin::ShapeBudget budget;
        budget.shapeTriangles = 20000;
        std::vector<std::string> warnings;
        auto geometry = pelorin::readGeometry(file, pelorin::ifc::Schema::Ifc4, 1, &warnings, budget);
        EXPECT_EQ(warnings, std::vector<std::string>{"shapes past the budgets: 1 needs more than 20000 "
                                                     "triangles or 65536 cutting planes"});
        EXPECT_LE(geometry->triangles(), 20000u);
        EXPECT_EQ(geometry->find(id(100)), nullptr);
        EXPECT_EQ(geometry->find(id(110))->indices, 36u);
    }
}

} // namespace
