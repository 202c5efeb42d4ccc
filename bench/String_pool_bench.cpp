// Interning one million texts of which a tenth are distinct: time per text, and the pool's memory
// (chunks and index) per interned text and per distinct text.
#include "objects/String_pool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

size_t heapNow = 0;

void* counted(size_t size) {
    auto* p = static_cast<size_t*>(std::malloc(size + sizeof(size_t) * 2));
    if (!p)
        return nullptr;
    p[0] = size;
    heapNow += size;
    return p + 2;
}

void uncounted(void* block) {
    if (!block)
        return;
    auto* p = static_cast<size_t*>(block) - 2;
    heapNow -= p[0];
    std::free(p);
}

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

void* operator new(size_t size) {
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

int main(int argc, char** argv) {
    const auto& all = texts();
    {
        size_t before = heapNow;
        ZK::StringPool pool(2097152);
        for (const std::u16string& t : all)
            pool.intern(t.c_str(), int32_t(t.size()));
        double bytes = double(heapNow - before);
        std::printf(
            "string pool: %zu distinct of %d texts, %.1f bytes per text, %.1f bytes per distinct text\n",
            pool.size(), kTexts, bytes / kTexts, bytes / double(pool.size()));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
