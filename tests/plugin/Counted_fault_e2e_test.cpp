// The counted fault through the pelorin program with the real plug-in: a project, the settings and a report
// workbook are saved with the 1st, 2nd, ... file operation failing until the save succeeds. After each
// failure the previous file is as it was, byte for byte, nothing is left beside it, and the user was told.
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

const std::string Source = METROLIS_SOURCE_DIR;
const std::string House = "model " + Source + "/examples/house.ifc\n";

// One save under the counted fault: its script for the failing operation (the user answers No to trying
// again), the file it replaces and where the user's being told shows.
struct CountedSave {
    const char* name;
    fs::path target;
    std::function<HostRun(const std::string& armed)> run;
    // What a failed save must have said; found in the run's output or its log.
    std::function<std::string(const HostRun&)> told;
};

// Raises the failing operation from 1 until the save succeeds; answers how many failed.
unsigned failEachStepInTurn(const CountedSave& save) {
    const std::string before = readFile(save.target);
    unsigned n = 1;
    for (;; ++n) {
        if (n >= 60) {
            ADD_FAILURE() << save.name << ": the save never succeeded";
            return n;
        }
        SCOPED_TRACE(std::string(save.name) + ", operation " + std::to_string(n));
        HostRun run = save.run("fail nth " + std::to_string(n) + "\n");
        if (readFile(save.target) != before)
            break; // saved
        EXPECT_NE(save.told(run), "") << "the user was not told\n" << run.out << run.err;
        size_t beside = size_t(
            std::distance(fs::directory_iterator(save.target.parent_path()), fs::directory_iterator()));
        EXPECT_EQ(beside, 1u) << "a temporary file was left beside " << save.target;
    }
    return n - 1;
}

// The first line of the text that holds the needle; empty when none does.
std::string lineWith(const std::string& text, const std::string& needle) {
    size_t at = text.find(needle);
    if (at == std::string::npos)
        return {};
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}

TEST(CountedFaultEndToEnd, EveryFailingStepOfASaveKeepsThePreviousFileAndIsTold) {
    fs::path folder = scratchFolder("counted-fault");
    for (const char* sub : {"project", "settings", "workbook"})
        fs::create_directories(folder / sub);
    fs::path project = folder / "project" / "house.plx";
    fs::path home = folder / "settings";
    fs::path settings = home / "Zerkovan" / "Repots" / "settings.xml";
    fs::path workbook = folder / "workbook" / "report.xlsx";
    std::vector<std::string> inHome = {"XDG_DATA_HOME=" + home.string()};

    // The previous files: a project and a workbook of other content, and settings the plug-in wrote with
    // a note that its next write drops.
    std::ofstream(project, std::ios::binary) << "the previous project";
    std::ofstream(workbook, std::ios::binary) << "the previous workbook";
    ASSERT_EQ(runHost("info\n", {}, inHome).status, 0);
    std::ofstream(settings, std::ios::app | std::ios::binary) << "<!-- the previous settings -->\n";

    std::vector<CountedSave> saves = {
        {"project", project,
         [&](const std::string& armed) {
             return runHost(House + armed + "save " + project.string() + "\n", {"--keep-going"});
         },
         [&](const HostRun& run) {
             return lineWith(run.err, "the project file is left as it was");
         }},
        {"settings", settings,
         [&](const std::string& armed) {
             // The plug-in writes its settings again when the library goes: the disk stays full for that
             // write, which must not hide what the failed one left.
             std::string persistent = armed.substr(0, armed.size() - 1) + " persist\n";
             return runHost("answer message 7\n" + persistent + "unload\nmessages\n", {}, inHome);
         },
         [&](const HostRun& run) {
             return lineWith(run.out, "The file " + settings.string() + " could not be written. Try again?");
         }},
        {"workbook", workbook,
         [&](const std::string& armed) {
             return runHost(
                 House + "shell nolaunch\nclick Report\nkey formExport Ctrl+Shift+Right\nanswer save " +
                     workbook.string() + "\nanswer message 7\n" + armed +
                     "press formExport buttonSave\nmessages\n",
                 {}, inHome);
         },
         [&](const HostRun& run) {
             return lineWith(run.out, "The file " + workbook.string() + " could not be written. Try again?");
         }},
    };
    for (const CountedSave& save : saves) {
        unsigned failed = failEachStepInTurn(save);
        // A save that failed at no step would show nothing: each is made of several file operations.
        EXPECT_GE(failed, 5u) << save.name;
    }
}

} // namespace
