// What a user waits for on each hostile shape file: its load with the shapes, and the first picture of the
// default view (800 x 600). Each run is a process of its own, as each opening of a file is: the median wall
// time of the runs, and the largest peak resident size of a run's process. The goal: under a second and
// 512 MiB each; a shape past its budget is left out early, with the rest of the model drawn.
// Options: --repetitions=N (5 by default) and words that keep only the cases whose names hold them.
#include "bench/Json_line.h"
#include "platform/pelorin/Host.h"
#include "platform/pelorin/Model_loader.h"

#include "tests/support/Generated_ifc.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A case's file is made only when it runs, and its text freed before the runs fork: a child process counts
// what its parent holds in its peak size.
struct Case {
    std::string name;
    std::function<std::string()> text;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    std::vector<testing_support::HostileShape> hostile = testing_support::hostileShapes();
    for (testing_support::HostileShape& c : testing_support::budgetShapes())
        hostile.push_back(std::move(c));
    for (const testing_support::HostileShape& c : hostile)
        out.push_back({c.name, [make = c.make] {
                           testing_support::StepLines lines;
                           make(lines);
                           return testing_support::ifcText(testing_support::Origin + lines.text);
                       }});
    for (const testing_support::NestedShape& c : testing_support::nestedShapes())
        out.push_back({std::string("20-deep nested ") + c.name + ", each using the next twice", [c] {
                           return testing_support::ifcText(testing_support::nestedModel(c));
                       }});
    return out;
}

// The load and the first picture, in this process; the seconds they took, or a negative number when the
// file did not load or the picture was not drawn.
double loadAndDraw(const std::string& path) {
    pelorin::host().recording = false;
    auto start = std::chrono::steady_clock::now();
    std::string error;
    std::vector<std::string> warnings;
    if (!pelorin::loadModelFile(pelorin::host(), path, error, warnings)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    std::vector<uint8_t> rgb(size_t(800) * 600 * 3);
    const pelorin::MainView& view = pelorin::host().view();
    if (!view.render(view.viewCamera(), 800, 600, rgb.data()))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    double seconds = -1;
    double peakMib = 0;
};

// One run in a child process: its seconds come back through a pipe, its peak size from the kernel.
Run runApart(const std::string& path) {
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        double seconds = loadAndDraw(path);
        bool written = write(ends[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(written && seconds >= 0 ? 0 : 1);
    }
    close(ends[1]);
    Run run;
    if (child > 0 && read(ends[0], &run.seconds, sizeof run.seconds) != sizeof run.seconds)
        run.seconds = -1;
    close(ends[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status))
        run.seconds = -1;
    run.peakMib = double(usage.ru_maxrss) / 1024.0;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    int repetitions = 5;
    std::vector<std::string> words;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        if (arg.starts_with("--repetitions="))
            repetitions = std::max(1, std::atoi(arg.c_str() + 14));
        else
            words.push_back(arg);
    }
    auto path =
        std::filesystem::temp_directory_path() / ("shapes-bench-" + std::to_string(getpid()) + ".ifc");
    int failed = 0;
    std::printf("load and first picture (800 x 600, default view), each run a process of its own; "
                "peak: the largest resident size of a run's process\n");
    for (const Case& c : cases()) {
        if (!words.empty() && std::none_of(words.begin(), words.end(), [&](const std::string& w) {
                return c.name.find(w) != std::string::npos;
            }))
            continue;
        size_t bytes = 0;
        {
            std::string text = c.text();
            bytes = text.size();
            std::ofstream(path, std::ios::binary) << text;
        }
        malloc_trim(0);
        std::vector<double> seconds;
        double peak = 0;
        for (int r = 0; r < repetitions; ++r) {
            Run run = runApart(path.string());
            if (run.seconds < 0)
                break;
            seconds.push_back(run.seconds);
            peak = std::max(peak, run.peakMib);
        }
        std::printf("%s (%.1f MB)\n", c.name.c_str(), double(bytes) / 1e6);
        bench::Json line = bench::line(argv[0], c.name);
        line.add("megabytes", double(bytes) / 1e6);
        if (seconds.size() < size_t(repetitions)) {
            const char* why = "the file did not load or the picture was not drawn";
            std::printf("  failed: %s\n", why);
            line.add("failed", why).print();
            ++failed;
            continue;
        }
        std::sort(seconds.begin(), seconds.end());
        double median = seconds[seconds.size() / 2];
        bool met = median < 1 && peak < 512;
        std::printf("  load and first picture: median %.3f s (%.3f-%.3f); peak %.0f MiB (goal: under 1 s and "
                    "512 MiB, %s)\n",
                    median, seconds.front(), seconds.back(), peak, met ? "met" : "NOT met");
        line.add("cold", bench::spread(median, seconds.front(), seconds.back(), "s"))
            .add("peak_mib", bench::Json().add("process", peak))
            .add("goals", std::vector{bench::goal("under 1 s and 512 MiB", met)})
            .print();
    }
    std::filesystem::remove(path);
    return failed ? 1 : 0;
}
