// The registry file: keys and values written and read back across calls, names without case, the file
// replaced whole and private, a damaged file kept aside, and a failed write that keeps the stored values.
#include "platform/win/Win_registry.h"

#include "platform/win/Atomic_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points XDG_CONFIG_HOME at a temporary folder named after the process, so the tests leave the
// user's own registry file alone and two test processes do not share one.
struct Registry : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("metrolis-registry-" + std::to_string(::getpid()));
    void SetUp() override {
        // A folder left by an earlier process with the same id would otherwise bring its stored
        // values along.
        fs::remove_all(home);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        // Gives the owner full access again, without which a folder made read-only could not be
        // emptied. The error is ignored because the folder need not exist.
        fs::permissions(home / "pelorin", fs::perms::owner_all, ignored);
        fs::remove_all(home);
    }
    fs::path file() const { return home / "pelorin" / "registry"; }

    // Creates the key or opens it if it is already there. The caller closes the handle.
    static HKEY create(const char16_t* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  &disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Asks for the size with a null buffer, then reads that many bytes. A value that cannot be
    // read comes back as the single byte 0xEE, while an empty vector means a value that exists
    // with no data. No test may therefore store a lone 0xEE.
    static std::vector<BYTE> query(HKEY key, const char16_t* name, DWORD* type = nullptr) {
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return {0xEE};
        std::vector<BYTE> data(size);
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
        return data;
    }
};

TEST_F(Registry, ValuesOfEachTypeReadBackThroughAnotherHandleWithNamesOfAnyCase) {
    HKEY key = create(u"Software\\Zerkovan\\Common");
    const BYTE binary[] = {1, 0, 0, 0, 0xFF, 0x7F};
    DWORD number = 0x12345678;
    const char16_t text[] = u"Zarządzanie";
    ASSERT_EQ(RegSetValueExW(key, u"Layout", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Title", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY again = nullptr;
    // The path differs from the created one in case and has a backslash at the end; both must lead
    // to the same key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\ZERKOVAN\\common\\", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(query(again, u"layout", &type), std::vector<BYTE>(binary, binary + sizeof binary));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // A REG_DWORD is stored as its bytes in memory, lowest first on this platform.
    EXPECT_EQ(query(again, u"COUNT", &type), std::vector<BYTE>({0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The size counts bytes and includes the terminating null: 11 letters and the null make 24.
    EXPECT_EQ(query(again, u"Title").size(), sizeof text);
    EXPECT_TRUE(query(again, u"Empty").empty());

    // A buffer too small gets nothing and learns the size.
    BYTE small[2];
    DWORD size = sizeof small;
    // The size goes in as 2, the room available, and comes back as 6, the room needed.
    EXPECT_EQ(RegQueryValueExW(again, u"Layout", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD(sizeof binary));

    // Replacing and deleting.
    ASSERT_EQ(RegSetValueExW(again, u"LAYOUT", 0, REG_BINARY, binary, 1), ERROR_SUCCESS);
    // The new value replaces the old one completely, so its size shrinks from 6 bytes to 1 and no
    // tail remains.
    EXPECT_EQ(query(again, u"Layout").size(), 1u);
    EXPECT_EQ(RegDeleteValueW(again, u"Layout"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(again, u"Layout"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(again, u"Layout"), std::vector<BYTE>({0xEE}));
    RegCloseKey(again);
    // A closed handle is recognised as such and refused, both for closing it again and for writing
    // through it.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(again, u"x", 0, REG_BINARY, binary, 1), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, AMissingKeyOpensOnlyWhenCreatedAndIsKeptInOneFile) {
    HKEY key = nullptr;
    // Opening alone neither hands out a handle nor brings the file into being; that takes a
    // create.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(fs::exists(file()));
    HKEY created = create(u"Software\\Nobody");
    ASSERT_NE(created, nullptr);
    RegCloseKey(created);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only the registry file is left in its folder: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(Registry, ADamagedFileIsKeptAsideAndTheRegistryStartsEmpty) {
    fs::create_directories(file().parent_path());
    // In turn: a wrong first line, a value before any key, a data byte that is not hexadecimal,
    // and a key name cut off in the middle of a byte.
    for (const char* damage :
         {"garbage\n", "PELORIN-REGISTRY 1\nvalue 41 3 00\n", "PELORIN-REGISTRY 1\nkey 41\nvalue 41 3 0g\n",
          "PELORIN-REGISTRY 1\nkey 4\n"}) {
        { std::ofstream(file()) << damage; }
        HKEY key = nullptr;
        // The process has already used the registry in the earlier rounds, yet must notice the
        // file written behind its back. A damaged file reads as an empty registry, so the key is
        // merely not found.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << damage;
        std::ifstream kept(file().string() + ".bad");
        std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, damage);
        // The damaged file was moved aside, not copied.
        EXPECT_FALSE(fs::exists(file()));
        // The next write starts a fresh file.
        key = create(u"A");
        BYTE b = 7;
        EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
        EXPECT_EQ(query(key, u"v"), std::vector<BYTE>({7}));
        RegCloseKey(key);
        // Removed so that the next round's check cannot be met by this round's copy.
        fs::remove(file().string() + ".bad");
    }
}

TEST_F(Registry, AFailedWriteKeepsTheStoredValues) {
    HKEY key = create(u"Software\\Zerkovan\\Common");
    BYTE first = 1, second = 2;
    ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, &first, 1), ERROR_SUCCESS);
    win::failWrites("registry");
    // The result is kept and the fault lifted before anything is checked, so that the calls below
    // run without it.
    LONG result = RegSetValueExW(key, u"v", 0, REG_BINARY, &second, 1);
    win::clearWriteFaults();
    EXPECT_EQ(result, ERROR_WRITE_FAULT);
    EXPECT_EQ(query(key, u"v"), std::vector<BYTE>({1}));
    // The failed write has cleaned up its temporary file as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
    RegCloseKey(key);
}

// The counted fault fails each system call of a change in turn, its lock's among them, until one n lets
// it through: every failure answers the write's error and leaves the stored values as they were.
TEST_F(Registry, EachStepOfAChangeFailsInTurnAndKeepsTheStoredValues) {
    HKEY key = create(u"Software\\Zerkovan\\Common");
    BYTE first = 1, second = 2;
    ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_BINARY, &first, 1), ERROR_SUCCESS);
    // The changes run in this order and build on each other: "set" leaves 2, which "delete"
    // expects to find, and "create" starts with the value gone. {0xEE} is query()'s answer for a
    // missing value.
    struct Change {
        const char* name;
        std::function<LONG()> make;
        std::vector<BYTE> before, after; // the value "v" before and after the change
    } changes[] = {
        {"set", [&] { return RegSetValueExW(key, u"v", 0, REG_BINARY, &second, 1); }, {1}, {2}},
        {"delete", [&] { return RegDeleteValueW(key, u"v"); }, {2}, {0xEE}},
        {"create",
         [&] {
             HKEY made = nullptr;
             LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &made, nullptr);
             // The result was taken before this call, so closing cannot hide how the creation
             // went.
             RegCloseKey(made);
             return result;
         },
         {0xEE},
         {0xEE}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        unsigned n = 1;
        // Each pass makes the same change with the fault one system call later. A change that
        // fails at each of five calls would get through at n = 6. The limit of 100 ends the loop
        // if a change never succeeds.
        for (;; ++n) {
            ASSERT_LT(n, 100u) << "the change never succeeded";
            win::failNthOperation(n);
            LONG result = change.make();
            // Zero switches the fault off, so the queries and the folder listing below are not hit
            // by it.
            win::failNthOperation(0);
            if (result == ERROR_SUCCESS)
                break;
            SCOPED_TRACE("system call " + std::to_string(n));
            EXPECT_EQ(result, ERROR_WRITE_FAULT);
            EXPECT_EQ(query(key, u"v"), change.before);
            HKEY other = nullptr;
            // No half-made key may show after a failed create. The check also holds for the other
            // two changes, because "create" comes last and leaves the loop as soon as it succeeds.
            EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, KEY_READ, &other),
                      ERROR_FILE_NOT_FOUND);
            EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()),
                      1);
        }
        // Succeeding at n = 1 would mean that no fault was ever hit and the loop had proved
        // nothing.
        EXPECT_GT(n, 1u);
        EXPECT_EQ(query(key, u"v"), change.after);
    }
    RegCloseKey(key);
}

} // namespace

