/*
 * Checks the CPU quota read from cgroup files and the processor count under a thread's affinity.
 * The quota tests write a small cgroup tree into a temporary folder and hand its root to the
 * function together with membership text. The affinity test runs on the real machine, so it
 * compares with bounds, not a fixed count.
 */
#include "platform/win/Windows.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class CgroupTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's tree.
        root = fs::temp_directory_path() / ("cgroup-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void put(const std::string& file, const std::string& text) {
        // A name may hold folders, which are made first; writing a file again replaces its text.
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
    unsigned quota(std::string_view membership) { return win::cgroupCpuQuota(root.string(), membership); }
    fs::path root;
};

TEST_F(CgroupTree, VersionTwoTakesTheTightestLevelRoundedUp) {
    put("cpu.max", "max 100000\n");
    put("a/cpu.max", "350000 100000\n");
    put("a/b/cpu.max", "max 100000\n");
    // 350000 / 100000 is 3.5, rounded up to 4; the levels with "max" set no limit.
    EXPECT_EQ(quota("0::/a/b\n"), 4u);
    put("cpu.max", "200000 100000\n");
    // The root's 2 CPUs now undercut the 3.5 of "a", though the process sits two levels deeper.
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
    put("cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    put("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(quota("4:cpu,cpuacct:/\n"), 0u);
}

TEST_F(CgroupTree, VersionOneReadsTheCpuControllersGroupOrItsMount) {
    put("cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n");
    put("cpu,cpuacct/job/cpu.cfs_period_us", "100000\n");
    put("memory/job/cpu.cfs_quota_us", "100000\n"); // not the cpu controller
    put("memory/job/cpu.cfs_period_us", "100000\n");
    // 300000 / 100000 gives 3; reading the memory group by mistake would give 1.
    EXPECT_EQ(quota("5:memory:/job\n4:cpu,cpuacct:/job\n0::/\n"), 3u);
    // In a namespace the group's path is not inside the mount.
    put("cpu,cpuacct/cpu.cfs_quota_us", "250000\n");
    put("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    // No "elsewhere" folder exists, so the mount's own files count: 2.5, rounded up to 3.
    EXPECT_EQ(quota("4:cpu,cpuacct:/elsewhere\n"), 3u);
}

TEST(UsableProcessors, FollowsTheThreadsAffinity) {
    unsigned all = win::usableProcessors();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));
    // In a thread of its own, so that the test's other threads keep their CPUs.
    std::thread([] {
        cpu_set_t mine;
        ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        int first = 0;
        // Ends because a running thread has at least one CPU in its mask.
        while (!CPU_ISSET(first, &mine))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(win::usableProcessors(), 1u);
    }).join();
}

} // namespace
