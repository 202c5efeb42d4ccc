// The one way the benchmarks time the system's work against its floor (the bare cost of what the work
// must do, or a peer doing the same job): by wall time, in one process, with the same inputs and the same
// CPUs available to both. Each repetition sets up, runs one side twice (cold: the first run after the
// set-up; warm: the run after it), sets up again and does the same for the other side; the side that goes
// first alternates between repetitions, so that neither always inherits the other's caches. The table
// gives the median, minimum and maximum of each, the ratios of the medians, the median of each
// repetition's ratio (which the goals are judged on), and the peak memory each side added to what the
// process held before it.
//
// A program lists its comparisons and hands them to run(); `--repetitions=N` changes the count (default
// 5), `--pause=S` waits S seconds before each cold run (see measure()), and any other argument keeps only
// the comparisons whose name contains it. Each comparison prints its lines for people and one JSON line
// (bench/Json_line.h) that bench/run-table reads.
#pragma once

#include "bench/Json_line.h"
#include "platform/win/Win_processors.h"

#include "platform/win/Windows.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct Comparison {
    std::string name;
    std::string floorName;
    // Before each side's cold run: brings the state to what a user's first run meets (a fresh model, an
    // empty cache). The allocator is trimmed after it unless told not to, so that freed pages are faulted
    // in again.
    std::function<void()> setUp = [] {
    };
    bool trim = true;
    std::function<void()> floor;
    std::function<void()> work;
    // Goals for the ratio of the medians (0: none) and the bytes one run reads (0: no throughput).
    double coldGoal = 0;
    double warmGoal = 0;
    double bytes = 0;
    // The most memory the work may add to what the process held before it, in MiB (0: no goal).
    double peakGoalMb = 0;
    // The same as a multiple of the bytes one run reads (0: no goal).
    double peakGoalPerByte = 0;
    // The most the work's peak may be, as a multiple of the floor's (0: no goal).
    double peakRatioGoal = 0;
};

namespace detail {

// Kilobytes of a field of /proc/self/status.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return 0;
}

// The process's peak resident size in kilobytes, over the resets below.
inline long processPeakKb = 0;

