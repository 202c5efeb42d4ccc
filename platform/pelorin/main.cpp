// pelorin [--plugin PATH] [--model PATH] [--script PATH|-] [--language CODE] [--keep-going]
// Loads the plug-in (by default ../lib/metrolis.so beside this program), the model, then runs the script
// up to its first failing line (with --keep-going, to its end); any failure ends with status 1.
#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/Script.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

int usage() {
    std::cerr << "usage: pelorin [--plugin PATH] [--model PATH] [--script PATH|-] [--language CODE] "
                 "[--keep-going]\n";
    return 2;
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
    bool keepGoing = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--keep-going") {
            keepGoing = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (arg == "--plugin")
            pluginPath = argv[++i];
        else if (arg == "--model")
            modelPath = argv[++i];
        else if (arg == "--script")
            scriptPath = argv[++i];
        else if (arg == "--language")
            languageCode = argv[++i];
        else
            return usage();
    }
    if (pluginPath.empty())
        pluginPath = defaultPlugin(argv[0]);

    pelorin::Host& host = pelorin::host();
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
