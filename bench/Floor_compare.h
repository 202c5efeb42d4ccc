// Times the system's work against its floor (the bare cost of what the work must do) in the same run,
// alternately, so that both see the same machine. The benchmark's time is the work's; the counters give
// the floor's time, the ratio and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

namespace bench {

inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class Floor, class Work> void compareWithFloor(benchmark::State& state, Floor floor, Work work) {
    double floorTime = 0, workTime = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        floor();
        auto t1 = std::chrono::steady_clock::now();
        work();
        auto t2 = std::chrono::steady_clock::now();
        floorTime += seconds(t1 - t0);
        workTime += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["floor_ms"] = floorTime / double(state.iterations()) * 1e3;
    state.counters["ratio"] = workTime / floorTime;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace bench
