// Keeps the calling thread to one of the CPUs it may use, as a process started with one CPU would be.
#pragma once

#include <sched.h>

namespace testing_support {

// False when the affinity cannot be read or set.
inline bool keepToOneCpu() {
    cpu_set_t mine, one;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
        return false;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&one) == 0; ++cpu)
        if (CPU_ISSET(cpu, &mine))
            CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

} // namespace testing_support
