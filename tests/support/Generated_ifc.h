// IFC files built in code for the tests and the benchmarks: the STEP text around data lines, lines numbered
// as they are added, and the hostile shapes that once took minutes or gigabytes to draw.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A STEP file around the data lines.
inline std::string ifcText(const std::string& data, const std::string& schema = "IFC4") {
    // The data is put in as it stands, directly before ENDSEC, so its last line must bring its own
    // line break.
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('fixture.ifc','2025-03-04T05:06:07',(''),(''),'','','');\nFILE_SCHEMA(('" +
           schema + "'));\nENDSEC;\nDATA;\n" + data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Lines of a STEP file built in code: each entity gets the next instance number.
class StepLines {
public:
    // The first number must lie above those of the lines that the text is joined to: Origin takes
    // #1 to #5, and product and box refer to its #4 and #5.
    explicit StepLines(int first = 1000) : next_(first) {}
    std::string text;
    // The reference returned can go straight into another entity's text. In nested calls the inner
    // line is written first, because its reference is needed to build the outer entity.
    std::string add(const std::string& entity) {
        std::string ref = "#" + std::to_string(next_++);
        text += ref + "=" + entity + ";\n";
        return ref;
    }
    // No references give "()", an empty STEP list.
    static std::string list(const std::vector<std::string>& refs) {
        std::string out = "(";
        for (size_t k = 0; k < refs.size(); ++k)
            out += (k ? "," : "") + refs[k];
        return out + ")";
    }
    // A product at that placement with those body items; answers its instance number.
    uint64_t product(const std::string& entity, const std::vector<std::string>& items,
                     const std::string& placement = "#4") {
        // The type is written as 'SweptSolid' whatever the items are, also for breps, clippings
        // and face sets.
        std::string rep = add("IFCSHAPEREPRESENTATION($,'Body','SweptSolid'," + list(items) + ")");
        std::string shape = add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + rep + "))");
        // Read after the representation and the shape have taken their numbers and before the
        // product takes its own; moved up or down, it would name another line. The same number,
        // added to a 1 with eighteen zeros, makes the product's identifier, so two products of one
        // StepLines never share one.
        uint64_t number = uint64_t(next_);
        add(entity + "('" + std::to_string(1000000000000000000ull + number) + "',$,'E',$,$," + placement +
            "," + shape + ",$,$)");
        // A bare number: a caller that refers to the product puts the # before it, as the
        // opening's relation to its wall does.
        return number;
    }
    std::string point(double x, double y, double z) {
        return add("IFCCARTESIANPOINT((" + real(x) + "," + real(y) + "," + real(z) + "))");
    }
    // The two-coordinate form is for curves that lie in a profile or a boundary plane; the number
    // of arguments alone chooses between the two.
    std::string point(double x, double y) {
        return add("IFCCARTESIANPOINT((" + real(x) + "," + real(y) + "))");
    }
    // A box extruded up from a rectangle of that size centred at the origin.
    std::string box(double w, double d, double h) {
        // The profile and the solid are given no position of their own, so the box stands on z = 0
        // and reaches from -w/2 to w/2 and from -d/2 to d/2.
        std::string profile = add("IFCRECTANGLEPROFILEDEF(.AREA.,$,$," + real(w) + "," + real(d) + ")");
        return add("IFCEXTRUDEDAREASOLID(" + profile + ",$,#5," + real(h) + ")");
    }
    // A real in STEP needs a decimal point, which the stream leaves out for whole values.
    // Seventeen digits are enough to read the same double back.
    static std::string real(double v) {
        std::ostringstream out;
        out.precision(17);
        out << v;
        std::string s = out.str();
        // The point goes before an exponent if there is one, else at the end: 1000 becomes "1000."
        // and 1e+20 becomes "1.e+20". Without an e, find answers npos and min turns that into the
        // length.
        if (s.find('.') == std::string::npos)
            s.insert(std::min(s.find('e'), s.size()), ".");
        return s;
    }

private:
    int next_;
};

// Ends with a line break, so that lines of a StepLines can follow directly. The number #3 serves
// as the axes of maps and bounded half spaces, #4 as the default placement and #5 as the direction
// of extrusions.
const std::string Origin = "#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n"
                           "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
                           "#4=IFCLOCALPLACEMENT($,#3);\n#5=IFCDIRECTION((0.,0.,1.));\n";

// A product's placement at the origin, its body the items given (by their instance numbers).
inline std::string product(int number, const std::string& entity, const std::string& items,
                           const std::string& more = "$") {
    // The helper lines get the product's number with a digit appended, not added: product 100
    // writes #1001, #1002 and #100. Other lines must keep clear of all three. The representation
    // refers to the items by the text given, so several are passed with commas between them, each
    // with its #.
    std::string n = std::to_string(number);
    return "#" + n + "1=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + items + "));\n#" + n +
           "2=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + n + "1));\n#" + n + "=" + entity + "('" +
           std::to_string(1000000000000000000ull + uint64_t(number)) + "',$,'" + entity + "',$,$,#4,#" + n +
           "2,$," + more + ");\n";
}

