// The `model` command over an IFC file of many property values (50 per object), with the plug-in loaded
// against the host alone: the plug-in's part of a model load (its property catalogue and object
// information) must stay small beside reading the file.
#include "platform/pelorin/Host.h"
#include "platform/pelorin/Script.h"

#include "bench/Ratio_reporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Storeys = 20;
constexpr int ObjectsPerStorey = 200;
constexpr int SetsPerObject = 5;
constexpr int ValuesPerSet = 10; // 50 property values per object
constexpr int Families = 40;

// Writes the file as an authoring tool exports it: each object with its placement, a swept-solid body,
// its own property sets of varied values (labels, lengths, counts, flags) and a quantity set.
std::string generate(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView_V2.0]'),'2;1');\n"
           "FILE_NAME('values.ifc','2026-01-01T00:00:00',('bench'),('bench'),'','','');\n"
           "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
           "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#2=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
           "#3=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#4=IFCUNITASSIGNMENT((#1,#2,#3));\n"
           "#5=IFCPROJECT('0000000000000000000001',$,'Values',$,$,$,$,$,#4);\n"
           "#6=IFCBUILDING('0000000000000000000002',$,'Block',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
           "#7=IFCRELAGGREGATES('0000000000000000000003',$,$,$,#5,(#6));\n"
           "#8=IFCCARTESIANPOINT((0.,0.,0.));\n#9=IFCAXIS2PLACEMENT3D(#8,$,$);\n"
           "#10=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#9,$);\n";
    uint64_t n = 100;
    auto put = [&](const std::string& text) {
        out << '#' << n << '=' << text << ";\n";
        return n++;
    };
    // Texts built by appending: GCC 12 warns falsely on "literal" + std::string.
    auto ref = [](uint64_t at) {
        return std::string(1, '#').append(std::to_string(at));
    };
    auto list = [&](std::string& refs, uint64_t at) {
        if (!refs.empty())
            refs += ',';
        refs += ref(at);
    };
    auto guid = [&](char kind) {
        std::string id = std::string(1, kind) + std::to_string(n);
        return std::string(1, '\'').append(id.append(22 - id.size(), 'x')).append(1, '\'');
    };
    static const char* setNames[SetsPerObject] = {"Pset_WallCommon", "Pset_Manufacturer", "Pset_Fire",
                                                  "Pset_Acoustics", "Pset_Maintenance"};
    std::string storeys;
    for (int s = 0; s < Storeys; ++s) {
        uint64_t storey = put("IFCBUILDINGSTOREY(" + guid('s') + ",$,'Level " + std::to_string(s) +
                              "',$,$,$,$,$,.ELEMENT.," + std::to_string(s * 3000) + ".)");
        list(storeys, storey);
        std::string contained;
        for (int k = 0; k < ObjectsPerStorey; ++k) {
            int o = s * ObjectsPerStorey + k;
            uint64_t at = put("IFCCARTESIANPOINT((" + std::to_string(k * 5000) + ".,0.,0.))");
            uint64_t axes = put("IFCAXIS2PLACEMENT3D(" + ref(at) + ",$,$)");
            uint64_t place = put("IFCLOCALPLACEMENT($," + ref(axes) + ")");
            uint64_t centre = put("IFCCARTESIANPOINT((2000.,125.))");
            uint64_t p2 = put("IFCAXIS2PLACEMENT2D(" + ref(centre) + ",$)");
            uint64_t profile = put("IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(p2) + ",4000.,250.)");
            uint64_t up = put("IFCDIRECTION((0.,0.,1.))");
            uint64_t solid =
                put("IFCEXTRUDEDAREASOLID(" + ref(profile) + "," + ref(axes) + "," + ref(up) + ",3000.)");
            uint64_t body = put("IFCSHAPEREPRESENTATION(#10,'Body','SweptSolid',(" + ref(solid) + "))");
            uint64_t shape = put("IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(body) + "))");
            uint64_t wall = put("IFCWALLSTANDARDCASE(" + guid('w') + ",$,'Wall " + std::to_string(o) +
                                "',$,$," + ref(place) + "," + ref(shape) + ",'W" + std::to_string(o) + "')");
            list(contained, wall);
            for (int set = 0; set < SetsPerObject; ++set) {
                std::string values;
                for (int v = 0; v < ValuesPerSet; ++v) {
                    // Half the names every object has, half only those of its family, as a tool's
                    // categories give them: about a thousand distinct properties in the model.
                    std::string name =
                        (v < ValuesPerSet / 2 ? "'Shared property "
                                              : "'Family " + std::to_string(o % Families) + " property ") +
                        std::to_string(set) + "." + std::to_string(v) + "'";
                    std::string value;
                    switch (v % 4) {
                    case 0:
                        value = "IFCLABEL('Type " + std::to_string((o + v) % 37) + "')";
                        break;
                    case 1:
                        value = "IFCLENGTHMEASURE(" + std::to_string(100 + (o * 7 + v) % 900) + ".5)";
                        break;
                    case 2:
                        value = "IFCINTEGER(" + std::to_string((o + v) % 11) + ")";
                        break;
                    default:
                        value = std::string("IFCBOOLEAN(") + ((o + v) % 2 ? ".T." : ".F.") + ")";
                    }
                    uint64_t p = put("IFCPROPERTYSINGLEVALUE(" + name + ",$," + value + ",$)");
                    list(values, p);
                }
                uint64_t pset =
                    put("IFCPROPERTYSET(" + guid('p') + ",$,'" + setNames[set] + "',$,(" + values + "))");
                put("IFCRELDEFINESBYPROPERTIES(" + guid('r') + ",$,$,$,(" + ref(wall) + ")," + ref(pset) +
                    ")");
            }
            uint64_t length = put("IFCQUANTITYLENGTH('Length',$,$,4000.)");
            uint64_t volume = put("IFCQUANTITYVOLUME('NetVolume',$,$,3.)");
            uint64_t qset = put("IFCELEMENTQUANTITY(" + guid('q') + ",$,'BaseQuantities',$,$,(" +
                                ref(length) + "," + ref(volume) + "))");
            put("IFCRELDEFINESBYPROPERTIES(" + guid('r') + ",$,$,$,(" + ref(wall) + ")," + ref(qset) + ")");
        }
        put("IFCRELCONTAINEDINSPATIALSTRUCTURE(" + guid('c') + ",$,$,$,(" + contained + ")," + ref(storey) +
            ")");
    }
    put("IFCRELAGGREGATES(" + guid('a') + ",$,$,$,#6,(" + storeys + "))");
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    return path.string();
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plugin-load-bench-" + std::to_string(::getpid()));
    return path;
}

