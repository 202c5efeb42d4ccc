// Work spread over several threads, for the stages that the host and the plug-in run at once.
#pragma once

#include "platform/win/Win_processors.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace win {

// The threads that work of `tasks` parts that can run at once keeps busy: one a part, up to the CPUs the
// process may use; at least 1. The one rule for a thread count: a stage asks it with its own parts (two
// for a stage of a producer and one consumer).
inline size_t threadsFor(size_t tasks) {
    return std::clamp<size_t>(tasks, 1, usableProcessors());
}

// Runs work(worker) on up to `threads` threads of their own, beside the calling thread, which goes on
// with its own work. A thread that the system cannot give is done without: the work must not count on
// being run. wait() joins them and raises an exception that one of them threw; join(), and the destructor,
// join them and drop it (a caller that leaves with an exception of its own has no use for it).
class TasksBeside {
public:
    TasksBeside() = default;
    template <class Work>
    TasksBeside(size_t threads, const Work& work) : failure_(std::make_unique<Failure>()) {
        threads_.reserve(threads);
        for (size_t worker = 0; worker < threads; ++worker) {
            try {
                threads_.emplace_back([work, worker, failure = failure_.get()] {
                    try {
                        work(worker);
                    } catch (...) {
                        std::lock_guard lock(failure->mutex);
                        if (!failure->first)
                            failure->first = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                break; // no thread to be had
            }
        }
    }
    TasksBeside(TasksBeside&&) noexcept = default;
    TasksBeside& operator=(TasksBeside&& other) noexcept {
        if (this != &other) {
            join();
            threads_ = std::move(other.threads_);
            failure_ = std::move(other.failure_);
        }
        return *this;
    }
    ~TasksBeside() { join(); }

    size_t size() const { return threads_.size(); }
    void join() {
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }
    void wait() {
        join();
        if (failure_ && failure_->first)
            std::rethrow_exception(std::exchange(failure_->first, nullptr));
    }

private:
    struct Failure {
        std::mutex mutex;
        std::exception_ptr first;
    };
    std::vector<std::thread> threads_;
    std::unique_ptr<Failure> failure_; // stays where the threads find it when this moves
};

// Runs work(task, worker) for every task below `tasks` on up to `threads` threads, the calling one among
// them (worker 0). Each thread takes the next task when it has done one: a thread that shares its CPU
// with another program takes fewer, instead of holding up the rest. An exception thrown stops the handing
// out of tasks; one of those thrown is raised here once every thread has stopped.
template <class Work> void forEachTask(size_t tasks, size_t threads, const Work& work) {
    std::atomic<size_t> next{0};
    auto run = [&](size_t worker) {
        try {
            for (size_t task; (task = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
                work(task, worker);
        } catch (...) {
            next = tasks;
            throw;
        }
    };
    TasksBeside helpers(std::max<size_t>(std::min(threads, tasks), 1) - 1,
                        [&run](size_t worker) { run(worker + 1); });
    std::exception_ptr mine;
    try {
        run(0);
    } catch (...) {
        mine = std::current_exception();
    }
    helpers.wait();
    if (mine)
        std::rethrow_exception(mine);
}

} // namespace win
