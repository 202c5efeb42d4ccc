// The host's model view: the shapes read from IFC files land at their coordinates, in their colours, and
// the view draws what a viewer would (hidden objects and openings left out, openings cut from their walls).
#include "View_fixture.h"

#include "platform/pelorin/Model_view.h"
#include "platform/win/Win_processors.h"
#include "tests/support/Bounded_child.h"
#include "tests/support/Generated_ifc.h"

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

extern "C" void set_object_visible(int32_t, uint64_t, int32_t, bool);

using namespace pelorin_test;
using pelorin::host;
using testing_support::Origin;
using testing_support::StepLines;

namespace {

const pelorin::ViewCamera Front{{0, 1, 0}, {0, 0, 1}, pelorin::Projection::Perspective};
const pelorin::ViewCamera Back{{0, -1, 0}, {0, 0, 1}, pelorin::Projection::Perspective};
const pelorin::ViewCamera Top{{0, 0, -1}, {0, 1, 0}, pelorin::Projection::Oblique};

std::string text(const Rgb& rgb) {
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

class ModelView : public ViewTest {
protected:
    size_t drawnPixels(const Picture& picture) const {
        size_t n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += picture.pixel(x, y) != background();
        return n;
    }
    void showOnly(std::initializer_list<uint64_t> shown) {
        set_object_visible(plugin, pelorin::AllObjectsId, 0, false);
        for (uint64_t o : shown)
            set_object_visible(plugin, o, 1, false);
    }
};

TEST_F(ModelView, TheHousesPartsLandAtTheirCoordinates) {
    load(example("house.ifc"));
    uint32_t wall = pelorin::entityColor(u"IfcWall"), window = pelorin::entityColor(u"IfcWindow"),
             roof = pelorin::entityColor(u"IfcRoof"), slab = pelorin::entityColor(u"IfcSlab");
    Picture front = render(Front);
    // The south wall's face, and through the opening cut out of it the living room's window pane.
    Rgb southWall = at(front, {4000, 0, 1400});
    EXPECT_TRUE(shadeOf(southWall, wall)) << text(southWall);
    Rgb pane = at(front, {2100, 0, 1500});
    EXPECT_TRUE(shadeOf(pane, window)) << text(pane);
    Rgb gable = at(front, {4000, 0, 3050 + 1000});
    EXPECT_TRUE(shadeOf(gable, wall)) << text(gable);
    Rgb eaves = at(front, {1000, -300, 3050 + 725});
    EXPECT_TRUE(shadeOf(eaves, roof)) << text(eaves);
    EXPECT_EQ(at(front, {8700, 0, 500}), background()); // east of the house

    // From above, the ground slab alone shows its outline; the upper slab has the stair's opening.
    showOnly({id(130)});
    Picture top = render(Top);
    for (pelorin::Vec3 inside : {pelorin::Vec3{100, 100, 0}, {7900, 100, 0}, {7900, 5900, 0}, {100, 5900, 0}})
        EXPECT_TRUE(shadeOf(at(top, inside), slab)) << inside.x << ", " << inside.y;
    for (pelorin::Vec3 outside : {pelorin::Vec3{-150, -150, 0}, {8150, 3000, 0}, {4000, 6150, 0}})
        EXPECT_EQ(at(top, outside), background()) << outside.x << ", " << outside.y;
    showOnly({id(131)});
    top = render(Top);
    EXPECT_TRUE(shadeOf(at(top, {2000, 2000, 3050}), slab));
    EXPECT_EQ(at(top, {6300, 4350, 3050}), background()); // the stair's opening
}

TEST_F(ModelView, ColoursHiddenObjectsAndViewsAsTheViewerShowsThem) {
    load(example("house.ifc"));
    Picture front = render(Front), back = render(Back);
    size_t differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            differing += front.pixel(x, y) != back.pixel(x, y);
    EXPECT_GT(differing, size_t(W * H / 100));
    // The back shows the north wall's door.
    EXPECT_TRUE(shadeOf(at(back, {4000, 6000, 1000}), pelorin::entityColor(u"IfcDoor")));

    // The plug-in's colour wins over the entity's; a hidden wall shows what stands behind it.
    set_object_color(plugin, id(100), 0xFF0000FF, false);
    set_object_color(plugin, id(102), 0xFFFF0000, false);
    Rgb red = at(render(Front), {4000, 0, 1400});
    EXPECT_TRUE(shadeOf(red, 0x0000FF)) << text(red);
    set_object_visible(plugin, id(100), 0, false);
    Rgb blue = at(render(Front), {6000, 0, 1400});
    EXPECT_TRUE(shadeOf(blue, 0xFF0000)) << text(blue);
    showOnly({});
    EXPECT_EQ(drawnPixels(render(Front)), 0u);
}

TEST_F(ModelView, AModelWithoutBodiesShowsItsElementsPlacements) {
    loadText("#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
             "#3=IFCLOCALPLACEMENT($,#2);\n#4=IFCCARTESIANPOINT((5000.,0.,0.));\n"
             "#5=IFCAXIS2PLACEMENT3D(#4,$,$);\n#6=IFCLOCALPLACEMENT(#3,#5);\n"
             "#10=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n"
             "#11=IFCBUILDINGSTOREY('0000000000000000000002',$,'S',$,$,#3,$,$,.ELEMENT.,0.);\n"
             "#12=IFCWALL('0000000000000000000003',$,'A',$,$,#3,$,$,$);\n"
             "#13=IFCWALL('0000000000000000000004',$,'B',$,$,#6,$,$,$);\n"
             "#14=IFCRELAGGREGATES('0000000000000000000005',$,$,$,#10,(#11));\n"
             "#15=IFCRELCONTAINEDINSPATIALSTRUCTURE('0000000000000000000006',$,$,$,(#12,#13),#11);\n");
    ASSERT_NE(host().model.geometry.get(), nullptr);
    const pelorin::ObjectShape* b = host().model.geometry->find(id(13));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->point);
    EXPECT_EQ(b->origin.x, 5000);
    EXPECT_EQ(host().model.geometry->find(id(11)), nullptr); // a storey is no element
    EXPECT_GT(drawnPixels(render(Front)), 0u);

    // A model built in code has no geometry: the picture is the background.
    host().reset();
    pelorin::ObjectSpec wall;
    wall.entity = u"IfcWall";
    host().model.add(wall);
    EXPECT_EQ(drawnPixels(render(Front)), 0u);
}

// The IFC2X3 duplex: walls clipped by half spaces, mapped windows, faceted stairs, a roof of sloped slabs, a
// column, a beam, a proxy with a bounding box and a table with no shape.
TEST_F(ModelView, TheDuplexsBodiesOfEveryKind) {
    load(std::string(METROLIS_SOURCE_DIR) + "/tests/platform/pelorin/ifc/duplex_ifc2x3.ifc");
    const pelorin::ModelGeometry& g = *host().model.geometry.get();
    struct Extent {
        double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    };
    auto extentOf = [&](const pelorin::ObjectShape& s) {
        Extent e;
        g.triangles(s, [&](const pelorin::ShapePart&, const pelorin::Point3f(&c)[3]) {
            for (const pelorin::Point3f& v : c) {
                double p[3] = {s.origin.x + v.x, s.origin.y + v.y, s.origin.z + v.z};
                for (int i = 0; i < 3; ++i)
                    e.lo[i] = std::min(e.lo[i], p[i]), e.hi[i] = std::max(e.hi[i], p[i]);
            }
        });
        return e;
    };
    std::map<std::u16string, std::vector<const pelorin::ObjectShape*>> byEntity;
    for (uint64_t o : host().model.allIds())
        if (const pelorin::ObjectShape* s = g.find(o))
            byEntity[host().model.find(o)->entity].push_back(s);
    for (const char16_t* entity : {u"IfcWallStandardCase", u"IfcWindow", u"IfcDoor", u"IfcStair", u"IfcSlab",
                                   u"IfcColumn", u"IfcBeam", u"IfcBuildingElementProxy"}) {
        ASSERT_FALSE(byEntity[entity].empty()) << win::toUtf8(entity);
        for (const pelorin::ObjectShape* s : byEntity[entity])
            EXPECT_GT(g.triangles(*s), 0u) << win::toUtf8(entity);
    }
    EXPECT_EQ(byEntity[u"IfcWallStandardCase"].size(), 10u);
    EXPECT_EQ(byEntity[u"IfcWindow"].size(), 11u);
    ASSERT_EQ(byEntity[u"IfcFurnishingElement"].size(), 1u);
    EXPECT_TRUE(byEntity[u"IfcFurnishingElement"][0]->point);

    // A clipped wall is its extrusion; the beam lies along x from its placement; the proxy is its box.
    Extent wall = extentOf(*byEntity[u"IfcWallStandardCase"][0]);
    EXPECT_DOUBLE_EQ(wall.lo[0], 0);
    EXPECT_DOUBLE_EQ(wall.hi[0], 12000);
    EXPECT_DOUBLE_EQ(wall.hi[2], 3100);
    Extent beam = extentOf(*byEntity[u"IfcBeam"][0]);
    EXPECT_NEAR(beam.lo[0], 2000, 1e-3);
    EXPECT_NEAR(beam.hi[0], 3500, 1e-3);
    EXPECT_NEAR(beam.hi[2] - beam.lo[2], 300, 1e-3);
    Extent proxy = extentOf(*byEntity[u"IfcBuildingElementProxy"][0]);
    EXPECT_NEAR(proxy.hi[2] - proxy.lo[2], 900, 1e-3);
    // Every window sits inside the outer walls' band, 300 in from the outline.
    for (const pelorin::ObjectShape* s : byEntity[u"IfcWindow"]) {
        Extent e = extentOf(*s);
        bool inSouthOrNorth = e.lo[1] >= -1e-3 && e.hi[1] <= 300 + 1e-3;
        inSouthOrNorth = inSouthOrNorth || (e.lo[1] >= 8700 - 1e-3 && e.hi[1] <= 9000 + 1e-3);
        bool inEastOrWest = (e.lo[0] >= -1e-3 && e.hi[0] <= 300 + 1e-3) ||
                            (e.lo[0] >= 11700 - 1e-3 && e.hi[0] <= 12000 + 1e-3);
        EXPECT_TRUE(inSouthOrNorth || inEastOrWest) << e.lo[0] << " " << e.lo[1];
    }
    EXPECT_GT(drawnPixels(render(Front)), size_t(W * H / 10));

    // Every wall is clipped under its storey's top; the upper gable walls under the roof's slopes, so that
    // from the east the sky shows above the eaves beside the gable's peak, and the gable below it.
    for (const pelorin::ObjectShape* s : byEntity[u"IfcWallStandardCase"]) {
        uint32_t clips = 0;
        for (uint32_t k = s->firstPart; k < s->firstPart + s->parts; ++k)
            clips += g.parts[k].cuts;
        EXPECT_GE(clips, 1u);
    }
    Picture east = render({{-1, 0, 0}, {0, 0, 1}, pelorin::Projection::Perspective});
    EXPECT_EQ(at(east, {12000, 500, 8000}), background());
    EXPECT_TRUE(shadeOf(at(east, {12000, 4500, 8000}), pelorin::entityColor(u"IfcWall")));
}

// Two faces at one depth: the first drawn shows, whether one thread draws them all or several share them, so
// that a picture is the same byte for byte.
TEST_F(ModelView, FacesAtOneDepthShowTheFirstDrawnOnAnyNumberOfThreads) {
    StepLines lines;
    std::vector<uint64_t> numbers;
    // Squares of 300 triangles each, overlapping their neighbours, in one plane: enough triangles that the
    // view draws on several threads.
    for (int k = 0; k < 240; ++k) {
        double x0 = (k % 16) * 500.0, y0 = (k / 16) * 500.0;
        std::string points = "(";
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 15; ++i)
                points += std::string(i || j ? "," : "") + "(" + StepLines::real(x0 + i * 60) + "," +
                          StepLines::real(y0 + j * 80) + ",0.)";
        std::string triangles = "(";
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 15; ++i) {
                int a = j * 16 + i + 1, b = a + 1, c = a + 16, d = c + 1;
                triangles += std::string(i || j ? "," : "") + "(" + std::to_string(a) + "," +
                             std::to_string(b) + "," + std::to_string(d) + "),(" + std::to_string(a) + "," +
                             std::to_string(d) + "," + std::to_string(c) + ")";
            }
        std::string list = lines.add("IFCCARTESIANPOINTLIST3D(" + points + "),$)");
        std::string faces = lines.add("IFCTRIANGULATEDFACESET(" + list + ",$,$," + triangles + "),$)");
        numbers.push_back(lines.product(k % 2 ? "IFCSLAB" : "IFCWALL", {faces}));
    }
    loadText(Origin + lines.text);
    EXPECT_GE(host().model.geometry->triangles(), size_t(60000));
    win::capUsableProcessors(1);
    Picture one = render(Top);
    win::capUsableProcessors(0);
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(render(Top).rgb, one.rgb) << "run " << run;
    // Where the second square overlaps the first, the first (a wall) shows.
    EXPECT_TRUE(shadeOf(at(one, {600, 100, 0}), pelorin::entityColor(u"IfcWall")));
    EXPECT_TRUE(shadeOf(at(one, {960, 100, 0}), pelorin::entityColor(u"IfcSlab")));
}

