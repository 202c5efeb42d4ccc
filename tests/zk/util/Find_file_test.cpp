// Finding directory entries and testing whether a path exists.
#include "zk/util/Find_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Checks file_exists and Find_File against a real temporary directory holding one file.
// file_exists takes its path literally, while Find_File expands wildcards and reports the name and
// attributes of the entry it finds. The directory is removed at the end.
TEST(FindFileTest, ExistsTestsTheExactPath) {
    auto dir = std::filesystem::temp_directory_path() / "zk_find_file_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.xml") << "x";
    auto file = (dir / "settings.xml").u16string();
    EXPECT_TRUE(file_exists(file, 0));
    // An ordinary file answers to the archive attribute but not to the directory one.
    EXPECT_TRUE(file_exists(file, ZK_ATTR_ARCHIVE));
    EXPECT_FALSE(file_exists(file, ZK_ATTR_DIRECTORY));
    EXPECT_TRUE(file_exists(dir.u16string(), ZK_ATTR_DIRECTORY));
    // Wildcards are not patterns here.
    EXPECT_FALSE(file_exists((dir / "*.xml").u16string(), 0));
    EXPECT_FALSE(file_exists((dir / "settings.xm?").u16string(), 0));
    EXPECT_FALSE(file_exists(u"/no/such/drive/file", 0));
    EXPECT_FALSE(file_exists(u"", 0));

    Find_File found((dir / "*.xml").u16string());
    EXPECT_TRUE(found.found());
    EXPECT_EQ(found.name(), u"settings.xml");
    EXPECT_EQ(found.attributes(), uint32_t(ZK_ATTR_ARCHIVE));
    Find_File none((dir / "*.txt").u16string());
    EXPECT_FALSE(none.found());
    // A search that finds nothing reports no attributes.
    EXPECT_EQ(none.attributes(), 0u);
    std::filesystem::remove_all(dir);
}

} // namespace
