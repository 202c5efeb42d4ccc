// The shapes a model view draws take whatever numbers a model file holds: the triangulator gets loops of any
// points (not finite, huge, repeated, crossing), the renderer bodies and cuts of any floats and planes, and
// the shape reader a file whose profiles, faces, openings and clippings carry the input's numbers.
#include "platform/pelorin/Model_view.h"
#include "platform/pelorin/geometry/Triangulation.h"
#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/pelorin/step/Step_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes the input's bytes in turn: raw doubles and floats reach every value, not finite ones too; past the
// end, zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T> T raw() {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // A number as a file writes it: small ones often, and the extremes.
    std::string text() {
        static const char* const extremes[] = {"0.", "1.E308", "-1.E308", "1.E-308", "1.E200", "4.9E-324"};
        uint8_t choice = byte();
        if (choice < 6)
            return extremes[choice];
        char out[32];
        std::snprintf(out, sizeof out, "%.17g", choice < 128 ? double(int8_t(byte())) : raw<double>());
        std::string s = out;
        if (s.find_first_of("ni") != std::string::npos) // not finite: a file cannot say it
            return "1.E300";
        if (s.find('.') == std::string::npos) // a real has its point
            s.insert(std::min(s.find('e'), s.size()), ".");
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void triangulateLoops(Input& in) {
    std::vector<std::vector<pelorin::P2>> flat;
    std::vector<std::vector<pelorin::Vec3>> space;
    for (int l = 0, loops = 1 + in.byte() % 5; l < loops; ++l) {
        flat.emplace_back();
        space.emplace_back();
        for (int k = 0, n = in.byte() % 24; k < n; ++k) {
            // Repeated points are common in files: a point taken again by index.
            pelorin::P2 p = in.byte() < 32 && !flat[0].empty()
                                ? flat[0][in.byte() % flat[0].size()]
                                : pelorin::P2{in.raw<double>(), in.raw<double>()};
            flat.back().push_back(p);
            space.back().push_back({p.x, in.raw<double>(), p.y});
        }
    }
    std::vector<uint32_t> triangles;
    pelorin::triangulate(flat, triangles);
    pelorin::triangulateFace(space, triangles);
}

// Bodies and cuts given as they are stored, drawn by the view: each object's own triangles in two parts
// with cuts of their own, now and then a range of a shared mesh placed, and the object's cuts over all.
void drawShapes(Input& in) {
    pelorin::Model model;
    auto geometry = std::make_shared<pelorin::ModelGeometry>();
    geometry->chunks.emplace_back();
    pelorin::ModelGeometry::Chunk& chunk = geometry->chunks.back();
    pelorin::SharedMesh& shared = geometry->meshes.emplace_back();
    for (int k = 0, n = 1 + in.byte() % 16; k < n; ++k)
        shared.vertices.push_back({in.raw<double>(), in.raw<double>(), in.raw<double>()});
    for (int k = 0, n = 3 * (in.byte() % 12); k < n; ++k)
        shared.indices.push_back(in.byte() % (shared.vertices.size() + 1)); // one beyond now and then
    auto cuts = [&](uint32_t& first, uint32_t& count) {
        first = uint32_t(geometry->cuts.size());
        count = in.byte() % 4;
        for (uint32_t c = 0; c < count; ++c) {
            geometry->cuts.push_back({uint32_t(geometry->planes.size()), uint32_t(in.byte() % 6)});
            for (uint32_t q = 0; q < geometry->cuts.back().planes; ++q)
                geometry->planes.push_back(
                    {in.raw<double>(), in.raw<double>(), in.raw<double>(), in.raw<double>()});
        }
    };
    for (uint64_t k = 1, objects = 1 + in.byte() % 4; k <= objects; ++k) {
        uint64_t id = uint64_t(1) << 32 | k; // as the first file's objects
        pelorin::ObjectSpec spec;
        spec.id = id;
        spec.entity = k % 2 ? u"IfcWall" : u"IfcSlab";
        model.add(spec);
        pelorin::ObjectShape shape;
        shape.id = id;
        shape.origin = {in.raw<double>(), in.raw<double>(), in.raw<double>()};
        shape.point = in.byte() < 32;
        shape.firstVertex = uint32_t(chunk.vertices.size());
        shape.vertices = shape.point ? 1 : 1 + in.byte() % 16;
        for (uint32_t k = 0; k < shape.vertices; ++k)
            chunk.vertices.push_back({in.raw<float>(), in.raw<float>(), in.raw<float>()});
        shape.firstIndex = uint32_t(chunk.indices.size());
        shape.indices = shape.point ? 0 : 3 * (in.byte() % 12);
        for (uint32_t k = 0; k < shape.indices; ++k)
            chunk.indices.push_back(in.byte() % (shape.vertices + 1)); // one beyond its vertices now and then
        shape.firstPart = uint32_t(geometry->parts.size());
        if (!shape.point) {
            cuts(shape.firstCut, shape.cuts);
            uint32_t split = 3 * (in.byte() % (shape.indices / 3 + 1));
            for (auto [first, end] : {std::pair{0u, split}, std::pair{split, shape.indices}}) {
                pelorin::ShapePart& part = geometry->parts.emplace_back();
                part.firstIndex = first;
                part.indices = end - first;
                cuts(part.firstCut, part.cuts);
            }
            if (in.byte() < 128) {
                pelorin::ShapePart& part = geometry->parts.emplace_back();
                part.mesh = 0;
                auto triangles = uint32_t(shared.indices.size() / 3);
                uint32_t first = in.byte() % (triangles + 1);
                part.firstIndex = 3 * first;
                part.indices = 3 * (in.byte() % (triangles - first + 1));
                part.placement = uint32_t(geometry->placements.size());
                pelorin::Transform& placement = geometry->placements.emplace_back();
                for (pelorin::Vec3* axis : {&placement.x, &placement.y, &placement.z, &placement.o})
                    *axis = {in.raw<double>(), in.raw<double>(), in.raw<double>()};
                cuts(part.firstCut, part.cuts);
            }
        }
        shape.parts = uint32_t(geometry->parts.size()) - shape.firstPart;
        geometry->shapes.push_back(shape);
    }
    model.geometry = pelorin::Shapes(geometry);
    pelorin::ViewCamera camera;
    camera.direction = {in.raw<double>(), in.raw<double>(), in.raw<double>()};
    camera.projection = in.byte() % 2 ? pelorin::Projection::Perspective : pelorin::Projection::Oblique;
    std::vector<uint8_t> picture(48 * 32 * 3);
    pelorin::renderView(model, camera, 0, 0xFFFFFF, 48, 32, picture.data());
}

// A model file read as a model load reads it, its shapes drawn.
void readAndDraw(std::string text) {
    pelorin::step::File file;
    if (!file.parse(std::move(text), pelorin::step::Parsing::OnDemand))
        return;
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(file, 1, u"fuzz.ifc", model, problems);
    model.geometry = pelorin::readGeometry(file, model.schema, 1);
    std::vector<uint8_t> picture(48 * 32 * 3);
    pelorin::renderView(model, {}, 0, 0xFFFFFF, 48, 32, picture.data());
}

// A wall with a profile with voids under a scaling, a face with holes on a placement, an opening and a
// clipping, a beam of a trimmed outline, a solid of revolution and a swept disk, a column of sections
// tapered or not, a constructive solid of primitives and a pipe along part of an arc: every number from
// the input.
void readFile(Input& in) {
    auto n = [&] {
        return in.text();
    };
    // That many numbers, parted by commas, taken in turn: an expression takes the input once at most, as
    // the operands of + are taken in no set order, so that a corpus file means one model for every
    // compiler.
    auto numbers = [&](int count) {
        std::string out;
        for (int k = 0; k < count; ++k)
            out += (k ? "," : "") + in.text();
        return out;
    };
    std::string text = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
                       "#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n"
                       "#2=IFCCARTESIANPOINT((" +
                       numbers(3) + "));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n#4=IFCLOCALPLACEMENT($,#3);\n";
    text += "#5=IFCCARTESIANPOINT((" + numbers(3) +
            "));\n#6=IFCAXIS2PLACEMENT3D(#5,$,$);\n#7=IFCLOCALPLACEMENT(#4,#6);\n";
    int next = 10;
    auto polyline = [&](int points) {
        std::string refs;
        for (int k = 0; k < points; ++k) {
            text += "#" + std::to_string(next) + "=IFCCARTESIANPOINT((" + numbers(2) + "));\n";
            refs += (k ? ",#" : "#") + std::to_string(next++);
        }
        text += "#" + std::to_string(next) + "=IFCPOLYLINE((" + refs + "));\n";
        return next++;
    };
    int outer = polyline(3 + in.byte() % 6), hole1 = polyline(3 + in.byte() % 4),
        hole2 = polyline(3 + in.byte() % 4);
    text += "#100=IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#" + std::to_string(outer) + ",(#" +
            std::to_string(hole1) + ",#" + std::to_string(hole2) + "));\n";
    text += "#101=IFCCARTESIANTRANSFORMATIONOPERATOR2D($,$,#5," + n() +
            ");\n"
            "#102=IFCDERIVEDPROFILEDEF(.AREA.,$,#100,#101,$);\n";
    text += "#103=IFCDIRECTION((" + numbers(3) + "));\n";
    text += "#104=IFCEXTRUDEDAREASOLID(#102,$,#103," + n() + ");\n";
    text += std::string("#105=IFCPLANE(#3);\n#106=IFCHALFSPACESOLID(#105,.") + (in.byte() % 2 ? "T" : "F") +
            ".);\n"
            "#107=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#104,#106);\n";
    // A face with two holes, its points in space.
    std::string bounds;
    for (int b = 0; b < 3; ++b) {
        std::string refs;
        for (int k = 0, points = 3 + in.byte() % 5; k < points; ++k) {
            text += "#" + std::to_string(next) + "=IFCCARTESIANPOINT((" + numbers(3) + "));\n";
            refs += (k ? ",#" : "#") + std::to_string(next++);
        }
        text += "#" + std::to_string(next) + "=IFCPOLYLOOP((" + refs + "));\n#" + std::to_string(next + 1) +
                (b == 0 ? "=IFCFACEOUTERBOUND(#" : "=IFCFACEBOUND(#") + std::to_string(next) + ",.T.);\n";
        bounds += (b ? ",#" : "#") + std::to_string(next + 1);
        next += 2;
    }
    text += "#110=IFCFACE((" + bounds +
            "));\n#111=IFCCLOSEDSHELL((#110));\n#112=IFCFACETEDBREP(#111);\n"
            "#113=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#107,#112));\n"
            "#114=IFCPRODUCTDEFINITIONSHAPE($,$,(#113));\n"
            "#115=IFCWALL('0000000000000000000002',$,'W',$,$,#7,#114,$,$);\n"
            // An opening: a box of the input's size.
            "#120=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6," +
            numbers(2) + ");\n";
    text += "#121=IFCEXTRUDEDAREASOLID(#120,$,#103," + n() +
            ");\n"
            "#122=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#121));\n"
            "#123=IFCPRODUCTDEFINITIONSHAPE($,$,(#122));\n"
            "#124=IFCOPENINGELEMENT('0000000000000000000003',$,'O',$,$,#7,#123,$,$);\n"
            "#125=IFCRELVOIDSELEMENT('0000000000000000000004',$,$,$,#115,#124);\n";
    // A beam whose profile is the outline trimmed by a point or a parameter at each end, either way round.
    std::string from = n(), to = n(), sense = in.byte() % 2 ? ".T." : ".F.",
                master = in.byte() % 2 ? ".PARAMETER." : ".CARTESIAN.";
    text += "#130=IFCTRIMMEDCURVE(#" + std::to_string(outer) + ",(#10,IFCPARAMETERVALUE(" + from +
            ")),(#11,IFCPARAMETERVALUE(" + to + "))," + sense + "," + master +
            ");\n"
            "#131=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#130);\n"
            "#132=IFCEXTRUDEDAREASOLID(#131,$,#103," +
            n() +
            ");\n"
            "#133=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#132));\n"
            "#134=IFCPRODUCTDEFINITIONSHAPE($,$,(#133));\n"
            "#135=IFCBEAM('0000000000000000000005',$,'B',$,$,#7,#134,$,$);\n";
    // A member of the profile with voids turned about an axis, and a pipe along a path in space.
    std::string axis[3] = {n(), n(), n()}, angle = n(), radius = n(), bore = n(), pathRefs;
    for (int k = 0, points = 1 + in.byte() % 6; k < points; ++k) {
        std::string p[3] = {n(), n(), n()};
        text +=
            "#" + std::to_string(next) + "=IFCCARTESIANPOINT((" + p[0] + "," + p[1] + "," + p[2] + "));\n";
        pathRefs += (k ? ",#" : "#") + std::to_string(next++);
    }
    text += "#140=IFCDIRECTION((" + axis[0] + "," + axis[1] + "," + axis[2] +
            "));\n#141=IFCAXIS1PLACEMENT(#5,#140);\n#142=IFCREVOLVEDAREASOLID(#100,$,#141," + angle +
            ");\n#143=IFCPOLYLINE((" + pathRefs + "));\n#144=IFCSWEPTDISKSOLID(#143," + radius + "," + bore +
            ",$,$);\n#145=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#142,#144));\n"
            "#146=IFCPRODUCTDEFINITIONSHAPE($,$,(#145));\n"
            "#147=IFCMEMBER('0000000000000000000006',$,'M',$,$,#7,#146,$,$);\n";
    // A type's shape of a clipped item and a solid, mapped at a scale.
    text += "#150=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#107,#121));\n"
            "#151=IFCREPRESENTATIONMAP(#3,#150);\n"
            "#152=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#5," +
            n() +
            ",$);\n"
            "#153=IFCMAPPEDITEM(#151,#152);\n"
            "#154=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#153,#153));\n"
            "#155=IFCPRODUCTDEFINITIONSHAPE($,$,(#154));\n"
            "#156=IFCBUILDINGELEMENTPROXY('0000000000000000000007',$,'N',$,$,#7,#155,$,$);\n";
    // A column of sections: a rounded rectangle tapered to a scaled copy, a trapezium, an asymmetric I and a
    // hollow rectangle with fillets.
    text += "#160=IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,$," + numbers(3) + ");\n";
    text += "#161=IFCCARTESIANTRANSFORMATIONOPERATOR2D($,$,#5," + n() +
            ");\n#162=IFCDERIVEDPROFILEDEF(.AREA.,$,#160,#161,$);\n";
    text += "#163=IFCEXTRUDEDAREASOLIDTAPERED(#160,$,#103," + n() + ",#162);\n";
    text += "#164=IFCTRAPEZIUMPROFILEDEF(.AREA.,$,$," + numbers(4) + ");\n";
    text += "#165=IFCEXTRUDEDAREASOLIDTAPERED(#164,$,#103," + n() + ",#160);\n";
    text += "#166=IFCASYMMETRICISHAPEPROFILEDEF(.AREA.,$,$";
    for (int k = 0; k < 7; ++k)
        text += "," + n();
    text += ",$,$,$,$,$);\n#167=IFCEXTRUDEDAREASOLID(#166,$,#103,1.);\n";
    text += "#168=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,$";
    for (int k = 0; k < 5; ++k)
        text += "," + n();
    text += ");\n#169=IFCEXTRUDEDAREASOLID(#168,$,#103,1.);\n"
            "#170=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#163,#165,#167,#169));\n"
            "#171=IFCPRODUCTDEFINITIONSHAPE($,$,(#170));\n"
            "#172=IFCCOLUMN('0000000000000000000008',$,'C',$,$,#7,#171,$,$);\n";
    // Primitives of the input's sizes in a constructive solid: a block less a cylinder, with a pyramid, a
    // cone and a sphere added.
    text += "#180=IFCBLOCK(#6," + numbers(3) + ");\n";
    text += "#181=IFCRIGHTCIRCULARCYLINDER(#6," + numbers(2) + ");\n";
    text += "#182=IFCRECTANGULARPYRAMID(#6," + numbers(3) + ");\n";
    text += "#183=IFCRIGHTCIRCULARCONE(#6," + numbers(2) + ");\n";
    text += "#184=IFCSPHERE(#6," + n() + ");\n";
    text += "#185=IFCBOOLEANRESULT(.DIFFERENCE.,#180,#181);\n#186=IFCBOOLEANRESULT(.UNION.,#185,#182);\n"
            "#187=IFCBOOLEANRESULT(.UNION.,#186,#183);\n#188=IFCBOOLEANRESULT(.DIFFERENCE.,#187,#184);\n"
            "#189=IFCCSGSOLID(#188);\n#190=IFCSHAPEREPRESENTATION($,'Body','CSG',(#189,#184));\n"
            "#191=IFCPRODUCTDEFINITIONSHAPE($,$,(#190));\n"
            "#192=IFCFOOTING('0000000000000000000009',$,'F',$,$,#7,#191,$,$);\n";
    // A pipe along the path in space and on round an arc in space, between two parameters.
    text += "#200=IFCCIRCLE(#6," + n() + ");\n";
    text += "#201=IFCTRIMMEDCURVE(#200,(IFCPARAMETERVALUE(" + n() + ")),";
    text += "(IFCPARAMETERVALUE(" + n() + ")),.T.,.PARAMETER.);\n";
    text += "#202=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#143);\n"
            "#203=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.," +
            std::string(in.byte() % 2 ? ".T." : ".F.") +
            ",#201);\n#204=IFCCOMPOSITECURVE((#202,#203),.F.);\n";
    text += "#205=IFCSWEPTDISKSOLID(#204," + n() + ",$,";
    text += n() + ",";
    text += n() + ");\n#206=IFCSHAPEREPRESENTATION($,'Body','AdvancedSweptSolid',(#205));\n"
                  "#207=IFCPRODUCTDEFINITIONSHAPE($,$,(#206));\n"
                  "#208=IFCPIPESEGMENT('0000000000000000000010',$,'P',$,$,#7,#207,$,$);\n"
                  "ENDSEC;\nEND-ISO-10303-21;\n";
    readAndDraw(std::move(text));
}

// A model file built of instances, numbered as they are added, their numbers and counts from the input.
// Each call takes the input in turn: an expression calls one of them at most, as the operands of + are
// taken in no set order, so that a corpus file means one model for every compiler.
class StepText {
public:
    explicit StepText(Input& in) : in_(in) {}
    // Adds an instance; answers its name ("#12").
    std::string add(const std::string& entity) {
        std::string name = "#" + std::to_string(next_++);
        data_ += name + "=" + entity + ";\n";
        return name;
    }
    // That many numbers, parted by commas.
    std::string numbers(int count) {
        std::string out;
        for (int k = 0; k < count; ++k)
            out += (k ? "," : "") + in_.text();
        return out;
    }
    std::string point(int dimensions) { return add("IFCCARTESIANPOINT((" + numbers(dimensions) + "))"); }
    // A count: mostly small, now and then up to `most`, so that the work a file asks for is hostile too.
    size_t count(size_t most) {
        uint8_t b = in_.byte();
        return b < 224 ? b % 12 : size_t(b - 223) * most / 32;
    }
    bool flag() { return in_.byte() % 2; }
    const char* logical() { return flag() ? ".T." : ".F."; }
    // An index into a list of `size` items: mostly in it, now and then 0, past it or anything at all.
    std::string index(size_t size) {
        uint8_t b = in_.byte();
        return std::to_string(b < 8 ? int64_t(in_.raw<int32_t>()) : int64_t(in_.byte() % (size + 2)));
    }
    std::string indices(int count, size_t size) {
        std::string out;
        for (int k = 0; k < count; ++k)
            out += (k ? "," : "") + index(size);
        return out;
    }
    // A list of `count` parenthesised items, each made by `item` in turn: a list of coordinates or of
    // indices as a point list or a face set writes it.
    template <class Item> static std::string tuples(size_t count, Item item) {
        std::string out = "(";
        for (size_t k = 0; k < count; ++k)
            out += std::string(k ? ",(" : "(") + item() + ")";
        return out + ")";
    }
    static std::string list(const std::vector<std::string>& items) {
        std::string out = "(";
        for (size_t k = 0; k < items.size(); ++k)
            out += (k ? "," : "") + items[k];
        return out + ")";
    }
    // A product of the given body items, placed at the origin.
    void product(const std::string& entity, const std::vector<std::string>& items) {
        std::string rep = add("IFCSHAPEREPRESENTATION($,'Body','Brep'," + list(items) + ")");
        std::string shape = add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + rep + "))");
        char id[23];
        std::snprintf(id, sizeof id, "%022u", next_);
        add(entity + "('" + id + "',$,'E',$,$,#4," + shape + ",$,$)");
    }
    std::string text() const {
        return "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" + data_ +
               "ENDSEC;\nEND-ISO-10303-21;\n";
    }

private:
    Input& in_;
    std::string data_;
    unsigned next_ = 1;
};

