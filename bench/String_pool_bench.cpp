// Interning one million texts of which a tenth are distinct: time per text, and the pool's memory
// (chunks and index) per interned text and per distinct text, printed for people and as one JSON line
// (bench/Json_line.h).
#include "objects/values/String_pool.h"

#include "bench/Heap_counter.h"
#include "bench/Json_line.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kTexts = 1000000;
constexpr int kDistinct = kTexts / 10;

const std::vector<std::u16string>& texts() {
    static const std::vector<std::u16string> all = [] {
        std::vector<std::u16string> t;
        t.reserve(kTexts);
        for (int i = 0; i < kTexts; ++i) {
            int k = int((uint64_t(i) * 2654435761u) % kDistinct);
            std::string s = "IfcWallStandardCase " + std::to_string(k) + ".25";
            t.emplace_back(s.begin(), s.end());
        }
        return t;
    }();
    return all;
}

void BM_Intern(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        ZK::StringPool pool(2097152);
        for (const std::u16string& t : all)
            benchmark::DoNotOptimize(pool.intern(t.c_str(), int32_t(t.size())));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTexts);
}

BENCHMARK(BM_Intern)->Unit(benchmark::kMillisecond);

// Google Benchmark's console table, keeping the time of the interning: the median of the repetitions
// where it takes several, else its one run.
class Timing : public benchmark::ConsoleReporter {
public:
    Timing() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !milliseconds)
                milliseconds = run.GetAdjustedRealTime();
        }
    }

    std::optional<double> milliseconds;
};

} // namespace

int main(int argc, char** argv) {
    const auto& all = texts();
    bench::Json line = bench::line(argv[0], "interning 1,000,000 texts, a tenth distinct (no floor)");
    {
        size_t before = heap::now;
        ZK::StringPool pool(2097152);
        for (const std::u16string& t : all)
            pool.intern(t.c_str(), int32_t(t.size()));
        double bytes = double(heap::now - before + pool.indexBytes());
        std::printf(
            "string pool: %zu distinct of %d texts, %.1f bytes per text, %.1f bytes per distinct text\n",
            pool.size(), kTexts, bytes / kTexts, bytes / double(pool.size()));
        line.add("memory", bench::Json()
                               .add("texts", kTexts)
                               .add("distinct", double(pool.size()))
                               .add("bytes_per_text", bytes / kTexts)
                               .add("bytes_per_distinct", bytes / double(pool.size())));
    }
    benchmark::Initialize(&argc, argv);
    Timing timing;
    benchmark::RunSpecifiedBenchmarks(&timing);
    benchmark::Shutdown();
    if (!timing.milliseconds)
        return 1;
    line.add("cold", bench::Json().add("median", *timing.milliseconds).add("unit", "ms")).print();
    return 0;
}
