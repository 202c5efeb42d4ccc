// A host with one registered test plug-in, model files written from text, and the host functions that
// the tests call as the plug-in would.
#pragma once

#include "platform/pelorin/Model_loader.h"
#include "tests/support/Generated_ifc.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
// C linkage leaves parameter types out of the symbol name, so a declaration here that differs from
// its definition still links and goes wrong only when called. The fixture calls the list getters
// twice: with a null buffer and capacity 0 for the count, then with a buffer of that many records.
int32_t get_all_objects(int32_t, uint64_t*, int32_t);
int32_t get_childs(int32_t, uint64_t, uint64_t*, int32_t);
void get_object_info(int32_t, const uint64_t*, viewer::ObjectInfo*, int32_t);
int32_t get_object_properties(int32_t, uint64_t, int32_t, viewer::PropertySetData*, int32_t);
void add_or_change_object_property(int32_t, const viewer::PropertyTarget*, const viewer::PropertyNewValue*);
int32_t get_object_materials3(int32_t, uint64_t, viewer::Material3*, int32_t);
void set_object_color(int32_t, uint64_t, uint32_t, bool);
void select_many(int32_t, const uint64_t*, int32_t, int32_t);
int32_t get_classifications(int32_t, viewer::Classification*, int32_t);
int32_t get_classification_references(int32_t, const char16_t*, viewer::ClassificationReference*, int32_t);
int32_t get_object_classification_references(int32_t, uint64_t, viewer::ClassificationReference*, int32_t);
bool get_classification_reference_data(int32_t, uint32_t, viewer::ClassificationReference*);
bool get_classification_data(int32_t, uint32_t, viewer::Classification*);
bool first_geometry(int32_t, uint64_t);
double get_volume(int32_t, uint64_t);
void get_measure(int32_t, uint32_t*);
int32_t get_measure_count(int32_t);
int32_t get_detailed_measure_state(int32_t, int32_t, void*, int32_t, viewer::MeasureState*);
int32_t begin_read_plx(int32_t, const char16_t*);
int32_t get_plx_size(int32_t);
int32_t read_plx(int32_t, void*, int32_t);
int32_t begin_write_plx(int32_t, const char16_t*);
int32_t write_plx(int32_t, const void*, int32_t);
const char16_t* get_loaded_ifc_path(int32_t);
void on_model_load(int32_t, pelorin::Callback);
void on_model_clear(int32_t, pelorin::Callback);
void on_save_plx(int32_t, pelorin::Callback);
void on_measure_change(int32_t, pelorin::Callback);
void on_property_change(int32_t, pelorin::Callback);
}

namespace pelorin_test {

// The events the test plug-in saw, in order.
inline std::vector<std::string>& events() {
    // An inline function's static is one object across all translation units, so callbacks and
    // tests see the same list wherever this header is included.
    static std::vector<std::string> list;
    return list;
}

inline std::string example(const char* name) {
    return std::string(METROLIS_SOURCE_DIR) + "/examples/" + name;
}

// Id of an instance of the first loaded file.
constexpr uint64_t id(uint64_t instance) {
    // The file's number, 1, fills the high 32 bits and the instance the low ones: id(3) is
    // 4294967299. An instance of 2^32 or more would spill into the high half; 4294967297 gives the
    // same id as 1.
    return (uint64_t(1) << 32) | instance;
}

// A pixel of a picture: red, green, blue.
using Rgb = std::array<int, 3>;

// A pixel is a shade of a colour (red in the low byte) when one factor (the light) turns every channel of
// the colour into it.
inline bool shadeOf(const Rgb& pixel, uint32_t color) {
    Rgb c{int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
    // The colour's strongest channel, the earlier one on a tie, sets the factor: dividing by the
    // largest value keeps the effect of rounding small.
    int k = c[0] >= c[1] && c[0] >= c[2] ? 0 : c[1] >= c[2] ? 1 : 2;
    // Black has no channel to divide by, so no pixel counts as its shade.
    if (c[size_t(k)] == 0)
        return false;
    // For colour 0x4080C8 (red 200, green 128, blue 64), the pixel {100, 64, 32} gives 0.5 and
    // matches; {100, 70, 32} fails, as its green is 6 away from 64.
    double light = double(pixel[size_t(k)]) / c[size_t(k)];
    // In near-black pixels the tolerance of 3 below would let unrelated colours pass; the little
    // above 1 leaves room for rounding.
    if (light < 0.25 || light > 1.01)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - c[i] * light) > 3)
            return false;
    return true;
}

