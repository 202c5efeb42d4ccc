// The threads that forEachTask borrows: made once, kept idle between calls.
#include "platform/win/Win_tasks.h"

#include <condition_variable>
#include <deque>

namespace win {

namespace {

class Lender {
public:
    void lend(LentThreads::Call& call) {
        size_t missing = 0;
        {
            std::lock_guard lock(mutex);
            calls.push_back(&call);
            waiting += call.wanted;
            missing = waiting > idle + starting ? waiting - idle - starting : 0;
            starting += missing;
        }
        offered.notify_all();
        for (size_t made = 0; made < missing; ++made) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the calls go on with the threads there are, or with none.
                std::lock_guard lock(mutex);
                starting -= missing - made;
                break;
            }
        }
    }

    void takeBack(LentThreads::Call& call) {
        std::unique_lock lock(mutex);
        if (auto found = std::find(calls.begin(), calls.end(), &call); found != calls.end()) {
            waiting -= call.wanted - call.taken;
            calls.erase(found);
        }
        finished.wait(lock, [&] { return call.running == 0; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex);
        --starting;
        for (;;) {
            ++idle;
            offered.wait(lock, [&] { return !calls.empty(); });
            --idle;
            LentThreads::Call& call = *calls.front();
            size_t worker = ++call.taken;
            --waiting;
            if (call.taken == call.wanted)
                calls.pop_front();
            ++call.running;
            lock.unlock();
            call.run(worker); // catches what its work throws
            lock.lock();
            if (--call.running == 0)
                finished.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable offered, finished;
    std::deque<LentThreads::Call*> calls; // those that want more threads than they have taken
    size_t waiting = 0;                   // threads that the calls still want
    size_t idle = 0, starting = 0;
};

// Never destroyed: its threads wait on it until the process ends.
Lender& lender() {
    static Lender* one = new Lender;
    return *one;
}

} // namespace

void LentThreads::lend(Call& call) {
    lender().lend(call);
}

void LentThreads::takeBack(Call& call) {
    lender().takeBack(call);
}

} // namespace win