// Edge loops whose edges run along one polyline of many points, in faces of many bounds (a bound named
// again and again) of an advanced brep.
void edgeLoopBrep(StepText& f, Input& in) {
    std::vector<std::string> spine;
    for (size_t k = 0, n = 2 + f.count(4000); k < n; ++k)
        spine.push_back(f.point(3));
    std::string polyline = f.add("IFCPOLYLINE(" + StepText::list(spine) + ")");
    std::string plane = f.add("IFCPLANE(#3)");
    std::vector<std::string> faces;
    for (size_t face = 0, n = 1 + f.count(64); face < n; ++face) {
        std::vector<std::string> bounds;
        for (size_t b = 0, loops = 1 + f.count(256); b < loops; ++b) {
            if (b > 0 && in.byte() < 64) {
                bounds.push_back(bounds.back());
                continue;
            }
            std::vector<std::string> edges;
            for (size_t e = 0, count = 1 + f.count(512); e < count; ++e) {
                std::string from = f.add("IFCVERTEXPOINT(" + spine[in.byte() % spine.size()] + ")");
                std::string to = f.add("IFCVERTEXPOINT(" + spine[in.byte() % spine.size()] + ")");
                std::string curve =
                    f.add("IFCEDGECURVE(" + from + "," + to + "," + polyline + "," + f.logical() + ")");
                edges.push_back(f.add("IFCORIENTEDEDGE(*,*," + curve + "," + f.logical() + ")"));
            }
            std::string loop = f.add("IFCEDGELOOP(" + StepText::list(edges) + ")");
            bounds.push_back(f.add(std::string(b == 0 ? "IFCFACEOUTERBOUND(" : "IFCFACEBOUND(") + loop + "," +
                                   f.logical() + ")"));
        }
        faces.push_back(f.add("IFCADVANCEDFACE(" + StepText::list(bounds) + "," + plane + ",.T.)"));
    }
    std::string shell = f.add("IFCCLOSEDSHELL(" + StepText::list(faces) + ")");
    f.product("IFCSLAB", {f.add("IFCADVANCEDBREP(" + shell + ")")});
}

