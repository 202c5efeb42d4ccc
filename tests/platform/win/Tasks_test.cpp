#include "platform/win/Win_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Every task runs once, on a worker below the thread count, whatever the counts are.
TEST(Tasks, EachTaskRunsOnce) {
    struct Case {
        size_t tasks, threads;
    };
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{3, 1}, Case{1000, 4}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.tasks) + " tasks, " + std::to_string(c.threads) + " threads");
        std::vector<std::atomic<int>> runs(c.tasks);
        std::atomic<bool> workerInRange{true};
        win::forEachTask(c.tasks, c.threads, [&](size_t task, size_t worker) {
            ++runs[task];
            if (worker >= std::max<size_t>(c.threads, 1))
                workerInRange = false;
        });
        for (size_t task = 0; task < c.tasks; ++task)
            ASSERT_EQ(runs[task], 1) << task;
        EXPECT_TRUE(workerInRange);
    }
}

// A failing task stops the handing out of the rest, and its exception is raised once every thread stopped:
// no thread still runs work whose state the caller is about to drop.
TEST(Tasks, AFailureStopsTheRestAndIsRaisedAfterAllStopped) {
    for (size_t threads : {size_t(1), size_t(4)}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> running{0}, done{0};
        EXPECT_THROW(win::forEachTask(100000, threads,
                                      [&](size_t task, size_t) {
                                          ++running;
                                          if (task == 7)
                                              throw std::runtime_error("failed");
                                          ++done;
                                          --running;
                                      }),
                     std::runtime_error);
        EXPECT_EQ(running, 1); // only the failed task never finished
        if (threads == 1) {    // on more threads, how many others finish depends on their timing
            EXPECT_EQ(done, 7);
        }
    }
}

// Work beside the caller: wait() raises what a helper threw, join() and leaving drop it.
TEST(Tasks, WorkBesideTheCaller) {
    std::atomic<int> ran{0};
    win::TasksBeside helpers(3, [&](size_t worker) {
        ++ran;
        if (worker == 1)
            throw std::runtime_error("helper failed");
    });
    EXPECT_THROW(helpers.wait(), std::runtime_error);
    EXPECT_EQ(ran, int(helpers.size()));
    EXPECT_NO_THROW(helpers.wait()); // raised once

    win::TasksBeside dropped(2, [](size_t) { throw std::runtime_error("dropped"); });
    EXPECT_NO_THROW(dropped.join());
    EXPECT_NO_THROW(win::TasksBeside(2, [](size_t) { throw std::runtime_error("left"); }));
}

} // namespace
