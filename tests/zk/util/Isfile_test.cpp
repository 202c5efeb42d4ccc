// The table of open files.
#include "zk/util/Isfile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FileTableTest, DescriptorsAreReusedAndSizesAre64Bit) {
    auto path = (std::filesystem::temp_directory_path() / "zk_file_table_test.bin").u16string();
    int fd = file_open(path, ZKFL_WRITE | ZKFL_CREATE | ZKFL_TRUNCATE, ZKSH_DENY_ALL);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "hello", 5), 5);
    EXPECT_TRUE(file_flush(fd));
    // No sharing: a second opener is refused while the file is open, and does not cut the file.
    EXPECT_EQ(file_open(path, ZKFL_READ, ZKSH_DENY_ALL), -1);
    EXPECT_EQ(file_open(path, ZKFL_WRITE | ZKFL_CREATE | ZKFL_TRUNCATE, ZKSH_DENY_ALL), -1);
    EXPECT_EQ(file_size(fd), 5);
    EXPECT_TRUE(file_close(fd));
    int again = file_open(path, ZKFL_TEXT, ZKSH_DENY_ALL);
    EXPECT_EQ(again, fd);
    EXPECT_EQ(file_size(again), 5);
    char buf[8] = {};
    EXPECT_EQ(file_read(again, buf, 8), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_TRUE(file_close(again));
    EXPECT_FALSE(file_close(again));
    EXPECT_FALSE(file_close(-1));
    EXPECT_EQ(file_size(-1), 0);
    EXPECT_EQ(file_read(999, buf, 1), 0);
    EXPECT_EQ(file_open(path + u".missing", ZKFL_READ, 0), -1);

    // A file past 4 GiB reports its whole size (sparse, so it costs no disk).
    std::filesystem::resize_file(std::filesystem::path(path), (int64_t(1) << 32) + 3);
    int big = file_open(path, ZKFL_READ, 0);
    EXPECT_EQ(file_size(big), (int64_t(1) << 32) + 3);
    file_close(big);
    std::filesystem::remove(std::filesystem::path(path));
}

TEST(FileTableTest, TemporaryFilesGoWhenClosed) {
    auto path = std::filesystem::temp_directory_path() / "zk_file_table_tmp.bin";
    int fd = file_open(path.u16string(), ZKFL_READ_WRITE | ZKFL_CREATE | ZKFL_TEMPORARY, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "x", 1), 1);
    file_close(fd);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
