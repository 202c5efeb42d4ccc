// The processors a process may use: its affinity and its control group's CPU quota.
#pragma once

#include "platform/win/Windows.h"

#include <string>
#include <string_view>

namespace win {

// How many threads the process can keep busy at once: the CPUs its affinity allows the calling thread,
// bounded by its control group's CPU quota; at least 1. Every place that picks a thread count asks this.
WIN_EXPORT unsigned usableProcessors();
// Caps what usableProcessors() answers, for the whole process (0 lifts the cap): a test runs the same work on
// one thread and on several and compares the results.
WIN_EXPORT void capUsableProcessors(unsigned count);
// The CPU quota of a control group tree, in whole CPUs rounded up (0: no quota): `root` is where the tree is
// mounted, `membership` the text of /proc/self/cgroup. Every level from the process's group up to the root
// counts (version 2, cpu.max), or the cpu controller's group (version 1, cpu.cfs_quota_us).
WIN_EXPORT unsigned cgroupCpuQuota(const std::string& root, std::string_view membership);

} // namespace win
