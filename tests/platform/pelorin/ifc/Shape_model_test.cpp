// A model's shapes as a whole: what the read warns of, and what a product without a body of its own draws.
#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "tests/support/Generated_ifc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelorin;
using testing_support::box;
using testing_support::ifcText;
using testing_support::Start;

namespace {

struct Read {
    std::shared_ptr<const ModelGeometry> geometry;
    std::vector<std::string> warnings;
    const ObjectShape* shape(uint64_t number) const { return geometry->find(uint64_t(1) << 32 | number); }
};

Read read(const std::string& data, ifc::Schema schema = ifc::Schema::Ifc4) {
    step::File file;
    Read out;
    EXPECT_TRUE(file.parse(ifcText(data, schema == ifc::Schema::Ifc2x3 ? "IFC2X3" : "IFC4")));
    out.geometry = readGeometry(file, schema, 1, &out.warnings);
    return out;
}

// A cylinder of radius 100 and height 500 standing on the origin, as an advanced brep #131: its side on a
// surface (curved) bounded by its two circles and the seam between them, its ends on planes.
std::string cylinder(const std::string& side) {
    return "#100=IFCCARTESIANPOINT((100.,0.,0.));\n#101=IFCCARTESIANPOINT((100.,0.,500.));\n"
           "#102=IFCVERTEXPOINT(#100);\n#103=IFCVERTEXPOINT(#101);\n"
           "#104=IFCCARTESIANPOINT((0.,0.,500.));\n#105=IFCAXIS2PLACEMENT3D(#104,$,$);\n"
           "#106=IFCCIRCLE(#3,100.);\n#107=IFCCIRCLE(#105,100.);\n"
           "#108=IFCEDGECURVE(#102,#102,#106,.T.);\n#109=IFCEDGECURVE(#103,#103,#107,.T.);\n"
           "#110=IFCPOLYLINE((#100,#101));\n#111=IFCEDGECURVE(#102,#103,#110,.T.);\n"
           "#112=IFCORIENTEDEDGE(*,*,#108,.T.);\n#113=IFCORIENTEDEDGE(*,*,#111,.T.);\n"
           "#114=IFCORIENTEDEDGE(*,*,#109,.F.);\n#115=IFCORIENTEDEDGE(*,*,#111,.F.);\n"
           "#116=IFCEDGELOOP((#112,#113,#114,#115));\n#117=IFCFACEOUTERBOUND(#116,.T.);\n" +
           side +
           "#119=IFCADVANCEDFACE((#117),#118,.T.);\n"
           "#120=IFCORIENTEDEDGE(*,*,#108,.F.);\n#121=IFCEDGELOOP((#120));\n#122=IFCFACEOUTERBOUND(#121,.T.);"
           "\n"
           "#123=IFCPLANE(#3);\n#124=IFCADVANCEDFACE((#122),#123,.F.);\n"
           "#125=IFCORIENTEDEDGE(*,*,#109,.T.);\n#126=IFCEDGELOOP((#125));\n#127=IFCFACEOUTERBOUND(#126,.T.);"
           "\n"
           "#128=IFCPLANE(#105);\n#129=IFCADVANCEDFACE((#127),#128,.T.);\n"
           "#130=IFCCLOSEDSHELL((#119,#124,#129));\n#131=IFCADVANCEDBREP(#130);\n";
}

// A sanitary terminal #152 whose body maps the map #141 of the items given, and a second #172 that maps a map
// #161 of its own whose one item maps #141 in turn.
std::string terminals(const std::string& items) {
    return "#140=IFCSHAPEREPRESENTATION($,'Body','AdvancedBrep',(" + items +
           "));\n#141=IFCREPRESENTATIONMAP(#3,#140);\n#143=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);"
           "\n"
           "#142=IFCMAPPEDITEM(#141,#143);\n"
           "#150=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#142));\n"
           "#151=IFCPRODUCTDEFINITIONSHAPE($,$,(#150));\n"
           "#152=IFCSANITARYTERMINAL('0000000000000000000152',$,'T',$,$,#4,#151,$,$);\n"
           "#160=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#142));\n"
           "#161=IFCREPRESENTATIONMAP(#3,#160);\n#162=IFCMAPPEDITEM(#161,#143);\n"
           "#170=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#162));\n"
           "#171=IFCPRODUCTDEFINITIONSHAPE($,$,(#170));\n"
           "#172=IFCSANITARYTERMINAL('0000000000000000000172',$,'T',$,$,#4,#171,$,$);\n";
}

} // namespace