// Many walls clipped by one half-space bounded by a polygon of many corners, then by a boxed one.
void clippedWalls(StepText& f, const std::string& up) {
    std::vector<std::string> corners;
    for (size_t k = 0, n = 3 + f.count(20000); k < n; ++k)
        corners.push_back(f.point(2));
    corners.push_back(corners.front());
    std::string boundary = f.add("IFCPOLYLINE(" + StepText::list(corners) + ")");
    std::string origin = f.point(3);
    std::string position = f.add("IFCAXIS2PLACEMENT3D(" + origin + ",$,$)");
    std::string plane = f.add("IFCPLANE(" + position + ")");
    std::string agreement = f.logical();
    std::string bounded = f.add("IFCPOLYGONALBOUNDEDHALFSPACE(" + plane + "," + agreement + "," + position +
                                "," + boundary + ")");
    std::string corner = f.point(3);
    std::string box = f.add("IFCBOUNDINGBOX(" + corner + "," + f.numbers(3) + ")");
    std::string boxed = f.add("IFCBOXEDHALFSPACE(" + plane + ",.F.," + box + ")");
    std::string profile = f.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,$," + f.numbers(2) + ")");
    std::string wall = f.add("IFCEXTRUDEDAREASOLID(" + profile + ",$," + up + "," + f.numbers(1) + ")");
    std::string clipped = f.add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + wall + "," + bounded + ")");
    clipped = f.add("IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.," + clipped + "," + boxed + ")");
    for (size_t k = 0, n = 1 + f.count(1000); k < n; ++k)
        f.product("IFCWALL", {clipped});
}

