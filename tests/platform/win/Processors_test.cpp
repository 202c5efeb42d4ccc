#include "platform/win/Win_processors.h"
#include "tests/support/One_cpu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class CgroupTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("cgroup-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void put(const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
    // A version 1 group's quota over a period of 100 ms.
    void putQuota(const std::string& folder, const std::string& microseconds) {
        put(folder + "/cpu.cfs_quota_us", microseconds + "\n");
        put(folder + "/cpu.cfs_period_us", "100000\n");
    }
    unsigned quota(std::string_view membership) { return win::cgroupCpuQuota(root.string(), membership); }
    fs::path root;
};

TEST_F(CgroupTree, VersionTwoTakesTheTightestLevelRoundedUp) {
    put("cpu.max", "max 100000\n");
    put("a/cpu.max", "350000 100000\n");
    put("a/b/cpu.max", "max 100000\n");
    EXPECT_EQ(quota("0::/a/b\n"), 4u);
    put("cpu.max", "200000 100000\n");
    EXPECT_EQ(quota("0::/a/b\n"), 2u);
    // A quota below one CPU still gives one.
    put("a/b/cpu.max", "50000 100000\n");
    EXPECT_EQ(quota("0::/a/b\n"), 1u);
}

TEST_F(CgroupTree, NoQuotaAnswersZero) {
    EXPECT_EQ(quota(""), 0u);
    EXPECT_EQ(quota("0::/\n"), 0u);
    put("cpu.max", "max 100000\n");
    EXPECT_EQ(quota("0::/\n"), 0u);
    put("garbled/cpu.max", "lots\n");
    EXPECT_EQ(quota("0::/garbled\n"), 0u);
    putQuota("cpu,cpuacct", "-1");
    EXPECT_EQ(quota("4:cpu,cpuacct:/\n"), 0u);
}

TEST_F(CgroupTree, VersionOneReadsTheCpuControllersGroupOrItsMount) {
    putQuota("cpu,cpuacct/job", "300000");
    putQuota("memory/job", "100000"); // not the cpu controller
    EXPECT_EQ(quota("5:memory:/job\n4:cpu,cpuacct:/job\n0::/\n"), 3u);
    // In a namespace the group's path is not inside the mount.
    putQuota("cpu,cpuacct", "250000");
    EXPECT_EQ(quota("4:cpu,cpuacct:/elsewhere\n"), 3u);
}

TEST(UsableProcessors, FollowsTheThreadsAffinity) {
    unsigned all = win::usableProcessors();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));
    // In a thread of its own, so that the test's other threads keep their CPUs.
    std::thread([] {
        ASSERT_TRUE(testing_support::keepToOneCpu());
        EXPECT_EQ(win::usableProcessors(), 1u);
    }).join();
}

} // namespace