using testing_support::ifcText;

// The bytes of a project entry as the plug-in reads them; "(none)" when there is no such entry.
inline std::string heldEntry(const char16_t* name) {
    // A free function cannot reach the fixture's plugin member, so the number 1 is fixed here. The
    // begin call chooses the entry that the size and read calls then refer to, so it must come
    // first.
    if (!begin_read_plx(1, name))
        return "(none)";
    std::string data(size_t(get_plx_size(1)), '\0');
    if (read_plx(1, data.data(), int32_t(data.size())) != int32_t(data.size()))
        return "(unreadable)";
    return data;
}

// Gives each test a freshly reset host with one plug-in, whose callbacks append to events(). The
// host is shared by the whole process, so it is reset both before and after a test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        pelorin::host().reset();
        events().clear();
        plugin = pelorin::host().registerPlugin("test");
        // The callbacks capture nothing, which is why they record into the shared list and not
        // into a member.
        on_model_clear(plugin, [] { events().push_back("clear"); });
        on_model_load(plugin, [] { events().push_back("load"); });
        on_measure_change(plugin, [] { events().push_back("measure"); });
        on_property_change(plugin, [] { events().push_back("property"); });
        folder =
            testing_support::scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { pelorin::host().reset(); }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = (folder / name).string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed to a loader. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Loads the file; answers the warnings. Loading must succeed.
    std::vector<std::string> load(const std::string& path) {
        std::string error;
        std::vector<std::string> warnings;
        // A failed load is recorded but does not stop the test, so the caller still gets the
        // warnings.
        EXPECT_TRUE(pelorin::loadModelFile(pelorin::host(), path, error, warnings)) << error;
        return warnings;
    }
    std::vector<std::string> loadText(const std::string& data, const std::string& schema = "IFC4") {
        // Each call overwrites the same model.ifc in the test's folder.
        return load(write("model.ifc", ifcText(data, schema)));
    }

    std::vector<uint64_t> children(uint64_t object) {
        // The first call only counts; an object without children gives an empty vector and a
        // second call with capacity 0.
        std::vector<uint64_t> ids(size_t(get_childs(plugin, object, nullptr, 0)));
        get_childs(plugin, object, ids.data(), int32_t(ids.size()));
        return ids;
    }

    std::vector<viewer::PropertySetData> properties(uint64_t object) {
        std::vector<viewer::PropertySetData> records(
            size_t(get_object_properties(plugin, object, 0, nullptr, 0)));
        // The filling call must answer the same count as the counting call, or the test fails.
        EXPECT_EQ(get_object_properties(plugin, object, 0, records.data(), int32_t(records.size())),
                  int32_t(records.size()));
        return records;
    }

    // The property of that set and name; fails the test when there is none.
    viewer::PropertySetData property(uint64_t object, std::u16string_view set, std::u16string_view name) {
        // The records form one flat list in which a set's record precedes those of its properties,
        // so the last set name seen tells which set a property belongs to. The first match wins.
        std::u16string_view current;
        for (const auto& r : properties(object)) {
            if (r.kind == viewer::PropertySetRecord)
                current = r.name;
            else if (current == set && name == r.name)
                return r;
        }
        // The failure is only recorded, so an empty record is returned for the test to go on with.
        ADD_FAILURE() << "no property " << win::toUtf8(name);
        return {};
    }

    std::vector<std::u16string> setNames(uint64_t object) {
        std::vector<std::u16string> names;
        for (const auto& r : properties(object))
            if (r.kind == viewer::PropertySetRecord)
                names.push_back(r.name);
        // Names keep the order of the records, and a set that occurs twice is listed twice.
        return names;
    }

    std::vector<std::pair<std::u16string, double>> materials(uint64_t object) {
        std::vector<viewer::Material3> records(size_t(get_object_materials3(plugin, object, nullptr, 0)));
        get_object_materials3(plugin, object, records.data(), int32_t(records.size()));
        std::vector<std::pair<std::u16string, double>> out;
        for (const auto& r : records)
            out.emplace_back(r.name, r.thickness);
        return out;
    }

    int32_t plugin = 0;
    std::filesystem::path folder;
};

} // namespace pelorin_test