// An indexed curve of lines and arcs, its indices anywhere, as a profile extruded and turned, and as the
// path of a swept disk.
void indexedCurves(StepText& f) {
    size_t listed = 1 + f.count(2000);
    std::string coords = StepText::tuples(listed, [&] { return f.numbers(2); });
    std::string list = f.add("IFCCARTESIANPOINTLIST2D(" + coords + ",$)");
    std::string segments;
    for (size_t k = 0, n = f.count(500); k < n; ++k) {
        bool line = f.flag();
        segments += std::string(k ? "," : "") + (line ? "IFCLINEINDEX((" : "IFCARCINDEX((") +
                    f.indices(line ? 2 : 3, listed) + "))";
    }
    std::string curve =
        f.add("IFCINDEXEDPOLYCURVE(" + list + "," + (segments.empty() ? "$" : "(" + segments + ")") + ",$)");
    std::string outline = f.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + curve + ")");
    std::string across = f.add("IFCDIRECTION((" + f.numbers(3) + "))");
    std::string axis = f.add("IFCAXIS1PLACEMENT(#2," + across + ")");
    std::string extruded =
        f.add("IFCEXTRUDEDAREASOLID(" + outline + ",$," + across + "," + f.numbers(1) + ")");
    std::string disk = f.add("IFCSWEPTDISKSOLID(" + curve + "," + f.numbers(1) + ",$,$,$)");
    std::string turned = f.add("IFCREVOLVEDAREASOLID(" + outline + ",$," + axis + "," + f.numbers(1) + ")");
    f.product("IFCBEAM", {extruded, disk, turned});
}

