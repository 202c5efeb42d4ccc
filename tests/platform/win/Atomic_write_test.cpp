// Whole-file writes through a temporary file: the permissions the written file ends with, the previous
// file kept on every failure, no temporary file left behind, and the fault switches.
#include "platform/win/Atomic_write.h"
#include "tests/support/File_modes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

    // The folder is gone: nothing to create the temporary file in.
    EXPECT_FALSE(win::writeWholeFile(folder / "missing" / "out.txt", "new", error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

// Every write takes away what earlier writes to its target left when they were killed midway, and
// nothing of other files; also a write that then fails.
TEST_F(AtomicWriteTest, AWriteRemovesTheLeftoversOfKilledWritesToItsTarget) {
    std::vector<std::string> mine, others = {".other.txt.0123456789abcdef.tmp", ".out.txt.0123.tmp",
                                             ".out.txt.0123456789abcdeg.tmp", "out.txt.0123456789abcdef.tmp"};
    for (int kill = 0; kill < 20; ++kill) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016x", 0xA11C0DE + kill);
        mine.push_back(".out.txt." + std::string(suffix) + ".tmp");
    }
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

// The counted fault fails each file operation of a write in turn: every failure keeps the previous file
// (or leaves none where there was none), leaves no temporary file and says why, and each kind of
// operation fails once with the system's reason for it.
TEST_F(AtomicWriteTest, TheCountedFaultFailsEachStepOfAWriteInTurn) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over a file" : "a new file");
        fs::remove(file);
        if (existing)
            std::ofstream(file) << "previous";
        std::set<std::string> reasons;
        unsigned n = 1;
        std::string error;
        for (;; ++n) {
            ASSERT_LT(n, 100u) << "the write never succeeded";
            win::failNthOperation(n);
            error.clear();
            if (win::writeWholeFile(file, "new", error))
                break;
            SCOPED_TRACE("operation " + std::to_string(n));
            EXPECT_FALSE(error.empty());
            reasons.insert(error);
            if (existing)
                EXPECT_EQ(readFile(file), "previous");
            else
                EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(filesInFolder(), existing ? 1u : 0u);
        }
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(filesInFolder(), 1u);
        // Create, stat, close; open, write, close; open, sync, close; chmod, rename: and then the folder's
        // sync, which fails no write, since the file already holds the new content.
        EXPECT_EQ(n, 12u);
        std::string create = "cannot create a file in its folder: " + std::string(std::strerror(ENOSPC));
        std::string permissions = "cannot set its permissions: " + std::string(std::strerror(EPERM));
        EXPECT_EQ(reasons,
                  (std::set<std::string>{create, std::strerror(ENOSPC), std::strerror(EIO), permissions}));
    }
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