// What every model here starts with: a project, the origin's placement, the axes.
const std::string Start = "#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n"
                          "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
                          "#4=IFCLOCALPLACEMENT($,#3);\n#5=IFCDIRECTION((0.,0.,1.));\n"
                          "#6=IFCDIRECTION((0.,0.,-1.));\n#7=IFCAXIS2PLACEMENT2D(#8,$);\n"
                          "#8=IFCCARTESIANPOINT((0.,0.));\n";

// An extrusion along z of a rectangle of the given size centred at (x, y): instance number n, with the
// numbers n+1 ... n+4 for its parts.
inline std::string box(int n, double x, double y, double w, double h, double z0, double depth) {
    // Whole values get the point that a STEP real needs, 5000 becoming "5000."; 0.5 has one
    // already. The stream keeps its default of six significant digits, fewer than StepLines::real
    // writes.
    auto s = [](double v) {
        std::ostringstream out;
        out << v << (v == std::floor(v) ? "." : "");
        return out.str();
    };
    std::string k = std::to_string(n);
    // The point is n+1, the axes n+2, the profile n+3 and the solid n itself. The profile sits on
    // #7 and the extrusion runs along #5, so these lines need Start: Origin has no #7.
    return "#" + std::to_string(n + 1) + "=IFCCARTESIANPOINT((" + s(x) + "," + s(y) + "," + s(z0) + "));\n#" +
           std::to_string(n + 2) + "=IFCAXIS2PLACEMENT3D(#" + std::to_string(n + 1) + ",$,$);\n#" +
           std::to_string(n + 3) + "=IFCRECTANGLEPROFILEDEF(.AREA.,$,#7," + s(w) + "," + s(h) + ");\n#" + k +
           "=IFCEXTRUDEDAREASOLID(#" + std::to_string(n + 3) + ",#" + std::to_string(n + 2) + ",#5," +
           s(depth) + ");\n";
}

// A closed mesh of prisms from y -500 to y 500, each over a polygon in the xz plane that its first corner
// sees whole, every triangle running the same way round: the coordinates of its point list and the
// indices of its triangles as a file writes them.
struct PrismMesh {
    // Each is a whole STEP list with its outer brackets, ready to be put into an entity as it is.
    std::string points, triangles;
};

inline PrismMesh prismMesh(const std::vector<std::vector<std::array<double, 2>>>& polygons) {
    PrismMesh mesh;
    // The indices in the file count from 1 and run on through all polygons, while the loops below
    // count from 0 within one polygon. This is the offset between the two.
    size_t first = 1;
    // The first triangle also opens the outer list, and the end of the function closes it. The
    // points do the same, so at least one polygon with corners is needed for the brackets to
    // match.
    auto triangle = [&](size_t a, size_t b, size_t c) {
        mesh.triangles += (mesh.triangles.empty() ? "((" : ",(") + std::to_string(first + a) + "," +
                          std::to_string(first + b) + "," + std::to_string(first + c) + ")";
    };
    for (const auto& polygon : polygons) {
        size_t count = polygon.size();
        // The ring at y -500 is written whole before the ring at y 500, so corner k of the near
        // end is k and the same corner of the far end is count + k. The triangles below rely on
        // this order.
        for (double y : {-500.0, 500.0})
            for (auto [x, z] : polygon)
                mesh.points += std::string(mesh.points.empty() ? "((" : ",(") + std::to_string(x) + "," +
                               std::to_string(y) + "," + std::to_string(z) + ")";
        // Each edge of the polygon gives two triangles of the side. With k and next taken round by
        // the remainder, the last edge leads back to corner 0.
        for (size_t k = 0; k < count; ++k) {
            size_t next = (k + 1) % count;
            triangle(k, next, count + next);
            triangle(k, count + next, count + k);
            // The ends are fans from corner 0, so the two edges that touch it give no triangle. A
            // square gets two at each end and eight on its sides, 12 in all; 10,000 corners give
            // 20,000 + 2 * 9,998 = 39,996.
            if (k > 0 && next > 0) {
                // The near end runs against the order of the corners and the far end along it. An
                // edge shared by two triangles is thereby run through once in each direction,
                // which keeps the whole mesh facing one way.
                triangle(0, next, k);
                triangle(count, count + k, count + next);
            }
        }
        // Both rings of this polygon have been numbered, so the next one starts two rings further
        // on.
        first += 2 * count;
    }
    mesh.points += ")";
    mesh.triangles += ")";
    return mesh;
}