// A triangulated and a polygonal face set, faces with many holes (one named again), their indices
// anywhere, shared by many slabs.
void faceSets(StepText& f, Input& in) {
    size_t points = 1 + f.count(4000);
    std::string coords = StepText::tuples(points, [&] { return f.numbers(3); });
    std::string list = f.add("IFCCARTESIANPOINTLIST3D(" + coords + ",$)");
    std::string triangles = StepText::tuples(1 + f.count(4000), [&] { return f.indices(3, points); });
    std::string triangulated = f.add("IFCTRIANGULATEDFACESET(" + list + ",$,$," + triangles + ",$)");
    std::vector<std::string> polygons;
    for (size_t k = 0, n = 1 + f.count(256); k < n; ++k) {
        auto loop = [&] {
            return "(" + f.indices(int(1 + f.count(256)), points) + ")";
        };
        std::string outer = loop();
        std::vector<std::string> holes;
        for (size_t h = 0, m = f.count(128); h < m; ++h)
            holes.push_back(h && in.byte() < 64 ? holes.back() : loop());
        polygons.push_back(holes.empty() ? f.add("IFCINDEXEDPOLYGONALFACE(" + outer + ")")
                                         : f.add("IFCINDEXEDPOLYGONALFACEWITHVOIDS(" + outer + "," +
                                                 StepText::list(holes) + ")"));
    }
    std::string polygonal = f.add("IFCPOLYGONALFACESET(" + list + ",$," + StepText::list(polygons) + ",$)");
    for (size_t k = 0, n = 1 + f.count(256); k < n; ++k)
        f.product("IFCSLAB", {triangulated, polygonal});
}

