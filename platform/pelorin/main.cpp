// pelorin [--plugin PATH] [--model PATH] [--script PATH|-] [--language CODE] [--keep-going] [--log] | --help
// Loads the plug-in (by default ../lib/metrolis.so beside this program), the model, then runs the script
// up to its first failing line (with --keep-going, to its end); any failure ends with status 1. Commands
// typed at a terminal are prompted for, and an error does not end the session. With --log the host keeps
// every call of a plug-in for the script's `log` command.
#include "platform/pelorin/Line_editor.h"
#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/Script.h"

#include <unistd.h>

#include <cerrno>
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

} // namespace

int main(int argc, char** argv) {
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
        // A folder would run nothing and a device (/dev/zero) never end: both are refused before anything
        // is loaded.
        std::string refusal = pelorin::scriptRefusal(scriptPath);
        if (refusal.empty()) {
            file.open(scriptPath);
            if (!file)
                refusal = std::strerror(errno);
        }
        if (!refusal.empty()) {
            std::cerr << "pelorin: cannot open script " << scriptPath << ": " << refusal << "\n";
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
