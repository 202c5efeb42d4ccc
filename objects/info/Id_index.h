// The positions of object ids in a list, for finding an object's record by its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace objects {

class IdIndex {
public:
    static constexpr size_t None = SIZE_MAX;

    // Indexes the ids by their position in the list; an id listed twice finds its last position.
    void build(const std::vector<uint64_t>& ids);
    void clear() { entries.clear(); }
    // The position of the id, or None.
    size_t find(uint64_t id) const;
    size_t size() const { return entries.size(); }

private:
    // Sorted by id, then position. Pelorin lists its objects in ascending id order, so this is mostly the
    // list as it comes: building costs a copy, and a look-up is a search in one array instead of a walk
    // over a node per object.
    struct Entry {
        uint64_t id;
        size_t position;
    };
    std::vector<Entry> entries;
};

} // namespace objects