// The L, T, U, C and Z sections, every size from the input or left unset.
void sections(StepText& f, Input& in, const std::string& up) {
    auto sizes = [&](int count) {
        std::string out;
        for (int k = 0; k < count; ++k)
            out += "," + (in.byte() < 32 ? std::string("$") : f.numbers(1));
        return out;
    };
    std::vector<std::string> solids;
    for (auto [entity, count] : {std::pair{"IFCLSHAPEPROFILEDEF", 6}, std::pair{"IFCTSHAPEPROFILEDEF", 9},
                                 std::pair{"IFCUSHAPEPROFILEDEF", 7}, std::pair{"IFCCSHAPEPROFILEDEF", 5},
                                 std::pair{"IFCZSHAPEPROFILEDEF", 6}}) {
        std::string profile = f.add(std::string(entity) + "(.AREA.,$,$" + sizes(count) + ")");
        solids.push_back(f.add("IFCEXTRUDEDAREASOLID(" + profile + ",$," + up + "," + f.numbers(1) + ")"));
    }
    f.product("IFCCOLUMN", solids);
}

// Elements with a block, a map of a map that draws nothing (a brep of curved faces), or no body, and wholes
// made of them by relations whose parts are any of them, the wholes themselves too, in loops.
void wholesOfParts(StepText& f, Input& in) {
    std::string cylinder = f.add("IFCCYLINDRICALSURFACE(#3," + f.numbers(1) + ")");
    std::string loop = f.add("IFCEDGELOOP(())");
    std::string face =
        f.add("IFCADVANCEDFACE((" + f.add("IFCFACEOUTERBOUND(" + loop + ",.T.)") + ")," + cylinder + ",.T.)");
    std::string brep = f.add("IFCADVANCEDBREP(" + f.add("IFCCLOSEDSHELL((" + face + "))") + ")");
    std::string map = f.add("IFCREPRESENTATIONMAP(#3," +
                            f.add("IFCSHAPEREPRESENTATION($,'Body','AdvancedBrep',(" + brep + "))") + ")");
    std::string mapped =
        f.add("IFCMAPPEDITEM(" + map + "," +
              f.add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#2," + f.numbers(1) + ",$)") + ")");
    map = f.add("IFCREPRESENTATIONMAP(#3," +
                f.add("IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(" + mapped + "))") + ")");
    mapped = f.add("IFCMAPPEDITEM(" + map + ",$)");
    std::vector<std::string> elements;
    for (size_t k = 0, n = 1 + f.count(256); k < n; ++k) {
        uint8_t body = in.byte() % 3;
        std::string item = body == 0 ? f.add("IFCBLOCK(#3," + f.numbers(3) + ")") : mapped;
        std::string shape =
            body == 2 ? "$"
                      : f.add("IFCPRODUCTDEFINITIONSHAPE($,$,(" +
                              f.add("IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + item + "))") + "))");
        std::string id = std::to_string(k);
        elements.push_back(f.add("IFCELEMENTASSEMBLY('" + std::string(22 - id.size(), '0') + id +
                                 "',$,'A',$,$,#4," + shape + ",$,$,$)"));
    }
    for (size_t k = 0, n = f.count(256); k < n; ++k) {
        std::string whole = elements[in.byte() % elements.size()];
        std::vector<std::string> parts;
        for (size_t p = 0, m = 1 + f.count(64); p < m; ++p)
            parts.push_back(elements[in.byte() % elements.size()]);
        std::string id = std::to_string(k);
        f.add("IFCRELAGGREGATES('" + std::string(22 - id.size(), '1') + id + "',$,$,$," + whole + "," +
              StepText::list(parts) + ")");
    }
}

