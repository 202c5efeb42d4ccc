// pelorin [--plugin PATH] [--model PATH] [--script PATH|-] [--language CODE] [--keep-going] [--log] | --help
// Loads the plug-in (by default ../lib/metrolis.so beside this program), the model, then runs the script
// up to its first failing line (with --keep-going, to its end); any failure ends with status 1. Commands
// typed at a terminal are prompted for, and an error does not end the session. With --log the host keeps
// every call of a plug-in for the script's `log` command.
#include "platform/pelorin/Line_editor.h"
#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/Script.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

const char* const Usage = "usage: pelorin [--plugin PATH] [--model PATH] [--script PATH|-] [--language CODE] "
                          "[--keep-going] [--log] | --help\n";

// A mistaken command line: what was wrong with it, then how it is written.
int usage(const std::string& problem) {
    std::cerr << "pelorin: " << problem << "\n" << Usage;
    return 2;
}

int help() {
    std::cout
        << Usage
        << "Loads the plug-in (by default ../lib/metrolis.so beside this program) and the model, then runs\n"
           "the script's commands, one a line (standard input without --script), up to the first that\n"
           "fails; with --keep-going, to the end. Any failure ends with status 1. Commands typed at a\n"
           "terminal are prompted for, and a failing one does not end the session: the line can be\n"
           "edited, Up and Down recall earlier lines, Tab completes a command's name, and quit, exit or\n"
           "Ctrl+D ends the session. With --log the host keeps every call of a plug-in, for the command\n"
           "log.\n\nCommands:\n";
    for (auto& [name, command] : pelorin::commands())
        std::cout << "  " << command.usage << "\n";
    return 0;
}

std::string defaultPlugin(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = argv0;
    return (self.parent_path() / ".." / "lib" / "metrolis.so").lexically_normal().string();
}

// The C library's heap grows a small page at a time, and on a virtual machine the first touch of each page
// costs far more than what is written there: saving a large report touched some 100,000 fresh pages, and
// importing a workbook or linking its rows as many. The C library gives its heap large pages when the
// program starts with its tunable set (it is read at the start only), so the program starts itself once
// more with it set. Not when the user's own setting names it (glibc.malloc.hugetlb=0 keeps small pages),
// when the system has no large pages, or under valgrind, which would not follow into the new start.
void restartWithLargeHeapPages(char** argv) {
    constexpr std::string_view Tunable = "glibc.malloc.hugetlb";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, Tunable.data()))
        return;
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload"))
        return;
    std::ifstream largePages("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(largePages, modes) || modes.find("[never]") != std::string::npos)
        return;
    std::string value =
        (tunables && *tunables ? std::string(tunables) + ":" : std::string()) + std::string(Tunable) + "=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) == 0)
        ::execv("/proc/self/exe", argv); // returns only when it failed: the program goes on as it is
}

} // namespace

int main(int argc, char** argv) {
    restartWithLargeHeapPages(argv);
    std::string pluginPath, modelPath, scriptPath = "-", languageCode;
    bool keepGoing = false, logCalls = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--keep-going") {
            keepGoing = true;
            continue;
        }
        if (arg == "--log") {
            logCalls = true;
            continue;
        }
        if (arg == "--help" || arg == "-h")
            return help();
        bool takesValue = arg == "--plugin" || arg == "--model" || arg == "--script" || arg == "--language";
        if (!takesValue)
            return usage("unknown option '" + arg + "'");
        if (i + 1 >= argc)
            return usage(arg + " needs a value");
        if (arg == "--plugin")
            pluginPath = argv[++i];
        else if (arg == "--model")
            modelPath = argv[++i];
        else if (arg == "--script")
            scriptPath = argv[++i];
        else
            languageCode = argv[++i];
    }
    if (pluginPath.empty())
        pluginPath = defaultPlugin(argv[0]);

    pelorin::Host& host = pelorin::host();
    // A session keeps no record of the plug-in's calls unless asked: a plug-in that writes a property to
    // every object of a large model calls the host millions of times.
    host.recording = logCalls;
    if (!languageCode.empty())
        host.language = win::fromUtf8(languageCode);

    std::ifstream file;
    std::istream* in = &std::cin;
    if (scriptPath != "-") {
        file.open(scriptPath);
        if (!file) {
            std::cerr << "pelorin: cannot open script " << scriptPath << "\n";
            return 2;
        }
        in = &file;
    }
    pelorin::ScriptRunner runner(*in, std::cout, std::cerr);
    runner.keepGoing = keepGoing;
    // A person typing: a prompt with line editing and history, and a mistake does not end the session.
    std::optional<pelorin::LineEditor> editor;
    if (in == &std::cin && ::isatty(STDIN_FILENO)) {
        editor.emplace("pelorin> ", stdin, stderr);
        runner.readLine = [&editor](std::string& line) {
            return editor->read(line);
        };
        runner.keepGoing = true;
    }
    int failures = 0;
    std::string error;
    if (!host.loadPlugin(pluginPath, &error)) {
        std::cerr << "pelorin: cannot load plug-in " << pluginPath << ": " << error << "\n";
        ++failures;
    }
    if (!modelPath.empty() && !pelorin::loadModelFile(host, modelPath, error)) {
        std::cerr << "pelorin: " << error << "\n";
        ++failures;
    }
    // A plug-in or model that failed to load is a failed first line.
    if (!failures || keepGoing)
        failures += runner.run();
    host.unloadAll();
    return failures ? 1 : 0;
}