// Points that floats cannot hold (a profile with voids scaled by 1E308, a face with a hole placed beyond
// what doubles hold) are refused before they are triangulated: the element is left out of the picture and
// its fit, as any body that is not read (no dot at its placement, far from the model), and the others draw
// as they do alone.
TEST_F(ModelView, ShapesBeyondWhatNumbersHoldAreLeftOut) {
    StepLines lines;
    std::string outer = lines.add("IFCPOLYLINE((" + lines.point(0, 0) + "," + lines.point(1000, 0) + "," +
                                  lines.point(1000, 1000) + "," + lines.point(0, 1000) + "))");
    std::string hole = lines.add("IFCPOLYLINE((" + lines.point(200, 200) + "," + lines.point(400, 200) + "," +
                                 lines.point(400, 400) + "))");
    std::string voided = lines.add("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$," + outer + ",(" + hole + "))");
    std::string scale = lines.add("IFCCARTESIANTRANSFORMATIONOPERATOR2D($,$,#2,1.E308)");
    std::string scaled = lines.add("IFCDERIVEDPROFILEDEF(.AREA.,$," + voided + "," + scale + ",$)");
    uint64_t huge = lines.product("IFCWALL", {lines.add("IFCEXTRUDEDAREASOLID(" + scaled + ",$,#5,3000.)")});
    auto loop = [&](std::vector<std::array<double, 3>> points, const char* bound) {
        std::vector<std::string> refs;
        for (const auto& p : points)
            refs.push_back(lines.point(p[0], p[1], p[2]));
        return lines.add(std::string(bound) + "(" + lines.add("IFCPOLYLOOP(" + StepLines::list(refs) + ")") +
                         ",.T.)");
    };
    std::string face = lines.add(
        "IFCFACE((" + loop({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}, "IFCFACEOUTERBOUND") +
        "," + loop({{1.7e308, 100, 0}, {1.7e308, 300, 0}, {1.7e308, 300, 0}}, "IFCFACEBOUND") + "))");
    std::string shell = lines.add("IFCCLOSEDSHELL((" + face + "))");
    lines.text += "#6=IFCCARTESIANPOINT((1.7E308,0.,0.));\n#7=IFCAXIS2PLACEMENT3D(#6,$,$);\n"
                  "#8=IFCLOCALPLACEMENT(#4,#7);\n";
    uint64_t far = lines.product("IFCWALL", {lines.add("IFCFACETEDBREP(" + shell + ")")}, "#8");
    uint64_t fine = lines.product("IFCWALL", {lines.box(1000, 200, 3000)});
    loadText(Origin + lines.text);
    const pelorin::ModelGeometry& g = *host().model.geometry.get();
    for (uint64_t number : {huge, far})
        EXPECT_EQ(g.find(id(number)), nullptr) << number;
    ASSERT_NE(g.find(id(fine)), nullptr);
    EXPECT_GT(g.find(id(fine))->indices, 0u);
    Picture all = render(Front);
    StepLines alone;
    alone.product("IFCWALL", {alone.box(1000, 200, 3000)});
    loadText(Origin + alone.text);
    EXPECT_EQ(all.rgb, render(Front).rgb);
}

