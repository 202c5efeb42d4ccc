// The pelorin program with the plug-in loaded, driven by a script over the example house.
#include "tests/support/Bounded_child.h"
#include "tests/support/Generated_zip.h"
#include "tests/support/Run_host.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

using testing_support::runHost;

namespace {

std::string house() {
    return std::string(METROLIS_SOURCE_DIR) + "/examples/house.ifc";
}

TEST(HostScript, FailMakesTheChosenWritesFailUntilCleared) {
    auto folder = testing_support::scratchFolder("host-script-fail");
    std::string project = (folder / "house.plx").string();
    auto run =
        runHost("save " + project + "\nfail write project\nsave " + project +
                    "\nfail write disk\nfail write entry\nfail clear\nsave " + project + "\necho saved\n",
                {"--keep-going", "--model", house()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 3: " + project + ": cannot write: No space left on device"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("line 4: unknown write 'disk'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 5: usage: fail write"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "saved\n");
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // The counted fault fails the one operation it names, and so the one save that reaches it.
    run = runHost("fail nth 0\nfail nth x\nfail nth 1 forever\nfail nth 1\nsave " + project + "\nsave " +
                      project + "\necho saved\n",
                  {"--keep-going", "--model", house()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "line 1: the operation to fail is counted from 1: '0'\n"
              "line 2: not a number: 'x'\n"
              "line 3: usage: fail write project|settings|workbook|entry NAME, fail nth N [persist], or "
              "fail clear\n"
              "line 5: " +
                  project + ": cannot write: Input/output error; the project file is left as it was\n");
    EXPECT_EQ(run.out, "saved\n");
}

// Answers no dialog could take, and a second load of the loaded plug-in, are refused and change nothing.
TEST(HostScript, RefusesAnswersNoDialogTakesAndALoadedPluginAgain) {
    std::string plugin = (testing_support::binaryDir() / "lib" / "metrolis.so").string();
    auto run = runHost("answer message 99\nanswer message 0\nanswer progress 0\nanswer progress -3\n"
                       "answer message 6\nanswer progress 1\nplugin " +
                           plugin + "\nribbon\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "line 1: answer message: 99 is no button of a message box (1 OK, 2 Cancel, 3 Abort, 4 "
                       "Retry, 5 Ignore, 6 Yes, 7 No)\n"
                       "line 2: answer message: 0 is no button of a message box (1 OK, 2 Cancel, 3 Abort, 4 "
                       "Retry, 5 Ignore, 6 Yes, 7 No)\n"
                       "line 3: answer progress: the update to cancel at is counted from 1, not 0\n"
                       "line 4: answer progress: the update to cancel at is counted from 1, not -3\n"
                       "line 7: cannot load plug-in: " +
                           plugin + ": this plug-in is already loaded (as " + plugin + ")\n");
    size_t groups = 0;
    for (size_t at = run.out.find("group "); at != std::string::npos; at = run.out.find("group ", at + 1))
        ++groups;
    EXPECT_EQ(groups, 1u) << run.out;
}

TEST(HostScript, ReportsDamageWithTheLine) {
    auto folder = testing_support::scratchFolder("host-script-damage");
    std::string text = testing_support::readFile(house());
    std::ofstream(folder / "cut.ifc") << text.substr(0, text.find("#404="));
    std::ofstream(folder / "bad.ifc") << "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X2'));\nENDSEC;\n";
    auto run = runHost("model " + (folder / "cut.ifc").string() + "\nobjects IfcRoof\nmodel " +
                           (folder / "bad.ifc").string() +
                           "\nobjects IfcRoof\nmeasure weight\nselect type\nmeasure length 5=2:x\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut.ifc:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bad.ifc:3: unsupported schema 'IFC2X2'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("unknown measure kind 'weight'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("measure: '5=2:x' is not ID=VALUE or ID=VALUE:SECOND"), std::string::npos)
        << run.err;
    // The model that was read stays after the file that could not be.
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n4294967436\tIfcRoof\tRoof\n");
}

TEST(HostScript, SnapshotOfTheModelViewFromAStandardViewLeavesTheCamera) {
    auto folder = testing_support::scratchFolder("host-script-view");
    std::string front = (folder / "front.png").string(), current = (folder / "current.png").string();
    auto run = runHost("model " + house() + "\nsnapshot view " + front + " front\nsnapshot view " + current +
                           "\nsnapshot view " + current + " sideways\nsnapshot view\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("unknown view 'sideways'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: snapshot view PATH.png [VIEW]"), std::string::npos) << run.err;
    // The current view is the default one, not the front asked for before it.
    ASSERT_TRUE(std::filesystem::exists(front));
    ASSERT_TRUE(std::filesystem::exists(current));
    EXPECT_NE(testing_support::readFile(front), testing_support::readFile(current));
}

TEST(HostScript, AProjectNamingADeviceIsRefusedAndTheModelStays) {
    auto folder = testing_support::scratchFolder("host-script-device");
    std::string device = (folder / "device.plx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(device, {{"Pelorin/Model.txt", "/dev/zero"}}, {}));
    auto run = runHost("model " + house() + "\nopen " + device + "\nsave " + (folder / "kept.plx").string() +
                           "\nobjects IfcRoof\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/zero: is no regular file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.plx"));
}

// A failing line ends the script with status 1; with --keep-going the lines after it run, and the status
// is still 1. A model named on the command line that cannot be read is a failing first line.
TEST(HostScript, StopsAtTheFirstFailingLineUnlessToldToKeepGoing) {
    const std::string script =
        "echo before\nmodel /nonexistent/missing.ifc\necho after\nmodel also-missing\n";
    auto run = runHost(script);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before\n");
    EXPECT_NE(run.err.find("line 2: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("line 4"), std::string::npos) << run.err;

    run = runHost(script, {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before\nafter\n");
    EXPECT_NE(run.err.find("line 4: "), std::string::npos) << run.err;

    run = runHost("echo never\n", {"--model", "/nonexistent/missing.ifc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    run = runHost("echo still\n", {"--keep-going", "--model", "/nonexistent/missing.ifc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "still\n");
}

// A project whose stored property changes hold 200,000 unreadable lines (a few kilobytes packed) opens
// with ten of them named and the rest counted; the readable line after them is replayed.
TEST(HostScript, UnreadableStoredChangesAreNamedAFewAndCounted) {
    auto folder = testing_support::scratchFolder("host-script-bad-lines");
    std::string project = (folder / "bad.plx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(
        project, {{"Pelorin/Model.txt", house()}},
        {{"Pelorin/Properties.txt", "", "\t\n", 200000, "4294967396\t0\t0\tMetrolis\tNote\tkept\t\n"}}));
    auto run = runHost("open " + project + "\nproperties 4294967396\n");
    ASSERT_EQ(run.status, 0) << run.err;
    size_t warnings = 0;
    for (size_t at = run.err.find("warning: "); at != std::string::npos;
         at = run.err.find("warning: ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 11u) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("Pelorin/Properties.txt:10: not a property of the model; skipped"),
              std::string::npos);
    EXPECT_NE(
        run.err.find("Pelorin/Properties.txt: 199990 more lines are not properties of the model; skipped"),
        std::string::npos);
    EXPECT_NE(run.out.find("Metrolis\tNote\tkept"), std::string::npos) << run.out;
}

} // namespace

namespace {

// In a child: runs the pelorin program with no arguments, its settings in the folder, in place of the child.
// A program that waits for ever is ended after a minute, failing the test instead.
[[noreturn]] void becomeHost(const std::filesystem::path& folder, const char* loader = nullptr) {
    std::string program = (testing_support::binaryDir() / "bin" / "pelorin").string();
    ::setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
    ::alarm(60);
    // Through the loader the program is the loader itself: the plug-in beside it is named.
    std::string plugin = (testing_support::binaryDir() / "lib" / "metrolis.so").string();
    if (loader)
        ::execl(loader, loader, program.c_str(), "--plugin", plugin.c_str(), nullptr);
    else
        ::execl(program.c_str(), program.c_str(), nullptr);
    std::_Exit(127);
}

// The pelorin program at a terminal, as a person types at it: its standard input and error are a
// pseudo-terminal, its standard output a file. Keys are typed once the prompt for them is drawn.
class Terminal {
public:
    explicit Terminal(const std::string& name) : folder_(testing_support::scratchFolder(name)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        std::string side = ::ptsname(master_);
        std::string out = (folder_ / "out").string();
        child_ = ::fork();
        if (child_ == 0) {
            ::setsid();
            int terminal = ::open(side.c_str(), O_RDWR); // the session's controlling terminal
            ::dup2(terminal, 0);
            ::dup2(terminal, 2);
            std::freopen(out.c_str(), "w", stdout);
            ::setenv("TERM", "xterm", 1);
            becomeHost(folder_);
        }
        side_ = ::open(side.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(side_, 0);
    }
    ~Terminal() {
        ::close(side_);
        ::close(master_);
    }

    // Waits until the prompt has been drawn the given number of times in all, is the last thing drawn, and
    // the terminal is in the line editor's own mode (ten seconds at most each). A key typed while a command
    // still runs meets the terminal's own line discipline, which keeps an end of input for itself.
    void waitForPrompt(size_t times) {
        while (count("pelorin> ") < times || !screen_.ends_with("pelorin> ")) {
            pollfd ready{master_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = 0;
            if (::poll(&ready, 1, 10000) <= 0 || (n = ::read(master_, buffer, sizeof buffer)) <= 0) {
                ADD_FAILURE() << "no prompt " << times << "; the terminal shows:\n" << screen_;
                return;
            }
            screen_.append(buffer, size_t(n));
        }
        for (int tries = 0; editing() == false; ++tries) {
            if (tries == 1000) {
                ADD_FAILURE() << "the terminal stays in its line mode after prompt " << times;
                return;
            }
            ::usleep(10000);
        }
    }
    void type(const std::string& keys) {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // The exit status, once the program ended, and what it wrote on its standard output.
    int status() {
        int status = 0;
        ::waitpid(child_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return testing_support::readFile(folder_ / "out"); }
    const std::string& screen() const { return screen_; }

private:
    bool editing() const {
        termios mode{};
        return ::tcgetattr(side_, &mode) == 0 && !(mode.c_lflag & ICANON);
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = screen_.find(text); at != std::string::npos; at = screen_.find(text, at + 1))
            ++n;
        return n;
    }

    std::filesystem::path folder_;
    int master_ = -1;
    int side_ = -1; // the program's side, opened again only to read its mode
    pid_t child_ = -1;
    std::string screen_;
};

// Commands typed at a terminal: a prompt before each, and a mistake does not end the session (its status
// still tells that a command failed); Ctrl+D on an empty line ends it.
TEST(HostScript, ATerminalIsPromptedAndGoesOnAfterAnError) {
    Terminal terminal("host-terminal");
    terminal.waitForPrompt(1);
    terminal.type("nonsense\r");
    terminal.waitForPrompt(2);
    terminal.type("echo after\r");
    terminal.waitForPrompt(3);
    terminal.type("\x04");
    EXPECT_EQ(terminal.status(), 1);
    EXPECT_EQ(terminal.out(), "after\n");
    EXPECT_NE(terminal.screen().find("line 1: unknown command 'nonsense' (try 'help')"), std::string::npos)
        << terminal.screen();
}

// The line is edited in place (the arrows, Ctrl+A), Up recalls the line before, Tab completes a command's
// name, and quit ends the session at once with success.
TEST(HostScript, ATerminalEditsLinesRecallsThemAndQuits) {
    Terminal terminal("host-terminal-editing");
    const char* lines[] = {
        "echo abc\x1b[D\x1b[DX\r", // two to the left: echo aXbc
        "\x1b[A\r",                // the line before, again
        "ho two\x01"
        "ec\r",        // typed after Ctrl+A, before the rest: echo two
        "ec\tthree\r", // Tab completes the only command beginning so
        "quit\r",
    };
    size_t prompts = 0;
    for (const char* keys : lines) {
        terminal.waitForPrompt(++prompts);
        terminal.type(keys);
    }
    EXPECT_EQ(terminal.status(), 0);
    EXPECT_EQ(terminal.out(), "aXbc\naXbc\ntwo\nthree\n") << terminal.screen();
}

// What a running pelorin program, started directly or through the dynamic loader, holds once it answers
// its first command: its environment (GLIBC_TUNABLES, or "(none)") and whether a descriptor of the system's
// large-page switch is open.
struct RunningHost {
    std::string answer, tunables = "(none)";
    bool largePageSwitchOpen = false;
};

RunningHost runningHost(const char* loader) {
    RunningHost seen;
    int toHost[2], fromHost[2];
    if (::pipe(toHost) != 0 || ::pipe(fromHost) != 0)
        return seen;
    auto folder = testing_support::scratchFolder("host-start");
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toHost[0], 0);
        ::dup2(fromHost[1], 1);
        ::close(toHost[1]);
        ::close(fromHost[0]);
        ::unsetenv("GLIBC_TUNABLES");
        becomeHost(folder, loader);
    }
    ::close(toHost[0]);
    ::close(fromHost[1]);
    const char command[] = "echo ready\n";
    seen.answer.assign(6, '\0');
    if (::write(toHost[1], command, sizeof command - 1) != ssize_t(sizeof command - 1) ||
        ::read(fromHost[0], seen.answer.data(), seen.answer.size()) != ssize_t(seen.answer.size()))
        seen.answer.clear();
    std::string proc = "/proc/" + std::to_string(child);
    std::string environment = testing_support::readFile(proc + "/environ");
    for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
        std::string_view entry(environment.c_str() + at);
        if (entry.starts_with("GLIBC_TUNABLES="))
            seen.tunables = entry.substr(15);
        if (environment.find('\0', at) == std::string::npos)
            break;
    }
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec))
        if (std::filesystem::read_symlink(fd.path(), ec).string().find("transparent_hugepage") !=
            std::string::npos)
            seen.largePageSwitchOpen = true;
    ::close(toHost[1]);
    ::close(fromHost[0]);
    ::waitpid(child, nullptr, 0);
    return seen;
}

// The program starts as any program does: once, with the environment it was given (nothing for the
// programs it starts to inherit), also when the dynamic loader runs it.
TEST(HostProgram, StartsOnceWithItsOwnEnvironment) {
    std::vector<const char*> loaders{nullptr};
    for (const char* loader : {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux-aarch64.so.1"})
        if (::access(loader, X_OK) == 0)
            loaders.push_back(loader);
    for (const char* loader : loaders) {
        RunningHost seen = runningHost(loader);
        SCOPED_TRACE(loader ? loader : "started directly");
        EXPECT_EQ(seen.answer, "ready\n");
        EXPECT_EQ(seen.tunables, "(none)");
        EXPECT_FALSE(seen.largePageSwitchOpen);
    }
}

} // namespace

namespace {

// A project or a picture saved onto a named pipe is refused with a message; the pipe stays a pipe. A link
// is written through: the file it names takes the project, and the link stays.
TEST(HostScript, WritesRefuseWhatIsNoRegularFileAndFollowLinks) {
    auto folder = testing_support::scratchFolder("host-script-targets");
    std::string pipe = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::filesystem::create_symlink("projects/house.plx", folder / "link.plx");
    std::filesystem::create_directories(folder / "projects");
    auto run = runHost("save " + pipe + "\nsnapshot view " + pipe + "\nsave " +
                           (folder / "link.plx").string() + "\n",
                       {"--keep-going", "--model", house()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 1: " + pipe + ": cannot write: it is no regular file"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("line 2: cannot write '" + pipe + "': it is no regular file"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("line 3"), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.plx"));
    EXPECT_GT(std::filesystem::file_size(folder / "projects" / "house.plx"), 0u);
}

} // namespace

namespace {

// A project and a picture whose names are as long as the folder holds are saved, and saved again over
// themselves: the temporary file beside each fits the folder's limit.
TEST(HostScript, FilesOfTheLongestNameAreSavedAndSavedAgain) {
    auto folder = testing_support::scratchFolder("host-script-long-names");
    size_t limit = size_t(::pathconf(folder.c_str(), _PC_NAME_MAX));
    std::string project = (folder / (std::string(limit - 4, 'p') + ".plx")).string();
    std::string picture = (folder / (std::string(limit - 4, 's') + ".png")).string();
    std::string twice = "save " + project + "\nsnapshot view " + picture + "\n";
    auto run = runHost(twice + twice, {"--model", house()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(project), 0u);
    EXPECT_GT(std::filesystem::file_size(picture), 0u);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

// A script that is no readable file or pipe is refused before anything runs, with its reason and status
// 2: a folder would run nothing and a device never end. A pipe is read as a file is.
TEST(HostScript, AScriptThatIsNoFileOrPipeIsRefused) {
    auto folder = testing_support::scratchFolder("host-script-kinds");
    std::string pipe = (folder / "pipe").string(), missing = (folder / "missing.pls").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    struct Case {
        std::string script, reason;
    } cases[] = {
        {folder.string(), "it is a folder"},
        {"/dev/zero", "it is no regular file or pipe"},
        {missing, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = runHost("", {"--model", house(), "--script", c.script});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pelorin: cannot open script " + c.script + ": " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
    }
    pid_t writer = ::fork();
    if (writer == 0) {
        std::ofstream(pipe) << "echo through a pipe\n";
        ::_exit(0);
    }
    auto run = runHost("", {"--script", pipe});
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "through a pipe\n");
}

// A line is at most a mebibyte: one as long runs, a longer one is refused with its number and ends the
// script, also when it keeps going after failures, since what follows is the rest of that line. An endless
// line from a pipe ends so too, in bounded memory.
TEST(HostScript, ALineLongerThanTheLimitIsRefusedWithItsNumber) {
    const size_t limit = size_t(1) << 20;
    std::string longest = "echo " + std::string(limit - 5, 'x');
    auto run = runHost("echo first\n" + longest + "\necho " + std::string(limit, 'y') + "\necho after\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "first\n" + longest.substr(5) + "\n");
    EXPECT_EQ(run.err, "line 3: the line is longer than 1048576 bytes; the script is not read further\n");

    auto folder = testing_support::scratchFolder("host-script-endless");
    std::string pipe = (folder / "endless").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        int fd = ::open(pipe.c_str(), O_WRONLY);
        std::string zeros(65536, '\0');
        while (::write(fd, zeros.data(), zeros.size()) > 0) {
        }
        ::_exit(0);
    }
    run = runHost("", {"--script", pipe});
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "line 1: the line is longer than 1048576 bytes; the script is not read further\n");
}

} // namespace
