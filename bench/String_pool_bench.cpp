// Interning one million texts of which a tenth are distinct: time per text, and the pool's memory
// (chunks and index) per interned text and per distinct text.
#include "objects/values/String_pool.h"

#include "bench/Heap_counter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char** argv) {
    const auto& all = texts();
    {
        size_t before = heap::now;
        ZK::StringPool pool(2097152);
        for (const std::u16string& t : all)
            pool.intern(t.c_str(), int32_t(t.size()));
        double bytes = double(heap::now - before + pool.indexBytes());
        std::printf(
            "string pool: %zu distinct of %d texts, %.1f bytes per text, %.1f bytes per distinct text\n",
            pool.size(), kTexts, bytes / kTexts, bytes / double(pool.size()));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
