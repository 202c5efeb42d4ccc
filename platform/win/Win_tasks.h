// Work spread over several threads, for the stages that the host and the plug-in run at once.
#pragma once

#include "platform/win/Windows.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace win {

// Threads kept between calls of forEachTask, which lends them to a call while it runs: making a thread
// costs this system a few hundred microseconds, as long as a report's walk over its groups takes on several.
class WIN_EXPORT LentThreads {
public:
    // The work of one call, run by the threads lent to it: run(worker) with workers 1 to `wanted`.
    struct Call {
        std::function<void(size_t)> run;
        size_t wanted = 0, taken = 0, running = 0;
    };
    // Lends up to `call.wanted` threads to the call, making those that no idle thread can be.
    static void lend(Call& call);
    // No further thread takes up the call (work that none has begun is not done); waits for those that did.
    static void takeBack(Call& call);
};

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
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto run = [&](size_t worker) {
        try {
            for (size_t task; (task = next.fetch_add(1, std::memory_order_relaxed)) < tasks;)
                work(task, worker);
        } catch (...) {
            next = tasks;
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    // The lent threads are taken back however this thread leaves; once it has run out of tasks, a thread
    // that has not begun yet is not waited for.
    struct Lent {
        LentThreads::Call call;
        ~Lent() { LentThreads::takeBack(call); }
    } lent;
    lent.call.run = run;
    lent.call.wanted = std::max<size_t>(std::min(threads, tasks), 1) - 1;
    if (lent.call.wanted != 0)
        LentThreads::lend(lent.call);
    run(0);
    LentThreads::takeBack(lent.call);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace win
