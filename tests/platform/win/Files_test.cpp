// Files through their Windows functions: sharing modes, dispositions, attributes and directory searches.
#include "platform/win/Win_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder of its own name, so that tests running side by side do not touch
        // each other's files.
        folder =
            fs::temp_directory_path() /
            ("win_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::u16string path(const char* leaf) const { return (folder / leaf).u16string(); }
    // The temporary stream is closed at the end of the statement, so the text is on file and no
    // handle is left open when a test opens it.
    void write(const char* leaf, const std::string& text) const { std::ofstream(folder / leaf) << text; }
    // The caller owns the returned handle and must close it; a refused open gives
    // INVALID_HANDLE_VALUE, not null.
    HANDLE open(const char* leaf, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) const {
        return CreateFileW(path(leaf).c_str(), access, share, nullptr, disposition, flags, nullptr);
    }

    fs::path folder;
};

TEST_F(FilesTest, SharingModesKeepOtherOpenersOut) {
    write("a.txt", "hello");
    struct Case {
        DWORD firstShare, secondShare;
        bool secondOpens;
    };
    // Each opener's sharing mode must allow the access the other one has, in both directions. Both
    // only read here, so FILE_SHARE_READ must be present on both sides: with FILE_SHARE_READ and
    // then 0, the second is refused because the first is already reading.
    const Case cases[] = {
        {0, FILE_SHARE_READ | FILE_SHARE_WRITE, false},                                 // deny all
        {FILE_SHARE_READ, FILE_SHARE_READ, true},                                       // both deny writing
        {FILE_SHARE_READ, 0, false},                                                    // second wants all
        {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true}, // deny none
        {FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},                  // deny reading
    };
    for (const Case& c : cases) {
        HANDLE first = open("a.txt", GENERIC_READ, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = open("a.txt", GENERIC_READ, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << c.firstShare << " then " << c.secondShare;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        // The first handle must be closed before the next case, or its sharing mode would still
        // count there.
        CloseHandle(first);
    }
}

TEST_F(FilesTest, DispositionsAndARefusedTruncationThatLeavesTheFile) {
    // OPEN_EXISTING must not create the missing file, otherwise CREATE_NEW on the next line would
    // fail.
    EXPECT_EQ(open("new.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    HANDLE made = open("new.txt", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(made, "12345", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    // Another opener that would truncate is refused by the sharing mode and cuts nothing.
    EXPECT_EQ(open("new.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    // The size is asked through the handle that is still open: the five bytes show that the
    // refusal came before any truncation.
    EXPECT_TRUE(GetFileSizeEx(made, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(FlushFileBuffers(made));
    EXPECT_TRUE(CloseHandle(made));
    // The earlier handle is closed by now, so this refusal comes from the file's existence and not
    // from its sharing mode.
    EXPECT_EQ(open("new.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);

    // TRUNCATE_EXISTING needs a file that is there and empties it while opening, so the size is 0
    // before anything is written.
    HANDLE cut = open("new.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(cut, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(GetFileSizeEx(cut, &size));
    EXPECT_EQ(size.QuadPart, 0);
    CloseHandle(cut);

    write("r.txt", "abc");
    HANDLE reader = open("r.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    // ReadFile adds no terminator, so the string is built from the count: 3 of the 8 bytes asked
    // for.
    EXPECT_EQ(std::string(buffer, read), "abc");
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr)); // at the end: nothing, no failure
    EXPECT_EQ(read, 0u);
    // The handle was opened for reading only, so the write is refused although the file itself
    // could be written.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    CloseHandle(reader);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

    // With this flag the file lives only as long as its handle, so closing is what removes it.
    HANDLE temporary = open("t.tmp", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
    CloseHandle(temporary);
    EXPECT_FALSE(fs::exists(folder / "t.tmp"));
}

TEST_F(FilesTest, AttributesAndSearches) {
    write("Settings.XML", "<x/>");
    write(".hidden", "");
    fs::create_directories(folder / "sub");
    EXPECT_EQ(GetFileAttributesW(path("Settings.XML").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(path("sub").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(path(".hidden").c_str()),
              DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    // Only the search functions expand wildcards. Here the star is part of a literal name, and no
    // such file exists.
    EXPECT_EQ(GetFileAttributesW(path("*.xml").c_str()), INVALID_FILE_ATTRIBUTES);

    // Wildcards match without regard to case.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path("*.xml").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"Settings.XML");
    EXPECT_EQ(found.nFileSizeLow, 4u);
    // The single match was already handed out by FindFirstFileW, so the first call for another one
    // ends the search.
    EXPECT_FALSE(FindNextFileW(search, &found));
    EXPECT_TRUE(FindClose(search));

    // "*" lists every entry, with "." and "..", as Windows does.
    search = FindFirstFileW(path("*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // A set, because the order in which a directory lists its entries is not fixed.
    std::set<std::u16string> names;
    // The body runs before the first FindNextFileW, since FindFirstFileW has already filled in one
    // entry that would otherwise be lost.
    do
        names.insert(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(names, (std::set<std::u16string>{u".", u"..", u".hidden", u"Settings.XML", u"sub"}));

    // A pattern without a match fails at once instead of giving an empty search, so there is no
    // handle to close.
    EXPECT_EQ(FindFirstFileW(path("*.txt").c_str(), &found), INVALID_HANDLE_VALUE);
    search = FindFirstFileW(path("sub").c_str(), &found); // no wildcard: exactly the path
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(FindNextFileW(search, &found));
    FindClose(search);
}

TEST(PathMatchSpec, WildcardsWithoutRegardToCase) {
    struct Case {
        const char16_t *file, *spec;
        bool matches;
    };
    // The pattern must cover the whole name, so "*.xls" does not match "dat.xlsx". A star may
    // stand for nothing, which lets "*" match an empty name, while a question mark needs exactly
    // one character, so "a?c" matches "abc" but not "ac".
    const Case cases[] = {
        {u"settings.xml", u"*.xml", true},
        {u"SETTINGS.XML", u"*.xml", true},
        {u"settings.xml", u"*.xm", false},
        {u"a.b.c", u"*.c", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"", u"*", true},
        {u"x", u"", false},
        {u"aXbXc", u"a*b*c", true},
        {u"ab", u"a*b*c", false},
        {u"dat.xlsx", u"*.xls", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMatchSpecW(c.file, c.spec) != FALSE, c.matches);
    // A null name matches nothing, not even the pattern that accepts an empty one.
    EXPECT_FALSE(PathMatchSpecW(nullptr, u"*"));
}

} // namespace
