// Work spread over several threads, for the stages that the host and the plug-in run at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace win {

// Runs work(task, worker) for every task below `tasks` on up to `threads` threads, the calling one among
// them (worker 0). Each thread takes the next task when it has done one: a thread that shares its CPU
// with another program takes fewer, instead of holding up the rest. The first exception thrown stops
// the handing out of tasks and is raised here once every thread has stopped.
template <class Work> void forEachTask(size_t tasks, size_t threads, const Work& work) {
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto run = [&](size_t worker) {
        try {
            for (size_t task; (task = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
                work(task, worker);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = tasks;
        }
    };
    std::vector<std::thread> helpers;
    for (size_t worker = 1; worker < std::min(threads, tasks); ++worker)
        helpers.emplace_back(run, worker);
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace win
