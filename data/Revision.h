// Whether data changed since a moment, told without comparing them: each change takes a stamp that no
// other change in the process takes, so that a stamp kept at a save or an open still matching tells that
// nothing changed since.
#pragma once

#include <atomic>
#include <cstdint>

class Revision {
public:
    Revision() = default;
    // A copy or a move brings other data into the object it goes into: a change of that object.
    Revision(const Revision&) { changed(); }
    Revision& operator=(const Revision&) {
        changed();
        return *this;
    }

    void changed() { stamp_ = counter().fetch_add(1, std::memory_order_relaxed) + 1; }
    // 0 until the first change.
    uint64_t stamp() const { return stamp_; }

private:
    static std::atomic<uint64_t>& counter() {
        static std::atomic<uint64_t> last{0};
        return last;
    }
    uint64_t stamp_ = 0;
};
