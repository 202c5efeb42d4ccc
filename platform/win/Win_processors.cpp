// The processors a process may use: its affinity and its control group's CPU quota.
#include "platform/win/Win_processors.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty text, which the callers take as no limit.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whole CPUs of a quota over a period, rounded up; 0 when either is not a positive number.
unsigned cpusOf(std::string_view quota, std::string_view period) {
    long q = 0, p = 0;
    // The word "max" fails to parse as a number and so ends as 0, no quota. The same holds for the
    // -1 of version 1, which parses but is not positive.
    if (std::from_chars(quota.data(), quota.data() + quota.size(), q).ec != std::errc() ||
        std::from_chars(period.data(), period.data() + period.size(), p).ec != std::errc() || q <= 0 ||
        p <= 0)
        return 0;
    // Rounding up keeps part of a CPU usable: 150000 over 100000 gives (150000 + 99999) / 100000 =
    // 2.
    return unsigned((q + p - 1) / p);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// The smaller of two limits, where 0 stands for no limit and so must not win: 0 and 3 give 3, 4
// and 2 give 2.
unsigned tighter(unsigned a, unsigned b) {
    return a == 0 ? b : b == 0 ? a : std::min(a, b);
}

// "max 100000" or "150000 100000" (version 2).
unsigned cpuMax(const std::string& file) {
    std::string text = fileText(file);
    size_t space = text.find(' ');
    if (space == std::string::npos)
        return 0;
    return cpusOf(std::string_view(text).substr(0, space), trimmed(std::string_view(text).substr(space + 1)));
}

} // namespace

namespace win {

unsigned cgroupCpuQuota(const std::string& root, std::string_view membership) {
    unsigned quota = 0;
    while (!membership.empty()) {
        size_t end = membership.find('\n');
        std::string_view line = membership.substr(0, end);
        membership = end == std::string_view::npos ? std::string_view() : membership.substr(end + 1);
        // hierarchy-id:controllers:path
        size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string group(line.substr(second + 1));
        if (controllers.empty()) {
            // Version 2: every level counts, from the process's group up to the root.
            for (std::string path = group;; path.erase(path.rfind('/'))) {
                // For the group "/a/b" this reads the files of "/a/b", "/a" and then the root
                // itself, where the path has become empty. A limit on a parent binds its children
                // too, so the tightest level wins.
                quota = tighter(quota, cpuMax(root + path + "/cpu.max"));
                if (path.empty() || path == "/")
                    break;
            }
            continue;
        }
        bool cpu = false;
        for (std::string_view rest = controllers; !rest.empty();) {
            size_t comma = rest.find(',');
            // Whole names are compared, so "cpu,cpuacct" matches but "cpuset" does not.
            cpu = cpu || rest.substr(0, comma) == "cpu";
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        if (!cpu)
            continue;
        // A namespaced group may not show its path inside the mount: then the mount's own files count.
        std::string mount = root + "/" + std::string(controllers);
        // The group's own folder is tried first, and the first folder with a quota file ends the
        // search, even when that file sets no limit.
        for (const std::string& folder : {mount + group, mount}) {
            std::string q = fileText(folder + "/cpu.cfs_quota_us"),
                        p = fileText(folder + "/cpu.cfs_period_us");
            if (!q.empty()) {
                quota = tighter(quota, cpusOf(trimmed(q), trimmed(p)));
                break;
            }
        }
    }
    return quota;
}

namespace {
// Relaxed order is enough for this number, since no other data is published through it.
std::atomic<unsigned> processorCap{0};
} // namespace

void capUsableProcessors(unsigned count) {
    processorCap.store(count, std::memory_order_relaxed);
}

unsigned usableProcessors() {
    unsigned count = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        count = unsigned(CPU_COUNT(&set));
    // A failed affinity call has left the count at 0, which lets the quota or the cap decide
    // alone. With 8 CPUs allowed, a quota of 2 and no cap the answer is 2; with nothing known it
    // is raised to 1.
    count = tighter(count, cgroupCpuQuota("/sys/fs/cgroup", fileText("/proc/self/cgroup")));
    count = tighter(count, processorCap.load(std::memory_order_relaxed));
    return std::max(1u, count);
}

} // namespace win
