// The counted fault through the pelorin program with the real plug-in: a project, the settings and a report
// workbook are saved with the 1st, 2nd, ... file operation failing until the save succeeds. After each
// failure the previous file is as it was, byte for byte, nothing is left beside it, and the user was told.
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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
    std::function<HostRun(const std::string& armed, rlim_t fileSizeLimit)> run;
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
        HostRun run = save.run("fail nth " + std::to_string(n) + "\n", 0);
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

// The saves of the three writers the plug-in's user meets: a project, the settings and a report workbook,
// each over a previous file of other content (settings the plug-in wrote, with a note that its next write
// drops). reset() puts the previous files back.
struct ThreeSaves {
    explicit ThreeSaves(const fs::path& folder)
        : project(folder / "project" / "house.plx"), home(folder / "settings"),
          settings(home / "Zerkovan" / "Repots" / "settings.xml"),
          workbook(folder / "workbook" / "report.xlsx") {
        for (const char* sub : {"project", "settings", "workbook"})
            fs::create_directories(folder / sub);
        std::vector<std::string> inHome = {"XDG_DATA_HOME=" + home.string()};
        saves = {
            {"project", project,
             [=, this](const std::string& armed, rlim_t limit) {
                 return runHost(House + armed + "save " + project.string() + "\n", {"--keep-going"}, {},
                                limit);
             },
             [](const HostRun& run) {
                 return lineWith(run.err, "the project file is left as it was");
             }},
            {"settings", settings,
             [=](const std::string& armed, rlim_t limit) {
                 // The plug-in writes its settings again when the library goes: the disk stays full for
                 // that write, which must not hide what the failed one left.
                 std::string persistent =
                     armed.empty() ? "" : armed.substr(0, armed.size() - 1) + " persist\n";
                 return runHost("answer message 7\n" + persistent + "unload\nmessages\n", {}, inHome, limit);
             },
             [=, this](const HostRun& run) {
                 return lineWith(run.out,
                                 "The file " + settings.string() + " could not be written. Try again?");
             }},
            {"workbook", workbook,
             [=, this](const std::string& armed, rlim_t limit) {
                 return runHost(
                     House + "shell nolaunch\nclick Report\nkey formExport Ctrl+Shift+Right\nanswer save " +
                         workbook.string() + "\nanswer message 7\n" + armed +
                         "press formExport buttonSave\nmessages\n",
                     {}, inHome, limit);
             },
             [=, this](const HostRun& run) {
                 return lineWith(run.out,
                                 "The file " + workbook.string() + " could not be written. Try again?");
             }},
        };
        EXPECT_EQ(runHost("info\n", {}, inHome).status, 0);
        reset();
    }
    void reset() const {
        std::ofstream(project, std::ios::binary) << "the previous project";
        std::ofstream(workbook, std::ios::binary) << "the previous workbook";
        std::ofstream(settings, std::ios::app | std::ios::binary) << "<!-- the previous settings -->\n";
    }

    fs::path project, home, settings, workbook;
    std::vector<CountedSave> saves;
};

TEST(CountedFaultEndToEnd, EveryFailingStepOfASaveKeepsThePreviousFileAndIsTold) {
    ThreeSaves three(scratchFolder("counted-fault"));
    for (const CountedSave& save : three.saves) {
        unsigned failed = failEachStepInTurn(save);
        // A save that failed at no step would show nothing: each is made of several file operations.
        EXPECT_GE(failed, 5u) << save.name;
    }
}

// A file size limit of half what each save writes (a project's size varies by a few bytes): the previous file
// stays byte for byte, nothing is left beside it, and the user is told the file's name and the system's
// reason.
TEST(CountedFaultEndToEnd, AFileSizeLimitUnderEachWriterKeepsThePreviousFile) {
    ThreeSaves three(scratchFolder("size-limit"));
    for (const CountedSave& save : three.saves) {
        SCOPED_TRACE(save.name);
        save.run("", 0);
        rlim_t written = rlim_t(fs::file_size(save.target));
        three.reset();
        const std::string before = readFile(save.target);
        HostRun run = save.run("", written / 2);
        EXPECT_EQ(readFile(save.target), before);
        std::string told = save.told(run);
        EXPECT_NE(told, "") << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(std::strerror(EFBIG)), std::string::npos) << run.out << run.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(save.target.parent_path()), fs::directory_iterator()),
                  1);
    }
}

// Declining to try the settings' write again at unload is final: the plug-in's end writes nothing more,
// also once the disk has room again.
TEST(CountedFaultEndToEnd, DecliningToWriteTheSettingsAgainIsFinal) {
    ThreeSaves three(scratchFolder("declined"));
    const std::string before = readFile(three.settings);
    const CountedSave& settings = three.saves[1];
    HostRun run = runHost("answer message 7\nfail nth 1\nunload\nmessages\n", {},
                          {"XDG_DATA_HOME=" + three.home.string()});
    EXPECT_NE(settings.told(run), "") << run.out << run.err;
    EXPECT_EQ(readFile(three.settings), before);
}

} // namespace