// A polygon of that many corners round (0, 1500) in the xz plane, of radius 500.
inline std::vector<std::array<double, 2>> roundPolygon(int corners) {
    // Convex, so the first corner sees the whole polygon, as the fans of prismMesh require. With z
    // from 1000 to 2000 it fits within a wall of height 3000.
    std::vector<std::array<double, 2>> round;
    for (int k = 0; k < corners; ++k) {
        double a = 2 * std::numbers::pi * k / corners;
        round.push_back({500 * std::cos(a), 1500 + 500 * std::sin(a)});
    }
    return round;
}

// A file of a few MB that took from half a minute to minutes to draw, built onto lines that start with
// Origin.
struct HostileShape {
    const char* name;
    // Appends the shape's lines, its products included, to the lines given. Nothing is built until
    // it is called, so listing the shapes costs little.
    std::function<void(StepLines&)> make;
};

inline std::vector<HostileShape> hostileShapes() {
    return {
        {"one face of 160,000 outer bounds",
         [](StepLines& lines) {
             // Three points serve all the bounds, but each bound and each loop is an instance of
             // its own: 320,000 lines that describe one and the same triangle.
             std::string a = lines.point(0, 0, 0), b = lines.point(1000, 0, 0), c = lines.point(0, 0, 1000);
             std::vector<std::string> bounds;
             for (int k = 0; k < 160000; ++k)
                 bounds.push_back(lines.add("IFCFACEOUTERBOUND(" +
                                            lines.add("IFCPOLYLOOP((" + a + "," + b + "," + c + "))") +
                                            ",.T.)"));
             std::string face = lines.add("IFCFACE(" + StepLines::list(bounds) + ")");
             lines.product("IFCSLAB", {lines.add("IFCFACETEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
         }},
        {"one face of 10,000 square holes along its diagonal",
         [](StepLines& lines) {
             // Each hole sees only the outline's far edge to its right: joining them once took seconds.
             auto loop = [&](double x0, double z0, double x1, double z1) {
                 // The corners go round in the plane y = 0. The compiler may write the four points
                 // in another order, which changes their numbers but not the loop, since each
                 // reference comes from the call that wrote its point.
                 return lines.add("IFCPOLYLOOP((" + lines.point(x0, 0, z0) + "," + lines.point(x1, 0, z0) +
                                  "," + lines.point(x1, 0, z1) + "," + lines.point(x0, 0, z1) + "))");
             };
             std::vector<std::string> bounds{
                 lines.add("IFCFACEOUTERBOUND(" + loop(0, 0, 100010, 100010) + ",.T.)")};
             // Hole k spans 10k + 2 to 10k + 8 in both x and z, so hole 0 ends at 8 and hole 1
             // begins at 12: they never touch. The last one ends at 99,998, inside the outline's
             // 100,010.
             for (int k = 0; k < 10000; ++k)
                 bounds.push_back(lines.add("IFCFACEBOUND(" +
                                            loop(k * 10 + 2, k * 10 + 2, k * 10 + 8, k * 10 + 8) + ",.T.)"));
             std::string face = lines.add("IFCFACE(" + StepLines::list(bounds) + ")");
             lines.product("IFCSLAB", {lines.add("IFCFACETEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
         }},
        {"a self-crossing profile of 4,096 points used by 20 walls",
         [](StepLines& lines) {
             std::vector<std::string> points;
             // The x values swing between a falling and a rising row, so consecutive points lie
             // far apart at first and the lines cross. As 7919 is odd, its multiples modulo 4096
             // take each value once and no two points coincide: k = 1 gives (1, 3823), k = 2 gives
             // (4094, 3550).
             for (int k = 0; k < 4096; ++k)
                 points.push_back(lines.point(k % 2 ? k : 4096 - k, (k * 7919) % 4096));
             std::string curve = lines.add("IFCPOLYLINE(" + StepLines::list(points) + ")");
             std::string profile = lines.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + curve + ")");
             // Each wall has its own extrusion, but all of them name the one profile.
             for (int k = 0; k < 20; ++k)
                 lines.product("IFCWALL", {lines.add("IFCEXTRUDEDAREASOLID(" + profile + ",$,#5,3000.)")});
             lines.product("IFCWALL", {lines.box(1000, 200, 3000)}); // drawn, where those are not read
         }},
        {"a convex opening of 40,000 triangles",
         [](StepLines& lines) {
             // A prism over a polygon of 10,000 corners, from y -500 to y 500 through the wall: its sides and
             // its two fans.
             PrismMesh mesh = prismMesh({roundPolygon(10000)});
             std::string prism = lines.add("IFCTRIANGULATEDFACESET(" +
                                           lines.add("IFCCARTESIANPOINTLIST3D(" + mesh.points + ",$)") +
                                           ",$,$," + mesh.triangles + ",$)");
             // The wall is 200 thick, from y -100 to 100, and the prism reaches 500 to either
             // side, so the hole goes right through and stays within the wall's outline.
             uint64_t wall = lines.product("IFCWALL", {lines.box(4000, 200, 3000)});
             uint64_t opening = lines.product("IFCOPENINGELEMENT", {prism});
             lines.add("IFCRELVOIDSELEMENT('0000000000000000000009',$,$,$,#" + std::to_string(wall) + ",#" +
                       std::to_string(opening) + ")");
         }},
        {"a clipped mapped item listed 3,000 times",
         [](StepLines& lines) {
             std::string body = lines.box(1000, 1000, 3000);
             // Each clipping takes the one before as its first operand, so the solids nest 30
             // deep. The planes lie at 3000 to 3029, at or above the top of the box: all the
             // clippings have to be worked out though they take nothing away.
             for (int k = 0; k < 30; ++k) {
                 std::string position =
                     lines.add("IFCAXIS2PLACEMENT3D(" + lines.point(0, 0, 3000 + k) + ",$,$)");
                 std::string half =
                     lines.add("IFCHALFSPACESOLID(" + lines.add("IFCPLANE(" + position + ")") + ",.F.)");
                 body = lines.add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + body + "," + half + ")");
             }
             std::string rep = lines.add("IFCSHAPEREPRESENTATION($,'Body','Clipping',(" + body + "))");
             std::string map = lines.add("IFCREPRESENTATIONMAP(#3," + rep + ")");
             // Placed at the origin with no axes and no scale given, the operator leaves the
             // mapped shape where it is.
             std::string op = lines.add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,$,$)");
             std::string item = lines.add("IFCMAPPEDITEM(" + map + "," + op + ")");
             // The list holds one reference 3,000 times, not 3,000 mapped items.
             lines.product("IFCWALL", std::vector<std::string>(3000, item));
         }},
        {"one face of 100,000 corners between a circle round its centre and a larger one",
         [](StepLines& lines) {
             // Every other corner near the centre: its spikes once made ear clipping quadratic.
             std::vector<std::string> points;
             for (int k = 0; k < 100000; ++k) {
                 // Even corners lie 100 from the centre and odd ones 5000, so the outline runs out
                 // and back 50,000 times.
                 double a = 2 * std::numbers::pi * k / 100000, r = k % 2 ? 5000 : 100;
                 points.push_back(lines.point(r * std::cos(a), 0, r * std::sin(a)));
             }
             std::string loop = lines.add("IFCPOLYLOOP(" + StepLines::list(points) + ")");
             std::string face =
                 lines.add("IFCFACE((" + lines.add("IFCFACEOUTERBOUND(" + loop + ",.T.)") + "))");
             lines.product("IFCSLAB", {lines.add("IFCFACETEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
         }},
        {"one face with 100 copies of one hole of 10,000 points",
         [](StepLines& lines) {
             // The square reaches 6000 from the centre and the hole 5000, so the hole stays clear
             // of the outline.
             auto square = lines.add("IFCPOLYLOOP((" + lines.point(-6000, 0, -6000) + "," +
                                     lines.point(6000, 0, -6000) + "," + lines.point(6000, 0, 6000) + "," +
                                     lines.point(-6000, 0, 6000) + "))");
             std::vector<std::string> points;
             for (int k = 0; k < 10000; ++k) {
                 double a = 2 * std::numbers::pi * k / 10000;
                 points.push_back(lines.point(5000 * std::cos(a), 0, 5000 * std::sin(a)));
             }
             std::string hole = lines.add("IFCPOLYLOOP(" + StepLines::list(points) + ")");
             std::vector<std::string> bounds{lines.add("IFCFACEOUTERBOUND(" + square + ",.T.)")};
             // Each bound is a new instance naming the same loop: the file holds 10,000 points for
             // the hole, but a reader that takes each bound by itself goes through 1,000,000.
             for (int k = 0; k < 100; ++k)
                 bounds.push_back(lines.add("IFCFACEBOUND(" + hole + ",.T.)"));
             std::string face = lines.add("IFCFACE(" + StepLines::list(bounds) + ")");
             lines.product("IFCSLAB", {lines.add("IFCFACETEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
         }},
        {"1,000 face sets over one shared list of 100,000 points",
         [](StepLines& lines) {
             std::string points = "(";
             // A grid of 100 rows with 1,000 points each, 10 apart in x and z, with y going
             // through 0 to 6. The point of this k has the index k + 1 in the triangles.
             for (int k = 0; k < 100000; ++k)
                 points += std::string(k ? ",(" : "(") + std::to_string(k % 1000 * 10) + ".," +
                           std::to_string(k % 7) + ".," + std::to_string(k / 1000 * 10) + ".)";
             std::string list = lines.add("IFCCARTESIANPOINTLIST3D(" + points + "),$)");
             // Each set a strip of 98 triangles along one row of the grid of points, standing upright.
             for (int s = 0; s < 1000; ++s) {
                 // Triangles reach 1,000 points on, into the next row, so strips start in the
                 // first 99 rows or at the point after such a row's end. After each 99 sets the
                 // start moves on by 100 points: set 100 begins at 1 * 1000 + 1 * 100 + 1 = 1101,
                 // its first triangle being 1101, 1102, 2101. The largest index used is 99,998,
                 // within the list.
                 int row = s % 99, from = row * 1000 + s / 99 * 100 + 1;
                 std::string triangles = "(";
                 for (int k = 0; k < 98; ++k)
                     triangles += std::string(k ? ",(" : "(") + std::to_string(from + k) + "," +
                                  std::to_string(from + k + 1) + "," + std::to_string(from + k + 1000) + ")";
                 lines.product("IFCSLAB",
                               {lines.add("IFCTRIANGULATEDFACESET(" + list + ",$,$," + triangles + "),$)")});
             }
         }},
    };
}

// Files whose shapes go past the budgets, each beside a plain wall that must still be drawn: what a shape
// or the model may take is asked as points, loops and planes are read, before a mesh is built or kept.
inline std::vector<HostileShape> budgetShapes() {
    // A star of that many corners round the origin, between radii of 1000 and 2000: no convex piece of it
    // is larger than a triangle.
    auto star = [](StepLines& lines, int corners) {
        std::vector<std::string> points;
        for (int k = 0; k < corners; ++k) {
            // Even corners are the tips at 2000 and odd ones the notches at 1000. The number of
            // corners must be even, or two tips would meet where the outline closes.
            double a = 2 * std::numbers::pi * k / corners, r = k % 2 ? 1000 : 2000;
            points.push_back(lines.point(r * std::cos(a), r * std::sin(a)));
        }
        // The polyline closes by naming its first point again, not by a second point at the same
        // place.
        points.push_back(points.front());
        return lines.add("IFCPOLYLINE(" + StepLines::list(points) + ")");
    };
    // A wall clipped above 2000 within that boundary.
    auto clipped = [](StepLines& lines, const std::string& boundary, const std::string& placement) {
        // The plane and the box are written anew for each wall, while the boundary is passed in,
        // so that many walls can name a single one.
        std::string plane = lines.add(
            "IFCPLANE(" + lines.add("IFCAXIS2PLACEMENT3D(" + lines.point(0, 0, 2000) + ",$,$)") + ")");
        // The boundary's flat coordinates are laid out on #3, the axes at the origin.
        std::string half = lines.add("IFCPOLYGONALBOUNDEDHALFSPACE(" + plane + ",.F.,#3," + boundary + ")");
        return lines.product("IFCWALL",
                             {lines.add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," +
                                        lines.box(4000, 200, 3000) + "," + half + ")")},
                             placement);
    };
    // Goes in after the costly shape, so a reader that gives up the whole model there would lose
    // it.
    auto wall = [](StepLines& lines) {
        lines.product("IFCWALL", {lines.box(1000, 200, 3000)});
    };
    // The helpers are captured by value because the functions are called after this one has
    // returned, when its locals are gone.
    return {
        {"300 maps of 786,432 triangles each",
         [wall](StepLines& lines) {
             // Each map places the one below four times: eight levels above a box.
             std::vector<std::string> ops;
             // The four copies are halved in size and moved to (0, 0), (3000, 0), (0, 3000) and
             // (3000, 3000).
             for (int k = 0; k < 4; ++k)
                 ops.push_back(lines.add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$," +
                                         lines.point(k % 2 * 3000.0, k / 2 * 3000.0, 0) + ",0.5,$)"));
             auto map = [&](const std::vector<std::string>& items) {
                 return lines.add("IFCREPRESENTATIONMAP(#3," +
                                  lines.add("IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation'," +
                                            StepLines::list(items) + ")") +
                                  ")");
             };
             auto fourOf = [&](const std::string& below) {
                 std::vector<std::string> items;
                 for (const std::string& op : ops)
                     items.push_back(lines.add("IFCMAPPEDITEM(" + below + "," + op + ")"));
                 return items;
             };
             std::string level = map({lines.box(1000, 1000, 1000)});
             // Seven rounds over a box of 12 triangles make 12 * 4^7 = 196,608; the fourOf in the
             // loop below is the eighth and makes 786,432.
             for (int k = 0; k < 7; ++k)
                 level = map(fourOf(level));
             // The top map is a new instance for each product, so a mesh kept by map cannot be
             // shared between the 300, though all levels below are common to them.
             for (int k = 0; k < 300; ++k)
                 lines.product("IFCBUILDINGELEMENTPROXY",
                               {lines.add("IFCMAPPEDITEM(" + map(fourOf(level)) + "," + ops[0] + ")")});
             wall(lines);
         }},
        {"an edge loop of 5,000 edges along one 20,000-point polyline",
         [wall](StepLines& lines) {
             std::vector<std::string> points;
             for (int k = 0; k < 20000; ++k)
                 points.push_back(lines.point(k % 2 * 10.0, k, 0));
             std::string curve = lines.add("IFCPOLYLINE(" + StepLines::list(points) + ")");
             // One vertex serves as both the start and the end of the edge; it stands at the
             // polyline's first point.
             std::string ends = lines.add("IFCVERTEXPOINT(" + points.front() + ")");
             std::string edge = lines.add("IFCEDGECURVE(" + ends + "," + ends + "," + curve + ",.T.)");
             std::string oriented = lines.add("IFCORIENTEDEDGE(*,*," + edge + ",.T.)");
             // One oriented edge named 5,000 times: written out, the loop would have 5,000 *
             // 20,000 = 100,000,000 points from a file of some 20,000 lines.
             std::string loop =
                 lines.add("IFCEDGELOOP(" + StepLines::list(std::vector<std::string>(5000, oriented)) + ")");
             std::string face =
                 lines.add("IFCADVANCEDFACE((" + lines.add("IFCFACEOUTERBOUND(" + loop + ",.T.)") + ")," +
                           lines.add("IFCPLANE(#3)") + ",.T.)");
             lines.product("IFCSLAB", {lines.add("IFCADVANCEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
             wall(lines);
         }},
        {"one face of 5,000 inner bounds naming one loop",
         [wall](StepLines& lines) {
             std::vector<std::string> round;
             for (int k = 0; k < 100; ++k) {
                 double a = 2 * std::numbers::pi * k / 100;
                 round.push_back(lines.point(500 + 100 * std::cos(a), 0, 500 + 100 * std::sin(a)));
             }
             std::string hole = lines.add("IFCPOLYLOOP(" + StepLines::list(round) + ")");
             std::string outline =
                 lines.add("IFCPOLYLOOP((" + lines.point(0, 0, 0) + "," + lines.point(1000, 0, 0) + "," +
                           lines.point(1000, 0, 1000) + "," + lines.point(0, 0, 1000) + "))");
             std::vector<std::string> bounds{lines.add("IFCFACEOUTERBOUND(" + outline + ",.T.)")};
             std::string inner = lines.add("IFCFACEBOUND(" + hole + ",.T.)");
             // Odd rounds name the same bound again and even ones add a new bound on the same
             // loop, so leaving out repeated bounds still leaves over 2,500 of them, with 100
             // points each.
             for (int k = 0; k < 5000; ++k)
                 bounds.push_back(k % 2 ? inner : lines.add("IFCFACEBOUND(" + hole + ",.T.)"));
             std::string face = lines.add("IFCFACE(" + StepLines::list(bounds) + ")");
             lines.product("IFCSLAB", {lines.add("IFCFACETEDBREP(" +
                                                 lines.add("IFCCLOSEDSHELL((" + face + "))") + ")")});
             wall(lines);
         }},
        {"a polygonal bounded half space of 1,000,000 corners",
         [star, clipped, wall](StepLines& lines) {
             clipped(lines, star(lines, 1000000), "#4");
             wall(lines);
         }},
        {"1,000 walls clipped by one 20,000-corner boundary",
         [star, clipped, wall](StepLines& lines) {
             std::string boundary = star(lines, 20000);
             // The walls stand in rows of 40 at steps of 5000, more than their length of 4000, so
             // they do not touch: k = 41 is at (5000, 5000). Together they ask for 1,000 * 20,000
             // = 20,000,000 corners of a boundary that is written once.
             for (int k = 0; k < 1000; ++k)
                 clipped(lines, boundary,
                         lines.add("IFCLOCALPLACEMENT(#4," +
                                   lines.add("IFCAXIS2PLACEMENT3D(" +
                                             lines.point(k % 40 * 5000.0, k / 40 * 5000.0, 0) + ",$,$)") +
                                   ")"));
             wall(lines);
         }},
    };
}

// Shapes that each use the next one twice, twenty deep (through a twin: the same instance listed twice is
// read once, and a curve that goes round its outline twice keeps one round): the lines of the chain, and
// the item on top
// (#700, or #801 for the curves: an extrusion of the top curve, or a disk swept along it). Built onto
// Start.
struct NestedShape {
    const char* name;
    // The lines end in line breaks, and the top is a reference with its #, as product takes its
    // items.
    std::string shapes, top;
};

inline std::vector<NestedShape> nestedShapes() {
    // Writes the lines of the lowest shape and then the link twenty times, with the names in
    // braces replaced by numbers. An empty first part means that the caller has written #500
    // itself.
    auto chain = [](const std::string& first, const std::string& link) {
        std::string s = first;
        // Level k owns the ten numbers from 500 + 10k: {this} is the first and {a} to {e} the five
        // after it, while {next} is {this} of the level below. Level 1 thus gets #510 to #515 and
        // builds on #500, and level 20 ends as #700.
        for (int k = 1; k <= 20; ++k) {
            // A fresh copy each time, as the replacing uses up the names in braces.
            std::string line = link;
            for (auto [from, to] : {std::pair<std::string, int>{"{this}", 500 + 10 * k},
                                    {"{next}", 500 + 10 * (k - 1)},
                                    {"{a}", 500 + 10 * k + 1},
                                    {"{b}", 500 + 10 * k + 2},
                                    {"{c}", 500 + 10 * k + 3},
                                    {"{d}", 500 + 10 * k + 4},
                                    {"{e}", 500 + 10 * k + 5}})
                for (size_t at; (at = line.find(from)) != std::string::npos;)
                    line.replace(at, from.size(), std::to_string(to));
            s += line;
        }
        return s;
    };
    // In the maps each level holds the one below directly and once more through {c}, a mapped item
    // of its own, so the box at the bottom is reached 2^20 = 1,048,576 times. The unions go
    // through {a} in the same way. The closed curves pair a forward segment with a reversed one,
    // while the paths of the disks name one segment twice. Lines may refer to later ones, as #497
    // does to #496.
    return {
        {"maps",
         box(400, 0, 0, 100, 100, 0, 100) +
             "#499=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#400));\n#498=IFCREPRESENTATIONMAP(#3,#499);"
             "\n" +
             "#497=IFCMAPPEDITEM(#498,#496);\n#496=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2,1.,$);\n" +
             chain("#500=IFCMAPPEDITEM(#498,#496);\n",
                   "#{e}=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#{next}));\n"
                   "#{d}=IFCREPRESENTATIONMAP(#3,#{e});\n#{c}=IFCMAPPEDITEM(#{d},#496);\n"
                   "#{a}=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#{next},#{c}));\n"
                   "#{b}=IFCREPRESENTATIONMAP(#3,#{a});\n#{this}=IFCMAPPEDITEM(#{b},#496);\n"),
         "#700"},
        {"unions",
         box(500, 0, 0, 100, 100, 0, 100) + chain("", "#{a}=IFCBOOLEANRESULT(.UNION.,#{next},#{next});\n"
                                                      "#{this}=IFCBOOLEANRESULT(.UNION.,#{next},#{a});\n"),
         "#700"},
        {"composite curves",
         "#480=IFCCARTESIANPOINT((0.,0.));\n#481=IFCCARTESIANPOINT((1.,0.));\n#482=IFCCARTESIANPOINT((1.,1.))"
         ";\n"
         "#483=IFCPOLYLINE((#480,#481,#482,#480));\n#500=IFCCOMPOSITECURVE((#484,#485),.F.);\n"
         "#484=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#483);\n#485=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,."
         "F.,#483);\n" +
             chain("", "#{a}=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#{next});\n"
                       "#{c}=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#{next});\n"
                       "#{this}=IFCCOMPOSITECURVE((#{a},#{c}),.F.);\n") +
             "#800=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#700);\n#801=IFCEXTRUDEDAREASOLID(#800,#3,#5,1.);"
             "\n",
         "#801"},
        {"composite paths of swept disks",
         "#483=IFCPOLYLINE(());\n#500=IFCCOMPOSITECURVE((#484,#484),.F.);\n"
         "#484=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#483);\n" +
             chain("", "#{a}=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#{next});\n#{this}=IFCCOMPOSITECURVE(("
                       "#{a},#{a}),.F.);\n") +
             "#801=IFCSWEPTDISKSOLID(#700,1.,$,$,$);\n",
         "#801"},
        {"arcs in trimmed paths of swept disks",
         "#482=IFCCIRCLE(#3,1.);\n#483=IFCTRIMMEDCURVE(#482,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(3.)),."
         "T.,"
         ".PARAMETER.);\n#500=IFCCOMPOSITECURVE((#484,#484),.F.);\n"
         "#484=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#483);\n" +
             chain("", "#{a}=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#{next});\n#{this}=IFCCOMPOSITECURVE(("
                       "#{a},#{a}),.F.);\n") +
             "#801=IFCSWEPTDISKSOLID(#700,0.1,$,1.,1.E9);\n",
         "#801"},
    };
}

// A model of a nested shape as the proxy #100, beside a plain box as the proxy #110.
inline std::string nestedModel(const NestedShape& nested) {
    // The numbers must not meet: the plain box takes #30 to #33, the two products #100, #110 and,
    // with a digit appended, #1001, #1002, #1101 and #1102, while the nested shapes stay between
    // #400 and #801. The plain box stands at x = 5000, away from the nested shape round the
    // origin.
    return Start + nested.shapes + box(30, 5000, 0, 100, 100, 0, 100) +
           product(100, "IFCBUILDINGELEMENTPROXY", nested.top, "$") +
           product(110, "IFCBUILDINGELEMENTPROXY", "#30", "$");
}

} // namespace testing_support
