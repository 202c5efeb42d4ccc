// The host's picture of a model view (render_screenshot, 800 x 600, the default view) of a tower of about
// 100,000 objects, against the load of the same file into the host (its objects and the shapes the view
// draws); and that load against the load of the objects alone, which is what reading the shapes adds.
// `METROLIS_BENCH_STOREYS` changes the tower's height (1000 storeys of 100 elements by default).
#include "platform/pelorin/Host.h"
#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Ifc_reader.h"

#include "bench/Ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// An unset variable, text with no leading number, zero or a negative value all give the default,
// since atoi answers 0 where it finds no number.
int storeys() {
    const char* text = std::getenv("METROLIS_BENCH_STOREYS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 1000;
}

// A tower as an authoring tool exports it: per storey 60 walls (extruded rectangles in placements of their
// own), 40 windows in openings that void the walls (one window shape mapped into each, a frame of four
// faceted boxes and a pane) and a slab with an outline extruded down.
std::string generate() {
    // The process id in the name keeps two benchmarks running at once from writing over each
    // other's file.
    auto path =
        std::filesystem::temp_directory_path() / ("render-bench-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream out(path, std::ios::binary);
    // The lines written by hand below take #1 to #19, so numbering from 100 cannot collide with
    // them.
    uint64_t n = 100;
    // Writes one instance and answers its reference. An argument is evaluated before the body
    // runs, so in a nested call the inner instance gets the lower number: the inner one #100, the
    // one that refers to it #101.
    auto put = [&](const std::string& text) {
        out << '#' << n << '=' << text << ";\n";
        return "#" + std::to_string(n++);
    };
    // A STEP real needs its decimal point, so 690 becomes "690."; any fraction would be cut off.
    // The sizes used here are whole even after box() halves them (250 / 2 = 125).
    auto number = [](double v) {
        return std::to_string(int64_t(v)) + ".";
    };
    auto point = [&](double x, double y, double z) {
        return put("IFCCARTESIANPOINT((" + number(x) + "," + number(y) + "," + number(z) + "))");
    };
    // With #15 as the z axis and #16 as the x axis, the new placement is only shifted from its
    // parent, not turned.
    auto placement = [&](const std::string& relativeTo, double x, double y, double z) {
        std::string a = put("IFCAXIS2PLACEMENT3D(" + point(x, y, z) + ",#15,#16)");
        return put("IFCLOCALPLACEMENT(" + relativeTo + "," + a + ")");
    };
    // A rectangle profile is centred on its position, so moving it by half its size puts a corner
    // at the origin of `at`: a wall of 4000 x 250 has its centre at (2000, 125) and spans 0 to
    // 4000 and 0 to 250. The extrusion follows the local z axis of `at`.
    auto box = [&](double w, double d, double h, const std::string& at) {
        std::string centre = put("IFCCARTESIANPOINT((" + number(w / 2) + "," + number(d / 2) + "))");
        std::string at2 = put("IFCAXIS2PLACEMENT2D(" + centre + ",$)");
        std::string profile =
            put("IFCRECTANGLEPROFILEDEF(.AREA.,$," + at2 + "," + number(w) + "," + number(d) + ")");
        return put("IFCEXTRUDEDAREASOLID(" + profile + "," + at + ",#15," + number(h) + ")");
    };
    // Wraps the items, one reference or several joined by commas, for use as a product's shape;
    // kind has to name the sort of item they are.
    auto body = [&](const std::string& items, const char* kind) {
        std::string rep =
            put(std::string("IFCSHAPEREPRESENTATION(#13,'Body','") + kind + "',(" + items + "))");
        return put("IFCPRODUCTDEFINITIONSHAPE($,$,(" + rep + "))");
    };
    auto brepBox = [&](double x0, double y0, double z0, double dx, double dy, double dz) {
        std::string corner[8];
        // The bits of c choose the far side in x (1), y (2) and z (4): corner 5 is (x0 + dx, y0,
        // z0 + dz).
        for (int c = 0; c < 8; ++c)
            corner[c] = point(x0 + (c & 1 ? dx : 0), y0 + (c & 2 ? dy : 0), z0 + (c & 4 ? dz : 0));
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        std::string list;
        for (const auto& f : faces) {
            std::string loop = put("IFCPOLYLOOP((" + corner[f[0]] + "," + corner[f[1]] + "," + corner[f[2]] +
                                   "," + corner[f[3]] + "))");
            std::string bound = put("IFCFACEOUTERBOUND(" + loop + ",.T.)");
            list += (list.empty() ? "" : ",") + put("IFCFACE((" + bound + "))");
        }
        return put("IFCFACETEDBREP(" + put("IFCCLOSEDSHELL((" + list + "))") + ")");
    };
    // Lengths are in millimetres. #19 has its z axis along -y and its x axis along x, so its y
    // axis points up: a profile drawn in it stands upright and is extruded towards -y.
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
           "FILE_NAME('tower.ifc','2026-01-01T00:00:00',('bench'),('bench'),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#4=IFCUNITASSIGNMENT((#1));\n"
           "#11=IFCCARTESIANPOINT((0.,0.,0.));\n#12=IFCAXIS2PLACEMENT3D(#11,$,$);\n"
           "#13=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#12,$);\n"
           "#5=IFCPROJECT('0000000000000000000001',$,'Tower',$,$,$,$,(#13),#4);\n"
           "#14=IFCLOCALPLACEMENT($,#12);\n#15=IFCDIRECTION((0.,0.,1.));\n#16=IFCDIRECTION((1.,0.,0.));\n"
           "#17=IFCDIRECTION((0.,0.,-1.));\n#18=IFCDIRECTION((0.,-1.,0.));\n"
           "#19=IFCAXIS2PLACEMENT3D(#11,#18,#16);\n"
           "#6=IFCBUILDING('0000000000000000000002',$,'Tower',$,$,#14,$,$,.ELEMENT.,$,$,$);\n"
           "#7=IFCRELAGGREGATES('0000000000000000000003',$,$,$,#5,(#6));\n";
    // The window shape, standing in the x-z plane.
    std::string frame = brepBox(0, 0, 0, 1200, 60, 60) + "," + brepBox(0, 0, 1440, 1200, 60, 60) + "," +
                        brepBox(0, 0, 60, 60, 60, 1380) + "," + brepBox(1140, 0, 60, 60, 60, 1380);
    // Extruded 20 towards -y from y = 40, the pane fills y 20 to 40, x 60 to 1140 and z 60 to
    // 1440, which is just the gap inside the frame.
    std::string pane = box(1080, 1380, 20, put("IFCAXIS2PLACEMENT3D(" + point(60, 40, 60) + ",#18,#16)"));
    std::string windowShape = put("IFCSHAPEREPRESENTATION(#13,'Body','Brep',(" + frame + "," + pane + "))");
    std::string windowMap = put("IFCREPRESENTATIONMAP(#12," + windowShape + ")");
    std::string identity = put("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#11,$,$)");
    // One opening shape serves all the openings; only their placements differ.
    std::string opening = body(box(1200, 1500, 250, "#19"), "SweptSolid");
    std::string storeyList;
    int guid = 10;
    // Pads the counter with zeros to the 22 characters of a GlobalId. It starts at 10, clear of
    // the 1 to 3 used in the lines above.
    auto id = [&guid] {
        std::string text = std::to_string(guid++);
        return "'" + std::string(22 - text.size(), '0') + text + "'";
    };
    for (int s = 0, count = storeys(); s < count; ++s) {
        // The height goes into the storey's placement, and its elements are placed relative to
        // that, so their own z starts from 0 on every storey.
        double z = s * 3000.0;
        std::string storeyPlace = placement("#14", 0, 0, z);
        std::string storey = put("IFCBUILDINGSTOREY(" + id() + ",$,'Level " + std::to_string(s) + "',$,$," +
                                 storeyPlace + ",$,$,.ELEMENT.," + number(z) + ")");
        storeyList += (storeyList.empty() ? "" : ",") + storey;
        std::string contained, walls[60];
        for (int k = 0; k < 60; ++k) {
            // The 60 lengths run from 4000 to 4590, below the 5000 between wall origins, so
            // neighbours do not touch.
            double length = 4000 + k * 10;
            std::string place = placement(storeyPlace, k * 5000.0, (k % 7) * 1000.0, 0);
            walls[k] = put("IFCWALL(" + id() + ",$,'Wall',$,$," + place + "," +
                           body(box(length, 250, 3000, "#12"), "SweptSolid") + ",$,.SOLIDWALL.)");
            contained += (contained.empty() ? "" : ",") + walls[k];
        }
        for (int k = 0; k < 40; ++k) {
            // The opening reaches 250 towards -y, so starting at the wall's y + 250 it cuts
            // exactly through the wall's thickness. In x it spans 1000 to 2200 and in z 900 to
            // 2400, inside even the shortest wall.
            std::string openingPlace = placement(storeyPlace, k * 5000.0 + 1000, (k % 7) * 1000.0 + 250, 900);
            std::string o = put("IFCOPENINGELEMENT(" + id() + ",$,'Opening',$,$," + openingPlace + "," +
                                opening + ",$,.OPENING.)");
            // Window k belongs to wall k, so walls 40 to 59 stay whole. The opening is tied to the
            // model by this relation and is left out of the storey's contained list.
            put("IFCRELVOIDSELEMENT(" + id() + ",$,$,$," + walls[k] + "," + o + ")");
            std::string mapped = put("IFCMAPPEDITEM(" + windowMap + "," + identity + ")");
            std::string window =
                put("IFCWINDOW(" + id() + ",$,'Window',$,$," +
                    placement(storeyPlace, k * 5000.0 + 1000, (k % 7) * 1000.0 + 90, 900) + "," +
                    body(mapped, "MappedRepresentation") + ",$,1500.,1200.,.WINDOW.,$,$)");
            contained += "," + window;
        }
        std::string outline;
        // Gives (0, 0), (0, 8000), (300000, 8000), (300000, 0) and (0, 0) again: the fifth point
        // closes the polyline. The last wall ends at 59 * 5000 + 4590 = 299590, so the slab
        // carries the whole row.
        for (int c = 0; c < 5; ++c)
            outline +=
                std::string(c ? "," : "") + put("IFCCARTESIANPOINT((" + number(c % 4 < 2 ? 0 : 300000) + "," +
                                                number((c + 1) % 4 < 2 ? 0 : 8000) + "))");
        std::string line = put("IFCPOLYLINE((" + outline + "))");
        std::string profile = put("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + line + ")");
        // Extruded along #17, downwards, so the slab's top lies at the storey's level.
        std::string slabBody = put("IFCEXTRUDEDAREASOLID(" + profile + ",#12,#17,200.)");
        contained += "," + put("IFCSLAB(" + id() + ",$,'Floor',$,$," + placement(storeyPlace, 0, 0, 0) + "," +
                               body(slabBody, "SweptSolid") + ",$,.FLOOR.)");
        put("IFCRELCONTAINEDINSPATIALSTRUCTURE(" + id() + ",$,$,$,(" + contained + ")," + storey + ")");
    }
    put("IFCRELAGGREGATES(" + id() + ",$,$,$,#6,(" + storeyList + "))");
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    // The stream is flushed and closed as the function returns, so the caller gets the path of a
    // finished file.
    return path.string();
}

// The first call writes the file and later ones answer the same path, even after main() has
// removed it.
const std::string& modelPath() {
    static const std::string path = generate();
    return path;
}

// The load and the shapes that the first picture reads.
void load() {
    std::string error;
    std::vector<std::string> warnings;
    if (!pelorin::loadModelFile(pelorin::host(), modelPath(), error, warnings)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    benchmark::DoNotOptimize(pelorin::host().model.geometry.get());
}

// The objects alone, as a load reads them before a picture asks for the shapes.
size_t loadObjects() {
    // The file and the model are local: the host's model stays as it was, and freeing both counts
    // in the timed run.
    pelorin::step::File file;
    if (!file.read(modelPath(), pelorin::step::Parsing::OnDemand, pelorin::mappingReads))
        throw std::runtime_error("cannot read " + modelPath());
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(file, 1, u"tower.ifc", model, problems);
    return model.size();
}

// One buffer for all pictures, so that later runs do not pay for allocating it. Its size must
// match the 800 x 600 at 3 bytes a pixel that render() asks for: 1,440,000 bytes.
std::vector<uint8_t>& picture() {
    static std::vector<uint8_t> rgb(size_t(800) * 600 * 3);
    return rgb;
}

// Draws whatever model the host holds, so a load() must have come before.
void render() {
    const pelorin::MainView& view = pelorin::host().view();
    benchmark::DoNotOptimize(view.render(view.viewCamera(), 800, 600, picture().data()));
}

} // namespace

int main(int argc, char** argv) {
    pelorin::host().recording = false;
    // This first use of modelPath() generates the tower, which keeps the generation out of the
    // timed runs.
    double bytes = double(std::filesystem::file_size(modelPath()));
    load();
    // The windows' mesh is kept once however many windows map it: what is stored against what is drawn.
    size_t stored = 0, drawn = 0;
    // Without geometry both counts stay 0.
    if (const pelorin::ModelGeometry* geometry = pelorin::host().model.geometry.get()) {
        stored = geometry->triangles();
        for (const pelorin::ObjectShape& shape : geometry->shapes)
            drawn += geometry->triangles(shape);
    }
    std::printf("model: %.1f MB, %zu objects, %zu triangles stored, %zu drawn\n", bytes / 1e6,
                pelorin::host().model.size(), stored, drawn);
    // No goals are set, so the ratios are printed without a verdict. Only the second comparison
    // gives bytes and so prints a throughput. With no set-up either, render() draws the model that
    // the latest load() left in the host.
    std::vector<bench::Comparison> comparisons = {
        {.name = "model view picture: tower, 800 x 600, default view",
         .floorName = "load of the same file (objects and shapes)",
         .floor = [] { load(); },
         .work =
             [] {
                 render();
             }},
        {.name = "load with the view's shapes: tower",
         .floorName = "load of its objects alone",
         .floor = [] { benchmark::DoNotOptimize(loadObjects()); },
         .work = [] { load(); },
         .bytes = bytes},
    };
    int code = bench::run(argc, argv, comparisons);
    // Only now, since the timed loads read the file again on each run.
    std::filesystem::remove(modelPath());
    return code;
}
