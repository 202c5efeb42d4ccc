// Whole-file writes through a temporary file: the permissions the written file ends with, the previous
// file kept on every failure, no temporary file left behind, and the fault switches.
#include "platform/win/Atomic_write.h"
#include "tests/support/File_modes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("atomic_write_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "out.txt";
    }
    void TearDown() override {
        win::clearWriteFaults();
        fs::remove_all(folder);
    }
    // Only the target may remain in the folder.
    size_t filesInFolder() const {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    void twoWriters(const fs::path& file);
    fs::path folder, file;
};

TEST_F(AtomicWriteTest, TheFileTakesTheModeOfTheFileItReplacesOrTheUmasks) {
    for (const auto& c : testing_support::modeCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        int mode =
            testing_support::modeAfterWrite(c, file, [&] { return win::writeWholeFile(file, "new", error); });
        EXPECT_EQ(mode, int(c.expected));
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(filesInFolder(), 1u);
    }
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    std::ofstream(file) << "previous";
    std::string error;

    // The producer fails.
    EXPECT_FALSE(win::replaceFile(
        file,
        [](const fs::path&, std::string& why) {
            why = "broken";
            return false;
        },
        error));
    EXPECT_EQ(error, "broken");
    EXPECT_EQ(readFile(file), "previous");
    EXPECT_EQ(filesInFolder(), 1u);

    // The producer throws: the exception leaves as it came.
    EXPECT_THROW(
        (void)win::replaceFile(
            file, [](const fs::path&, std::string&) -> bool { throw std::runtime_error("thrown"); }, error),
        std::runtime_error);
    EXPECT_EQ(readFile(file), "previous");
    EXPECT_EQ(filesInFolder(), 1u);

    // The temporary file cannot be removed after the failure (another program put a folder in its place):
    // the user hears of what is left.
    EXPECT_FALSE(win::replaceFile(
        file,
        [](const fs::path& temporary, std::string& why) {
            fs::remove(temporary);
            fs::create_directories(temporary / "inside");
            why = "broken";
            return false;
        },
        error));
    EXPECT_TRUE(error.starts_with("broken; its temporary file .out.txt.")) << error;
    EXPECT_TRUE(error.ends_with(" could not be removed: " + std::string(std::strerror(EISDIR)))) << error;
    EXPECT_EQ(readFile(file), "previous");
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory())
            fs::remove_all(entry.path());

    // The folder is gone: nothing to create the temporary file in.
    EXPECT_FALSE(win::writeWholeFile(folder / "missing" / "out.txt", "new", error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

// A process that has ended: its id names no running process (until the system gives it again).
pid_t endedProcess() {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Every write takes away what earlier writes to its target left when they were killed midway, and
// nothing of other files nor of writes still running; also a write that then fails.
TEST_F(AtomicWriteTest, AWriteRemovesTheLeftoversOfKilledWritesToItsTarget) {
    std::string ended = std::to_string(endedProcess());
    std::string running = std::to_string(::getppid());
    std::vector<std::string> mine, others = {".other.txt.0123456789abcdef.tmp",
                                             ".out.txt.0123.tmp",
                                             ".out.txt.0123456789abcdeg.tmp",
                                             "out.txt.0123456789abcdef.tmp",
                                             ".out.txt.0123456789abcdef-" + running + ".tmp",
                                             ".out.txt.0123456789abcdef-x1.tmp"};
    for (int kill = 0; kill < 20; ++kill) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016x", 0xA11C0DE + kill);
        // Left by earlier versions (no process id) and by a process that has ended.
        mine.push_back(".out.txt." + std::string(suffix) + (kill % 2 ? "" : "-" + ended) + ".tmp");
    }
    // A write still running holds a lock on its temporary file, also where its process cannot be seen.
    std::string locked = ".out.txt.00000000000000ff-" + ended + ".tmp";
    std::ofstream(folder / locked) << "being written";
    int lock = ::open((folder / locked).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    others.push_back(locked);
    auto leave = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names)
            std::ofstream(folder / name) << "partial";
    };
    leave(mine);
    leave(others);
    win::failWrites("out.txt");
    std::string error;
    EXPECT_FALSE(win::writeWholeFile(file, "new", error));
    win::clearWriteFaults();
    EXPECT_EQ(filesInFolder(), others.size());
    leave(mine);
    EXPECT_TRUE(win::writeWholeFile(file, "new", error)) << error;
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(filesInFolder(), others.size() + 1);
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    ::close(lock);
}

// A write killed midway through, in a child: its temporary file stays behind.
void killedWrite(const fs::path& target) {
    pid_t child = ::fork();
    if (child == 0) {
        std::string error;
        (void)win::replaceFile(
            target, [](const fs::path&, std::string&) -> bool { ::_exit(0); }, error);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not start";
}

// Names up to the longest the folder holds are written: the temporary name is cut to fit where the whole
// name leaves no room, never inside a character, and a later write still finds what a killed one left, but
// not what a killed write to another long name of the same beginning left.
TEST_F(AtomicWriteTest, NamesAsLongAsTheFolderHoldsAreWritten) {
    size_t limit = size_t(::pathconf(folder.c_str(), _PC_NAME_MAX));
    std::vector<std::string> names;
    for (size_t length : {size_t(200), size_t(222), size_t(223), size_t(228), size_t(229), limit})
        names.push_back(std::string(length, 'a'));
    // Two-byte characters after one byte: a cut at an even length falls inside one.
    std::string accents = "b";
    while (accents.size() + 2 <= limit)
        accents += "\xC3\xA9";
    names.push_back(accents);
    fs::path other = folder / (std::string(limit - 1, 'a') + "z");
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        fs::path target = folder / name;
        std::ofstream(target) << "previous";
        killedWrite(target);
        killedWrite(other);
        ASSERT_EQ(filesInFolder(), 3u) << "no temporary file was left";
        std::string error;
        EXPECT_TRUE(win::writeWholeFile(target, "new", error)) << error;
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(filesInFolder(), 2u);
        fs::remove(target);
        win::removeLeftoverTemporaries(other);
        EXPECT_EQ(filesInFolder(), 0u);
    }
}

// Two processes writing one file at once never fail each other: neither takes the other's temporary
// file for a leftover, and the file always holds one whole content.
TEST_F(AtomicWriteTest, TwoWritersOfOneFileNeverFailEachOther) {
    // Also where the temporary names are cut short to fit the folder's limit.
    for (const fs::path& target : {file, folder / std::string(::pathconf(folder.c_str(), _PC_NAME_MAX), 'a')})
        twoWriters(target);
}

void AtomicWriteTest::twoWriters(const fs::path& file) {
    std::vector<pid_t> writers;
    for (char letter : {'a', 'b'}) {
        pid_t child = ::fork();
        if (child == 0) {
            std::string content(4096, letter), error;
            for (int i = 0; i < 300; ++i)
                if (!win::writeWholeFile(file, content, error)) {
                    std::fprintf(stderr, "writer %c: %s\n", letter, error.c_str());
                    ::_exit(1);
                }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    for (pid_t child : writers) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string content = readFile(file);
    EXPECT_TRUE(content == std::string(4096, 'a') || content == std::string(4096, 'b'));
    EXPECT_EQ(filesInFolder(), 1u);
    fs::remove(file);
}

// A target that is a symbolic link is written where the link points, in that folder, and the link
// stays; one that is no regular file is refused and left as it is.
TEST_F(AtomicWriteTest, WritesThroughLinksAndRefusesWhatIsNoRegularFile) {
    fs::create_directories(folder / "elsewhere");
    fs::path named = folder / "elsewhere" / "named.txt";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::path written;  // the file that holds the content afterwards; empty: refused
        const char* error; // part of the refusal
    } cases[] = {
        {"a link to a file",
         [&] { std::ofstream(named) << "previous", fs::create_symlink("elsewhere/named.txt", file); }, named,
         ""},
        {"a link to a link",
         [&] {
             std::ofstream(named) << "previous";
             fs::create_symlink(named, folder / "middle");
             fs::create_symlink("middle", file);
         },
         named, ""},
        {"a link to no file yet", [&] { fs::create_symlink("elsewhere/named.txt", file); }, named, ""},
        {"a named pipe", [&] { ::mkfifo(file.c_str(), 0644); }, {}, "it is no regular file"},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", file); }, {}, "it is no regular file"},
        {"a link to a pipe's descriptor",
         [&] { fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), file); },
         {},
         "it is no regular file"},
        {"a folder", [&] { fs::create_directory(file); }, {}, "it is a folder"},
        {"a link that names itself", [&] { fs::create_symlink("out.txt", file); }, {}, std::strerror(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* leftover : {"out.txt", "middle", "elsewhere/named.txt"})
            fs::remove(folder / leftover);
        c.make();
        auto before = fs::symlink_status(file).type();
        std::string error;
        bool written = win::writeWholeFile(file, "new", error);
        EXPECT_EQ(written, !c.written.empty()) << error;
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        if (written)
            EXPECT_EQ(readFile(c.written), "new");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// A file the user may not write is refused with the system's reason, as a plain write would be; root
// may write it, so as root the write runs as nobody in a child.
TEST_F(AtomicWriteTest, AFileTheUserMayNotWriteIsRefused) {
    std::ofstream(file) << "previous";
    ::chmod(file.c_str(), 0444);
    // A folder the user may write: the file could be replaced there, if nothing asked.
    ::chmod(folder.c_str(), 0777);
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        std::string error;
        bool written = win::writeWholeFile(file, "new", error);
        ::_exit(written ? 1 : error == std::strerror(EACCES) ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 3: another reason";
    EXPECT_EQ(readFile(file), "previous");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(AtomicWriteTest, TheFaultSwitchFailsTheChosenFilesOnlyUntilCleared) {
    std::ofstream(file) << "previous";
    win::failWrites("*.txt");
    std::string error;
    EXPECT_FALSE(win::writeWholeFile(file, "new", error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    EXPECT_EQ(readFile(file), "previous");
    EXPECT_EQ(filesInFolder(), 1u);

    EXPECT_TRUE(win::writeWholeFile(folder / "other.xml", "other", error)) << error;
    EXPECT_FALSE(win::writeFaultArmed(folder / "other.xml"));
    EXPECT_TRUE(win::writeFaultArmed(folder / "x.txt"));

    win::clearWriteFaults();
    EXPECT_TRUE(win::writeWholeFile(file, "new", error)) << error;
    EXPECT_EQ(readFile(file), "new");
}

// The counted fault fails each system call of a write in turn, until one n lets the write through:
// every failure keeps what was there (the previous file, the link to it, or no file), leaves no temporary
// file and says why. A write through a link has more steps that can fail: following the link is counted
// too.
TEST_F(AtomicWriteTest, TheCountedFaultFailsEachStepOfAWriteInTurn) {
    fs::path named = folder / "elsewhere" / "named.txt";
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::path written; // where the content lands
        bool previous;    // whether that held "previous" before
    } cases[] = {
        {"a new file", [] {}, file, false},
        {"over a file", [&] { std::ofstream(file) << "previous"; }, file, true},
        {"through a link to a file",
         [&] {
             std::ofstream(named) << "previous";
             fs::create_symlink("elsewhere/named.txt", file);
         },
         named, true},
        {"through a link to no file yet", [&] { fs::create_symlink("elsewhere/named.txt", file); }, named,
         false},
    };
    std::map<std::string, unsigned> failures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "elsewhere");
        c.make();
        auto kind = fs::symlink_status(file).type();
        unsigned n = 1;
        std::string error;
        for (;; ++n) {
            ASSERT_LT(n, 100u) << "the write never succeeded";
            win::failNthOperation(n);
            error.clear();
            if (win::writeWholeFile(file, "new", error))
                break;
            SCOPED_TRACE("system call " + std::to_string(n));
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(fs::symlink_status(file).type(), kind);
            if (c.previous)
                EXPECT_EQ(readFile(c.written), "previous");
            else
                EXPECT_FALSE(fs::exists(c.written));
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
        EXPECT_EQ(readFile(c.written), "new");
        EXPECT_EQ(fs::symlink_status(file).type(),
                  kind == fs::file_type::not_found ? fs::file_type::regular : kind);
        failures[c.name] = n - 1;
    }
    EXPECT_GT(failures["through a link to a file"], failures["over a file"]);
    EXPECT_GT(failures["through a link to no file yet"], failures["a new file"]);
    win::failNthOperation(0);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The fault fails one operation, not every one after it.
    win::failNthOperation(1);
    std::string error;
    EXPECT_FALSE(win::writeWholeFile(file, "again", error));
    EXPECT_TRUE(win::writeWholeFile(file, "again", error)) << error;
    EXPECT_EQ(readFile(file), "again");
    // A persistent one fails every operation after it, until cleared.
    win::failNthOperation(2, true);
    EXPECT_FALSE(win::writeWholeFile(file, "later", error));
    EXPECT_FALSE(win::writeWholeFile(file, "later", error));
    EXPECT_EQ(readFile(file), "again");
    EXPECT_EQ(filesInFolder(), 1u);
    win::clearWriteFaults();
    EXPECT_TRUE(win::writeWholeFile(file, "later", error)) << error;
}

} // namespace