// Makes the process's peak resident size its current one, so that the next peak is the next run's.
inline void resetPeak() {
    processPeakKb = std::max(processPeakKb, statusKb("VmHWM"));
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Times {
    std::vector<double> cold, warm;
    // CPU time of the whole process (every thread) over the same runs: a cross-check on a busy machine,
    // where wall time also counts the waits for a CPU.
    std::vector<double> coldCpu, warmCpu;
    // Page faults of the same runs: fresh memory costs a fault per page at its first touch, which on a
    // virtual machine can outweigh the work done in the page.
    std::vector<double> coldFaults, warmFaults;
    double peakMb = 0;
};

struct Summary {
    double median, min, max;
};

inline Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

inline long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Wall time of a run in milliseconds; adds its CPU time to cpu and its page faults to faults.
inline double millisecondsOf(const std::function<void()>& run, std::vector<double>& cpu,
                             std::vector<double>& faults) {
    long faultsBefore = pageFaults();
    std::clock_t cpuStart = std::clock();
    auto start = std::chrono::steady_clock::now();
    run();
    benchmark::ClobberMemory();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu.push_back(double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
    faults.push_back(double(pageFaults() - faultsBefore));
    return wall;
}

// pauseSeconds: a virtual machine may hand memory that stays free for a moment back to its host, and
// takes it back at a high cost per page when it is next touched; a user's first run after an idle while
// meets memory in that state, where runs taken one after the other reuse what the last one freed.
inline void measure(const Comparison& c, const std::function<void()>& side, Times& times, int pauseSeconds) {
    c.setUp();
    if (c.trim)
        malloc_trim(0);
    if (pauseSeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(pauseSeconds));
    long before = statusKb("VmRSS");
    resetPeak();
    times.cold.push_back(millisecondsOf(side, times.coldCpu, times.coldFaults));
    times.warm.push_back(millisecondsOf(side, times.warmCpu, times.warmFaults));
    times.peakMb = std::max(times.peakMb, double(statusKb("VmHWM") - before) / 1024.0);
}

inline void printRow(const char* label, const std::string& what, const Times& t) {
    Summary cold = summarise(t.cold), warm = summarise(t.warm);
    std::printf("  %-5s %-44s %9.1f %9.1f %9.1f  | %9.1f %9.1f %9.1f  | %8.0f\n", label, what.c_str(),
                cold.median, cold.min, cold.max, warm.median, warm.min, warm.max, t.peakMb);
}

// Each repetition's work over the floor of the same repetition: the two sides run within moments of
// each other, so a machine whose speed drifts over minutes (a virtual machine's CPUs, shared with other
// guests) slows both alike, where the ratio of the medians compares runs taken minutes apart.
inline std::vector<double> pairedRatios(const std::vector<double>& work, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (size_t i = 0; i < work.size() && i < floor.size(); ++i)
        ratios.push_back(work[i] / floor[i]);
    return ratios;
}

// Prints the ratio of one state (cold or warm) and adds it, with its goal, to the comparison's line.
inline void printRatio(const char* when, const std::vector<double>& work, const std::vector<double>& floor,
                       double goal, Json& line, std::vector<Json>& goals) {
    double ofMedians = summarise(work).median / summarise(floor).median;
    Summary each = summarise(pairedRatios(work, floor));
    std::printf("  ratio %s: %.2f of the medians; each repetition's %.2f (%.2f-%.2f)", when, ofMedians,
                each.median, each.min, each.max);
    line.add(when, spread(each.median, each.min, each.max).add("of_medians", ofMedians));
    if (goal > 0) {
        bool met = each.median <= goal;
        std::printf(" (goal: at most %.2f, %s)", goal, met ? "met" : "NOT met");
        char what[64];
        std::snprintf(what, sizeof what, "%s <= %.2f", when, goal);
        goals.push_back(bench::goal(what, met));
    }
    std::printf("\n");
}

} // namespace detail

// Runs and prints the comparisons that the arguments select; answers the program's exit code.
inline int run(int argc, char** argv, const std::vector<Comparison>& comparisons) {
    int repetitions = 5, pause = 0;
    std::vector<std::string> filters;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0)
            repetitions = std::max(1, std::atoi(argv[i] + 14));
        else if (std::strncmp(argv[i], "--pause=", 8) == 0)
            pause = std::max(0, std::atoi(argv[i] + 8));
        else
            filters.emplace_back(argv[i]);
    }
    std::printf("usable CPUs: %u; repetitions: %d; pause before each cold run: %d s; times in ms by wall "
                "clock; peak: MiB added by one side; MB/s: 10^6 bytes a second\n",
                win::usableProcessors(), repetitions, pause);
    std::printf("  %-5s %-44s %9s %9s %9s  | %9s %9s %9s  | %8s\n", "", "", "cold med", "min", "max",
                "warm med", "min", "max", "peak MiB");
    for (const Comparison& c : comparisons) {
        if (!filters.empty() && std::none_of(filters.begin(), filters.end(), [&](const std::string& f) {
                return c.name.find(f) != std::string::npos;
            }))
            continue;
        detail::Times work, floor;
        for (int r = 0; r < repetitions; ++r) {
            if (r % 2 == 0) {
                detail::measure(c, c.floor, floor, pause);
                detail::measure(c, c.work, work, pause);
            } else {
                detail::measure(c, c.work, work, pause);
                detail::measure(c, c.floor, floor, pause);
            }
        }
        std::printf("%s\n", c.name.c_str());
        detail::printRow("work", "", work);
        detail::printRow("floor", c.floorName, floor);
        Json line = bench::line(argv[0], c.name);
        line.add("floor", c.floorName);
        std::vector<Json> goals;
        detail::printRatio("cold", work.cold, floor.cold, c.coldGoal, line, goals);
        detail::printRatio("warm", work.warm, floor.warm, c.warmGoal, line, goals);
        line.add("peak_mib", Json().add("work", work.peakMb).add("floor", floor.peakMb));
        std::printf("  CPU time medians (all threads), work / floor: cold %.0f / %.0f ms (%.2f), warm %.0f / "
                    "%.0f ms (%.2f)\n",
                    detail::summarise(work.coldCpu).median, detail::summarise(floor.coldCpu).median,
                    detail::summarise(work.coldCpu).median / detail::summarise(floor.coldCpu).median,
                    detail::summarise(work.warmCpu).median, detail::summarise(floor.warmCpu).median,
                    detail::summarise(work.warmCpu).median / detail::summarise(floor.warmCpu).median);
        std::printf("  page faults medians, work / floor: cold %.0f / %.0f, warm %.0f / %.0f\n",
                    detail::summarise(work.coldFaults).median, detail::summarise(floor.coldFaults).median,
                    detail::summarise(work.warmFaults).median, detail::summarise(floor.warmFaults).median);
        char what[64];
        if (c.peakGoalMb > 0) {
            bool met = work.peakMb <= c.peakGoalMb;
            std::printf("  peak added by the work: %.0f MiB (goal: at most %.0f MiB, %s)\n", work.peakMb,
                        c.peakGoalMb, met ? "met" : "NOT met");
            std::snprintf(what, sizeof what, "peak <= %.0f MiB", c.peakGoalMb);
            goals.push_back(bench::goal(what, met));
        }
        if (c.peakRatioGoal > 0) {
            double times = work.peakMb / std::max(floor.peakMb, 1.0);
            bool met = times <= c.peakRatioGoal;
            std::printf("  peak, work / floor: %.0f / %.0f MiB, %.2f times (goal: at most %.2f, %s)\n",
                        work.peakMb, floor.peakMb, times, c.peakRatioGoal, met ? "met" : "NOT met");
            std::snprintf(what, sizeof what, "peak <= %.2f times the floor's", c.peakRatioGoal);
            goals.push_back(bench::goal(what, met));
        }
        if (c.bytes > 0) {
            double coldWork = detail::summarise(work.cold).median,
                   warmWork = detail::summarise(work.warm).median;
            double coldRate = c.bytes / 1e3 / coldWork, warmRate = c.bytes / 1e3 / warmWork,
                   floorRate = c.bytes / 1e3 / detail::summarise(floor.warm).median;
            std::printf("  throughput: %.0f MB/s cold, %.0f MB/s warm (floor %.0f MB/s warm)\n", coldRate,
                        warmRate, floorRate);
            line.add("throughput_mb_s",
                     Json().add("cold", coldRate).add("warm", warmRate).add("floor_warm", floorRate));
            if (c.peakGoalPerByte > 0) {
                double times = work.peakMb * 1048576.0 / c.bytes;
                bool met = times <= c.peakGoalPerByte;
                std::printf("  peak added by the work: %.2f times the bytes read (goal: at most %.2f, %s)\n",
                            times, c.peakGoalPerByte, met ? "met" : "NOT met");
                line.add("peak_per_byte", times);
                std::snprintf(what, sizeof what, "peak <= %.2f times the bytes read", c.peakGoalPerByte);
                goals.push_back(bench::goal(what, met));
            }
        }
        line.add("goals", goals).print();
    }
    std::printf("process peak: %.0f MiB\n",
                double(std::max(detail::processPeakKb, detail::statusKb("VmHWM"))) / 1024.0);
    return 0;
}

} // namespace bench
