// Runs a piece of a test in a child process whose address space is bounded, so that a reader that grows
// with its input fails there instead of eating the shared machine's memory.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace testing_support {

// Whether the test runs under AddressSanitizer or ThreadSanitizer, whose runtime takes the place of the C
// library's allocator.
constexpr bool sanitizerRuns() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The sanitizers reserve terabytes of address space up front: a bound on it cannot be set under them.
constexpr bool addressSpaceBoundable() {
    return !sanitizerRuns();
}

// The process's current size of address space, from /proc.
inline size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(::sysconf(_SC_PAGESIZE));
}

// Runs work in a child whose address space may grow by at most extraBytes beyond the parent's (unbounded
// under the sanitizers); answers whether work returned true there. A child that runs out of memory answers
// false.
inline bool inBoundedChild(size_t extraBytes, const std::function<bool()>& work) {
    size_t bound = addressSpaceInUse() + extraBytes;
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{bound, bound};
        if (addressSpaceBoundable() && ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testing_support