const std::string& modelPath() {
    static const std::string path = generate(folder() / "values.ifc");
    return path;
}

// Runs `model PATH` as a script line does; answers its wall time in milliseconds, or a negative time
// when the line failed.
double modelCommand() {
    std::istringstream none;
    std::ostringstream out, err;
    pelorin::ScriptRunner runner(none, out, err);
    auto start = std::chrono::steady_clock::now();
    bool loaded = runner.execute("model " + modelPath());
    std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    if (!loaded)
        std::fprintf(stderr, "%s", err.str().c_str());
    return loaded ? time.count() : -1.0;
}

// The host with the plug-in loaded once for the whole run.
pelorin::LoadedPlugin* plugin() {
    static pelorin::LoadedPlugin* loaded = [] {
        pelorin::host().reset();
        pelorin::host().recording = false;
        std::string error;
        int32_t id = pelorin::host().loadPlugin(METROLIS_BINARY_DIR "/lib/metrolis.so", &error);
        if (!id)
            std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
        return id ? pelorin::host().plugin(id) : nullptr;
    }();
    return loaded;
}

// The host's own load: while it lives, the plug-in's callbacks are set aside, so that no event reaches it.
class Unheard {
public:
    explicit Unheard(pelorin::LoadedPlugin& p) : plugin_(p) { std::swap(kept_, plugin_.callbacks); }
    ~Unheard() { std::swap(kept_, plugin_.callbacks); }

private:
    pelorin::LoadedPlugin& plugin_;
    std::vector<std::pair<std::string, void*>> kept_;
};

double timed(bool withPlugin) {
    if (withPlugin)
        return modelCommand();
    Unheard unheard(*plugin());
    return modelCommand();
}

// One model command; a failed one ends the benchmark.
void timedOrFail(bool withPlugin) {
    if (timed(withPlugin) < 0)
        throw std::runtime_error("the model command failed");
}

} // namespace

int main(int argc, char** argv) {
    // The plug-in keeps its settings in the user's folders: a scratch home for the run.
    std::filesystem::create_directories(folder() / "home");
    ::setenv("XDG_DATA_HOME", (folder() / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder() / "home").c_str(), 1);
    std::printf("model: %.1f MB, %d objects of %d property values each\n",
                double(std::filesystem::file_size(modelPath())) / 1e6, Storeys * ObjectsPerStorey,
                SetsPerObject * ValuesPerSet);
    if (!plugin())
        return 1;
    int code = bench::run(argc, argv,
                          {{.name = "model command: the plug-in's part of a model load",
                            .floorName = "the host alone, the plug-in set aside",
                            .floor = [] { timedOrFail(false); },
                            .work = [] { timedOrFail(true); },
                            .coldGoal = 1.5,
                            .warmGoal = 1.5}});
    pelorin::host().unloadAll();
    std::filesystem::remove_all(folder());
    return code;
}