// Files of a few MB that took minutes to draw: each draws within a generous bound of time (ten times more
// under the sanitizers' debug build) and of memory.
TEST_F(ModelView, HostileShapesDrawInBoundedTimeAndMemory) {
    // The old reading took from half a minute to minutes on each.
    const double bound = testing_support::sanitizerRuns() ? 50 : 5;
    const Rgb sky = background();
    for (const testing_support::HostileShape& c : testing_support::hostileShapes()) {
        SCOPED_TRACE(c.name);
        StepLines lines;
        c.make(lines);
        std::string path = write("hostile.ifc", ifcText(Origin + lines.text));
        bool drawn = testing_support::inBoundedChild(size_t(2) << 30, [&] {
            auto start = std::chrono::steady_clock::now();
            std::string error;
            std::vector<std::string> warnings;
            if (!pelorin::loadModelFile(host(), path, error, warnings))
                return false;
            // A report's picture: each pixel that a triangle covers costs its drawing.
            std::vector<uint8_t> picture(160 * 120 * 3);
            if (!host().view().render(Front, 160, 120, picture.data()))
                return false;
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "%s: %.2f s\n", c.name, seconds);
            bool drawn = false;
            for (size_t at = 0; at < picture.size(); at += 3)
                drawn = drawn || Rgb{picture[at], picture[at + 1], picture[at + 2]} != sky;
            return seconds < bound && drawn;
        });
        EXPECT_TRUE(drawn);
    }
}

