// An independent reader of the workbooks the system writes: Debian's python3 with openpyxl, run on a
// script with arguments; no shell parses the paths.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The interpreter that can import openpyxl; empty when none can (the test then skips).
inline std::string pythonWithOpenpyxl() {
    // Debian's interpreter first: the package python3-openpyxl installs there.
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0)
            return candidate;
    return {};
}

// Runs the script text with the arguments; answers what it printed (standard output and error).
inline std::string runPython(const std::string& python, const std::filesystem::path& folder,
                             const std::string& script, const std::vector<std::string>& args) {
    std::filesystem::path file = folder / "check.py";
    std::ofstream(file) << script;
    int out[2];
    if (::pipe(out) != 0)
        return "cannot make a pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> words = {python, file.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return output;
}

} // namespace testing_support
