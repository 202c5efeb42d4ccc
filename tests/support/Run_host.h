// Runs the pelorin program with a script, as a user would, and captures what it prints.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::filesystem::path binaryDir() {
    const char* dir = std::getenv("METROLIS_BINARY_DIR");
    return dir ? dir : METROLIS_BINARY_DIR;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder under the build's test area, one per test process, since CTest runs tests in parallel.
inline std::filesystem::path scratchFolder(const std::string& name) {
    auto folder = binaryDir() / "test-scratch" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs build/bin/pelorin with the arguments and the script text on a file (unless the arguments name a
// script); no shell is involved. A file size
// limit (bytes; 0: none) makes every larger write of the program fail with "File too large".
inline HostRun runHost(const std::string& script, std::vector<std::string> args = {},
                       const std::vector<std::string>& environment = {}, rlim_t fileSizeLimit = 0) {
    static int counter = 0;
    auto folder = binaryDir() / "test-scratch" / "runs";
    std::filesystem::create_directories(folder);
    std::string stem =
        (folder / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
    std::ofstream(stem + ".pls") << script;
    // A test of the script's own reading names its script itself.
    if (std::find(args.begin(), args.end(), "--script") == args.end()) {
        args.push_back("--script");
        args.push_back(stem + ".pls");
    }
    args.insert(args.begin(), {(binaryDir() / "bin" / "pelorin").string()});
    // The plug-in's settings live in a folder of this test process unless the test gives its own: tests
    // run side by side and must never read or write each other's (or the user's) settings file.
    std::string home = "XDG_DATA_HOME=" + (folder / ("home-" + std::to_string(::getpid()))).string();
    pid_t child = fork();
    if (child == 0) {
        std::freopen((stem + ".out").c_str(), "w", stdout);
        std::freopen((stem + ".err").c_str(), "w", stderr);
        ::putenv(home.data());
        for (const std::string& e : environment)
            ::putenv(const_cast<char*>(e.c_str()));
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN); // kept through the program's start: writes fail instead
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    HostRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(stem + ".out");
    run.err = readFile(stem + ".err");
    return run;
}

// The lines that load the example house, import the example workbook and select the walls: where the
// tests of the plug-in's windows begin.
inline std::string importedHouseScript() {
    const std::string source = METROLIS_SOURCE_DIR;
    return "model " + source + "/examples/house.ifc\nanswer open " + source +
           "/examples/data.xlsx\nclick Import\nselect type IfcWall\n";
}

// The value of a "Metrolis" property in what the script command `properties` printed; "" when it is
// missing.
inline std::string metrolisValue(const std::string& printed, const std::string& name) {
    std::string line = "Metrolis\t" + name + "\t";
    size_t at = printed.find(line);
    if (at == std::string::npos)
        return "";
    at += line.size();
    return printed.substr(at, printed.find('\t', at) - at);
}

} // namespace testing_support