// Bodies whose vertices fill more than one chunk of the shapes in each part that a thread reads, and one
// larger than a chunk, come back whole: each shape's vertices and triangles are its own, wherever its
// chunk begins.
TEST_F(ModelView, BodiesThatFillManyChunksComeBackWhole) {
    std::string data = "#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n"
                       "#2=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#2,$,$);\n"
                       "#4=IFCLOCALPLACEMENT($,#3);\n";
    std::vector<size_t> sizes(600, 300);       // read in two parts, at least
    sizes.insert(sizes.begin() + 100, 90'000); // more than a chunk holds
    uint64_t next = 10;
    std::vector<uint64_t> numbers;
    for (size_t count : sizes) {
        uint64_t list = next++, faces = next++, shape = next++, definition = next++, product = next++;
        data += "#" + std::to_string(list) + "=IFCCARTESIANPOINTLIST3D((";
        for (size_t i = 0; i < count; ++i)
            data += (i ? ",(" : "(") + std::to_string(numbers.size()) + "," + std::to_string(i) + ",0.5)";
        // Triangles that use every point, each once: a face set keeps the points it uses.
        std::string triangles;
        for (size_t i = 1; i + 2 <= count; i += 3)
            triangles += (i > 1 ? ",(" : "(") + std::to_string(i) + "," + std::to_string(i + 1) + "," +
                         std::to_string(i + 2) + ")";
        data += "),$);\n#" + std::to_string(faces) + "=IFCTRIANGULATEDFACESET(#" + std::to_string(list) +
                ",$,$,(" + triangles + "),$);\n#" + std::to_string(shape) +
                "=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#" + std::to_string(faces) + "));\n#" +
                std::to_string(definition) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + std::to_string(shape) +
                "));\n#" + std::to_string(product) + "=IFCBUILDINGELEMENTPROXY('" +
                std::to_string(1000000000000000000ull + product) + "',$,'B',$,$,#4,#" +
                std::to_string(definition) + ",$,$);\n";
        numbers.push_back(product);
    }
    loadText(data);
    const pelorin::ModelGeometry& g = *host().model.geometry.get();
    EXPECT_GE(g.chunks.size(), 4u);
    for (size_t k = 0; k < numbers.size(); ++k) {
        const pelorin::ObjectShape* s = g.find(id(numbers[k]));
        ASSERT_NE(s, nullptr) << k;
        ASSERT_EQ(s->vertices, sizes[k]) << k;
        ASSERT_EQ(s->indices, sizes[k]) << k;
        const pelorin::Point3f* v = g.vertices(*s);
        for (uint32_t i = 0; i < s->vertices; ++i)
            ASSERT_TRUE(v[i].x == float(k) && v[i].y == float(i) && v[i].z == 0.5f) << k << ", vertex " << i;
        const uint32_t* t = g.indices(*s);
        for (uint32_t i = 0; i < s->indices; ++i)
            ASSERT_EQ(t[i], i) << k;
    }
}

// The shapes are read from the file when the first picture needs them, long after the load: a file that
// another program replaces or deletes meanwhile still shows the model that was loaded, and one written to
// in place shows no shapes (never another file's, nor garbage) and says so. A large file (read into large
// pages) and a small one (mapped) alike.
TEST_F(ModelView, APictureAfterTheFileChangedOnDiskShowsTheLoadedModelOrNothing) {
    std::stringstream house;
    house << std::ifstream(example("house.ifc"), std::ios::binary).rdbuf();
    std::string small = house.str(), large = small;
    std::string padding;
    for (int k = 0; padding.size() < (size_t(3) << 20); ++k)
        padding += "#" + std::to_string(5000000 + k) + "=IFCCARTESIANPOINT((1.,2.,3.));\n";
    large.insert(large.rfind("ENDSEC;"), padding);
    const std::string empty = ifcText("#1=IFCPROJECT('0000000000000000000001',$,'P',$,$,$,$,$,$);\n");
    auto rewrite = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text; // the same file, written over
    };
    struct Case {
        const char* change;
        std::function<void(const std::string& path)> make;
        bool drawn;
    } cases[] = {
        {"none", [](const std::string&) {}, true},
        {"replaced by another file",
         [&](const std::string& path) {
             std::ofstream(path + ".new", std::ios::binary) << empty;
             std::filesystem::rename(path + ".new", path);
         },
         true},
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, true},
        {"made read-only",
         [](const std::string& path) {
             std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         true},
        {"written over with another model", [&](const std::string& path) { rewrite(path, empty); }, false},
        {"shortened", [](const std::string& path) { std::filesystem::resize_file(path, 1000); }, false},
        {"written over with the same size",
         [&](const std::string& path) {
             std::string same = std::string(std::filesystem::file_size(path), ' ');
             rewrite(path, same);
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                                        std::chrono::seconds(2));
         },
         false},
        {"written over with the same size, its time set back",
         [&](const std::string& path) {
             auto before = std::filesystem::last_write_time(path);
             rewrite(path, std::string(std::filesystem::file_size(path), ' '));
             std::filesystem::last_write_time(path, before);
         },
         false},
    };
    for (const std::string* text : {&small, &large})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.change) + (text == &large ? ", large" : ", small"));
            std::string path = write("changing.ifc", *text);
            load(path);
            size_t objects = host().model.size();
            c.make(path);
            testing::internal::CaptureStderr();
            size_t drawn = drawnPixels(render(Front));
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(host().model.size(), objects);
            if (c.drawn) {
                EXPECT_GT(drawn, size_t(W * H / 20));
                EXPECT_EQ(said, "");
            } else {
                EXPECT_EQ(drawn, 0u);
                EXPECT_EQ(said,
                          "warning: " + path +
                              ": the file changed on disk after it was loaded; load it again to see its "
                              "shapes\n");
            }
            // The shapes are read once: a second picture asks the file nothing more.
            testing::internal::CaptureStderr();
            EXPECT_EQ(drawnPixels(render(Front)), drawn);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            std::error_code gone; // the next case writes the file again
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, gone);
        }
}

} // namespace