namespace {

// Two processes storing values at once keep every value of both: each change reads, changes and writes
// the whole store under one lock.
TEST_F(Registry, TwoProcessesStoringAtOnceKeepBothValues) {
    constexpr int values = 100;
    std::vector<pid_t> writers;
    for (char16_t letter : {u'a', u'b'}) {
        // The child leaves through _exit below, so it neither returns into the test runner nor
        // flushes output buffers inherited from the parent.
        pid_t child = ::fork();
        if (child == 0) {
            HKEY key = nullptr;
            bool ok = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zerkovan\\Common", 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
            for (int i = 0; ok && i < values; ++i) {
                // The names a0 to a99 and b0 to b99 never collide, so a change overwritten by the
                // other process shows up as a missing name.
                std::u16string name = letter + win::fromUtf8(std::to_string(i));
                DWORD number = DWORD(i);
                ok = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4) ==
                     ERROR_SUCCESS;
            }
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(child);
    }
    for (pid_t child : writers) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFEXITED comes first because the exit status has a meaning only for a child that ended
        // by exiting; one killed by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = create(u"Software\\Zerkovan\\Common");
    int kept = 0;
    // A missing value gives query()'s single marker byte, so a size of 4 counts just the numbers
    // really stored, 200 if none was lost.
    for (char16_t letter : {u'a', u'b'})
        for (int i = 0; i < values; ++i)
            kept += query(key, (letter + win::fromUtf8(std::to_string(i))).c_str()).size() == 4;
    EXPECT_EQ(kept, 2 * values);
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
    RegCloseKey(key);
}

} // namespace
