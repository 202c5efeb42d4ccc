// A map from Pelorin object ids to small values in one flat table: a report maps each of its objects
// once per run, and a node per entry would cost an allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace exporter {

template <class T> class IdMap {
public:
    // Id 0 is no object and is never stored. Answers whether the id was new.
    bool set(uint64_t id, T value) {
        if (id == 0)
            return false;
        if ((count + 1) * 2 > slots.size())
            grow(slots.size() * 2);
        Slot& slot = slots[probe(id)];
        bool added = slot.id == 0;
        if (added) {
            slot.id = id;
            ++count;
        }
        slot.value = std::move(value);
        return added;
    }
    const T* find(uint64_t id) const {
        if (id == 0 || slots.empty())
            return nullptr;
        const Slot& slot = slots[probe(id)];
        return slot.id == id ? &slot.value : nullptr;
    }
    void clear() {
        slots.clear();
        count = 0;
    }
    // Room for n ids without growing.
    void reserve(size_t n) {
        if (n * 2 > slots.size())
            grow(n * 2);
    }
    size_t size() const { return count; }

private:
    struct Slot {
        uint64_t id = 0;
        T value{};
    };

    // Ids are often consecutive: mixed so that they spread over the table.
    size_t home(uint64_t id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> 17) & (slots.size() - 1); }
    size_t probe(uint64_t id) const {
        size_t mask = slots.size() - 1;
        size_t i = home(id);
        while (slots[i].id != 0 && slots[i].id != id)
            i = (i + 1) & mask;
        return i;
    }
    void grow(size_t wanted) {
        size_t size = 64;
        while (size < wanted)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots);
        count = 0;
        for (Slot& slot : old)
            if (slot.id != 0)
                set(slot.id, std::move(slot.value));
    }

    std::vector<Slot> slots; // a power of two in size, at most half full
    size_t count = 0;
};

} // namespace exporter
