// Loading a generated IFC file of about 100 MB (a building of many storeys) into the host's model,
// against a plain line scan of the same file: wall times, MB/s, their ratio and the load's peak memory.
// `METROLIS_BENCH_STOREYS` changes the tower's height (280 storeys make about 110 MB; 1000 about 400 MB).
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/pelorin/step/Step_reader.h"

#include "bench/Ratio_reporter.h"
#include "bench/Tower_model.h"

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

int towerStoreys() {
    const char* text = std::getenv("METROLIS_BENCH_STOREYS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 280;
}

std::string generate() {
    auto path =
        std::filesystem::temp_directory_path() / ("ifc-load-bench-" + std::to_string(::getpid()) + ".ifc");
    bench::writeTower(path.string(), towerStoreys());
    return path.string();
}

const std::string& modelPath() {
    static const std::string path = generate();
    return path;
}

size_t loadOnce() {
    // As the host loads a model: what the mapping reads is parsed while the file is indexed, the rest
    // (geometry, most of the file) is left unparsed.
    pelorin::step::File file;
    if (!file.read(modelPath(), pelorin::step::Parsing::OnDemand, pelorin::mappingReads))
        throw std::runtime_error("cannot read " + modelPath());
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(file, 1, u"tower.ifc", model, problems);
    return model.size();
}

// The floor: reading the file and splitting it into lines, as the simplest reader would.
size_t lineScan() {
    std::ifstream in(modelPath(), std::ios::binary);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    double bytes = double(std::filesystem::file_size(modelPath()));
    std::printf("model: %.1f MB\n", bytes / 1e6);
    std::vector<bench::Comparison> comparisons = {
        {.name = "IFC load: tower",
         .floorName = "line scan of the same file",
         .floor = [] { benchmark::DoNotOptimize(lineScan()); },
         .work = [] { benchmark::DoNotOptimize(loadOnce()); },
         .coldGoal = 3,
         .warmGoal = 3,
         .bytes = bytes,
         .peakGoalPerByte = 2.5},
        {.name = "IFC load: index pass alone (no parameters, no mapping)",
         .floorName = "line scan of the same file",
         .floor = [] { benchmark::DoNotOptimize(lineScan()); },
         .work =
             [] {
                 pelorin::step::File file;
                 if (!file.read(modelPath(), pelorin::step::Parsing::OnDemand))
                     throw std::runtime_error("cannot read " + modelPath());
                 benchmark::DoNotOptimize(file.instances().size());
             },
         .bytes = bytes},
    };
    int code = bench::run(argc, argv, comparisons);
    std::filesystem::remove(modelPath());
    return code;
}