// A body that draws nothing is named by what it holds, through maps and maps of maps as for an item of the
// product's own: curved faces, a construct that is not read, or a brep whose faces have too few corners to
// draw (its planar ends bounded by circles alone). The wall beside them is drawn, and no line names it.
TEST(ShapeModel, BodiesNotDrawnAreNamedThroughMaps) {
    const std::string bspline =
        "#118=IFCBSPLINESURFACEWITHKNOTS(1,1,((#100,#101),(#100,#101)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),"
        "(0.,1.),(0.,1.),.UNSPECIFIED.);\n";
    struct Case {
        const char* name;
        std::string items, ids;
        std::string construct;
    } cases[] = {
        {"a cylindrical side", cylinder("#118=IFCCYLINDRICALSURFACE(#3,100.);\n"), "#131",
         "IfcAdvancedBrep with curved faces"},
        {"a B-spline side", cylinder(bspline), "#131", "IfcAdvancedBrep with curved faces"},
        {"a planar side, every face bounded by circles",
         cylinder("#118=IFCPLANE(#3);\n") +
             "#132=IFCADVANCEDBREP(#133);\n#133=IFCCLOSEDSHELL((#124,#129));\n",
         "#132", "IfcAdvancedBrep"},
        {"a construct not read",
         "#180=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,100.,100.);\n#181=IFCPOLYLINE((#2,#100));\n"
         "#182=IFCPLANE(#3);\n#183=IFCSURFACECURVESWEPTAREASOLID(#180,#3,#181,$,$,#182);\n",
         "#183", "IfcSurfaceCurveSweptAreaSolid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = read(Start + c.items + terminals(c.ids) + box(10, 0, 0, 1000, 200, 0, 3000) +
                      testing_support::product(20, "IFCWALL", "#10"));
        EXPECT_EQ(r.warnings, std::vector<std::string>{"2 products not drawn: " + c.construct});
        EXPECT_EQ(r.shape(152), nullptr);
        EXPECT_EQ(r.shape(172), nullptr);
        ASSERT_NE(r.shape(20), nullptr);
        EXPECT_EQ(r.shape(20)->indices, 36u);
    }
}

// In a steel frame's model, an assembly without a body of its own whose plates carry it is drawn as its
// plates, and one whose parts draw nothing (a member of a construct not read, an element without a body)
// draws nothing: no point at its placement stands for a body its parts hold. A lone element without a body
// keeps its point, where it stands.
TEST(ShapeModel, AWholeWithoutABodyDrawsNoPoint) {
    auto assembly = [](int n, const std::string& parts) {
        std::string k = std::to_string(n);
        return "#" + k + "=IFCELEMENTASSEMBLY('" + std::string(22 - k.size(), '0') + k +
               "',$,'A',$,$,#4,$,$,.NOTDEFINED.,.NOTDEFINED.);\n#" + std::to_string(n + 1) +
               "=IFCRELAGGREGATES('" + std::string(22 - k.size(), '1') + k + "',$,$,$,#" + k + ",(" + parts +
               "));\n";
    };
    auto element = [](int n, const char* entity, const std::string& body) {
        std::string k = std::to_string(n);
        std::string shape = body.empty() ? "$" : "#" + std::to_string(n + 2);
        std::string out = "#" + k + "=" + entity + "('" + std::string(22 - k.size(), '0') + k + "',$,'" +
                          entity + "',$,$,#4," + shape + ",$);\n";
        if (!body.empty())
            out += "#" + std::to_string(n + 1) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + body +
                   "));\n#" + std::to_string(n + 2) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" +
                   std::to_string(n + 1) + "));\n";
        return out;
    };
    Read r = read(Start + box(10, 0, 0, 1000, 100, 0, 2000) + box(20, 0, 500, 1000, 100, 0, 2000) +
                      "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,100.,100.);\n#31=IFCPOLYLINE((#2,#8));\n"
                      "#32=IFCPLANE(#3);\n#33=IFCSURFACECURVESWEPTAREASOLID(#30,#3,#31,$,$,#32);\n" +
                      element(110, "IFCPLATE", "#10") + element(120, "IFCPLATE", "#20") +
                      assembly(200, "#110,#120") + element(310, "IFCMEMBER", "#33") + assembly(300, "#310") +
                      element(410, "IFCMEMBER", "") + assembly(400, "#410") + assembly(500, "#300,#400") +
                      element(610, "IFCMEMBER", ""),
                  ifc::Schema::Ifc2x3);
    ASSERT_NE(r.shape(200), nullptr);
    EXPECT_TRUE(r.shape(200)->whole);
    for (uint64_t gone : {300, 310, 400, 500})
        EXPECT_EQ(r.shape(gone), nullptr) << gone;
    for (uint64_t point : {410, 610}) {
        ASSERT_NE(r.shape(point), nullptr) << point;
        EXPECT_TRUE(r.shape(point)->point) << point;
    }
    EXPECT_EQ(r.warnings, std::vector<std::string>{"1 product not drawn: IfcSurfaceCurveSweptAreaSolid"});
}
