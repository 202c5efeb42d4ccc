// Loading a generated IFC file of about 100 MB (a building of many storeys) into the host's model,
// against a plain line scan of the same file: both in MB/s, their ratio, and the load's peak memory.
#include "platform/pelorin/Ifc_reader.h"
#include "platform/pelorin/Step_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int Storeys = 400;
constexpr int WallsPerStorey = 200;

// Writes the building line by line, so that making it takes no memory worth counting.
std::string generate() {
    auto path =
        std::filesystem::temp_directory_path() / ("ifc-load-bench-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream out(path, std::ios::binary);
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
           "FILE_NAME('tower.ifc','2026-01-01T00:00:00',('bench'),('bench'),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
           "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#2=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
           "#3=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n#4=IFCUNITASSIGNMENT((#1,#2,#3));\n"
           "#5=IFCPROJECT('0000000000000000000001',$,'Tower',$,$,$,$,$,#4);\n"
           "#6=IFCBUILDING('0000000000000000000002',$,'Tower',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
           "#7=IFCRELAGGREGATES('0000000000000000000003',$,$,$,#5,(#6));\n"
           "#8=IFCMATERIAL('Concrete',$,'Concrete');\n#9=IFCMATERIALLAYER(#8,250.,.F.,$,$,$,$);\n"
           "#10=IFCMATERIALLAYERSET((#9),'Wall 250',$);\n";
    uint64_t n = 100;
    std::string storeys;
    std::string line;
    for (int s = 0; s < Storeys; ++s) {
        uint64_t storey = n++;
        out << '#' << storey << "=IFCBUILDINGSTOREY('2Storey" << s << "xxxxxxxxxxx',$,'Level " << s
            << "',$,$,$,$,$,.ELEMENT.," << s * 3000 << ".);\n";
        storeys += (storeys.empty() ? "#" : ",#") + std::to_string(storey);
        std::string walls;
        for (int w = 0; w < WallsPerStorey; ++w) {
            uint64_t point = n++, axis = n++, placement = n++, wall = n++;
            out << '#' << point << "=IFCCARTESIANPOINT((" << w * 1000 << ".," << s * 17.5 << ",0.));\n"
                << '#' << axis << "=IFCAXIS2PLACEMENT3D(#" << point << ",$,$);\n"
                << '#' << placement << "=IFCLOCALPLACEMENT($,#" << axis << ");\n"
                << '#' << wall << "=IFCWALL('3Wall" << s << 'x' << w << "yyyyyyyyy',$,'Wall " << s << '-' << w
                << "','Generated wall',$,#" << placement << ",$,'W" << w << "',.SOLIDWALL.);\n";
            uint64_t p1 = n++, p2 = n++, p3 = n++, p4 = n++, pset = n++;
            out << '#' << p1 << "=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN("
                << (w % 2 ? ".T." : ".F.") << "),$);\n"
                << '#' << p2 << "=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('REI " << 30 * (w % 4)
                << "'),$);\n"
                << '#' << p3
                << "=IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCTHERMALTRANSMITTANCEMEASURE("
                << 0.2 + w * 0.001 << "),$);\n"
                << '#' << p4
                << "=IFCPROPERTYSINGLEVALUE('Bauteil',$,IFCTEXT('Au\\X2\\00DF\\X0\\enwand'),$);\n"
                << '#' << pset << "=IFCPROPERTYSET('4Pset" << s << 'x' << w
                << "zzzzzzzzz',$,'Pset_WallCommon',$,(#" << p1 << ",#" << p2 << ",#" << p3 << ",#" << p4
                << "));\n"
                << '#' << n++ << "=IFCRELDEFINESBYPROPERTIES('5Rel" << s << 'x' << w << "zzzzzzzzzz',$,$,$,(#"
                << wall << "),#" << pset << ");\n";
            uint64_t q1 = n++, q2 = n++, q3 = n++, q4 = n++, qset = n++;
            out << '#' << q1 << "=IFCQUANTITYLENGTH('Length',$,$," << 1000 + w << ".,$);\n"
                << '#' << q2 << "=IFCQUANTITYLENGTH('Height',$,$,3000.,$);\n"
                << '#' << q3 << "=IFCQUANTITYAREA('NetSideArea',$,$," << 3.0 + w * 0.003 << ",$);\n"
                << '#' << q4 << "=IFCQUANTITYVOLUME('NetVolume',$,$," << 0.75 + w * 0.00075 << ",$);\n"
                << '#' << qset << "=IFCELEMENTQUANTITY('6Qto" << s << 'x' << w
                << "zzzzzzzzzz',$,'Qto_WallBaseQuantities',$,$,(#" << q1 << ",#" << q2 << ",#" << q3 << ",#"
                << q4 << "));\n"
                << '#' << n++ << "=IFCRELDEFINESBYPROPERTIES('7Rel" << s << 'x' << w << "zzzzzzzzzz',$,$,$,(#"
                << wall << "),#" << qset << ");\n";
            walls += (walls.empty() ? "#" : ",#") + std::to_string(wall);
        }
        out << '#' << n++ << "=IFCRELCONTAINEDINSPATIALSTRUCTURE('8Rel" << s << "zzzzzzzzzzzzz',$,$,$,("
            << walls << "),#" << storey << ");\n";
        out << '#' << n++ << "=IFCRELASSOCIATESMATERIAL('9Rel" << s << "zzzzzzzzzzzzz',$,$,$,(" << walls
            << "),#10);\n";
    }
    out << '#' << n++ << "=IFCRELAGGREGATES('0000000000000000000004',$,$,$,#6,(" << storeys << "));\n";
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    return path.string();
}

const std::string& modelPath() {
    static const std::string path = generate();
    return path;
}

double megabytes() {
    return double(std::filesystem::file_size(modelPath())) / 1e6;
}

size_t loadOnce() {
    pelorin::step::File file;
    file.read(modelPath());
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(file, 1, u"tower.ifc", model, problems);
    return model.size();
}

void BM_IfcLoad(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(loadOnce());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(modelPath())));
}

// The floor: reading the file and splitting it into lines, as the simplest reader would.
void BM_LineScan(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(modelPath(), std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(modelPath())));
}

// The reading alone, without the mapping to the model.
void BM_StepRead(benchmark::State& state) {
    for (auto _ : state) {
        pelorin::step::File file;
        file.read(modelPath());
        benchmark::DoNotOptimize(file.instances().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(modelPath())));
}

BENCHMARK(BM_StepRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IfcLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LineScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Kilobytes of a field of /proc/self/status.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return 0;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    double mb = megabytes();
    long before = statusKb("VmRSS:");
    size_t objects = loadOnce();
    long peak = statusKb("VmHWM:");
    std::printf("model: %.1f MB, %zu objects; load peak memory %.1f MB (%.2f x the file)\n", mb, objects,
                double(peak - before) / 1e3, double(peak - before) / 1e3 / mb);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double load = reporter.times["BM_IfcLoad"], floor = reporter.times["BM_LineScan"];
    if (load > 0 && floor > 0)
        std::printf("load: %.0f MB/s, line scan: %.0f MB/s, load / floor: %.2f (goals: at least 100 MB/s, at "
                    "most 4)\n",
                    mb / (load / 1e3), mb / (floor / 1e3), load / floor);
    benchmark::Shutdown();
    std::filesystem::remove(modelPath());
    return 0;
}
