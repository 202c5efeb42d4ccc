// Writes the inputs of the user's-job benchmark (bench/job_bench.py): a generated tower of about
// OBJECTS objects and a data workbook of OBJECTS rows, as DIR/tower-OBJECTS.ifc and DIR/data-OBJECTS.xlsx.
// Files already there are kept: the generators are deterministic.
#include "bench/Bench_data.h"
#include "bench/Tower_model.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 100) {
        std::fprintf(stderr, "usage: bench_job_inputs DIR OBJECTS (at least 100)\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    int objects = std::atoi(argv[2]);
    std::filesystem::create_directories(dir);
    std::string suffix = std::to_string(objects);
    std::filesystem::path model = dir / ("tower-" + suffix + ".ifc"),
                          data = dir / ("data-" + suffix + ".xlsx");
    if (!std::filesystem::exists(model))
        bench::writeTower(model.string(), std::max(objects / bench::ObjectsPerStorey, 1));
    if (!std::filesystem::exists(data))
        bench::writeDataWorkbook(data.string(), objects);
    std::printf("%s\n%s\n", model.c_str(), data.c_str());
    return 0;
}