// The constructs of breps, half-spaces, indexed curves, face sets, sections and wholes, each in its hostile
// form, with angles in degrees or radians.
void readConstructs(Input& in) {
    StepText f(in);
    // #1 the project, #2 to #4 the placement every product takes, then its angles' unit.
    f.add("IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,#5)");
    f.add("IFCCARTESIANPOINT((0.,0.,0.))");
    f.add("IFCAXIS2PLACEMENT3D(#2,$,$)");
    f.add("IFCLOCALPLACEMENT($,#3)");
    if (in.byte() % 2) {
        f.add("IFCUNITASSIGNMENT((#9))");
        f.add("IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0)");
        f.add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
        f.add("IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(" + f.numbers(1) + "),#7)");
        f.add("IFCCONVERSIONBASEDUNIT(#6,.PLANEANGLEUNIT.,'DEGREE',#8)");
    } else {
        f.add("IFCUNITASSIGNMENT((#6))");
        f.add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
    }
    std::string up = f.add("IFCDIRECTION((0.,0.,1.))");
    edgeLoopBrep(f, in);
    clippedWalls(f, up);
    indexedCurves(f);
    faceSets(f, in);
    sections(f, in, up);
    wholesOfParts(f, in);

    readAndDraw(f.text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    switch (in.byte() % 4) {
    case 0:
        triangulateLoops(in);
        break;
    case 1:
        drawShapes(in);
        break;
    case 2:
        readFile(in);
        break;
    default:
        readConstructs(in);
    }
    return 0;
}
