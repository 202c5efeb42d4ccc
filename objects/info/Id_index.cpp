/*
 * Keeps pairs of id and list position in one sorted array, so that find is a binary search over
 * the ids build last copied.
 */
#include "objects/info/Id_index.h"

#include <algorithm>

namespace objects {

void IdIndex::build(const std::vector<uint64_t>& ids) {
    entries.clear();
    entries.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        entries.push_back({ids[i], i});
    auto byId = [](const Entry& a, const Entry& b) {
        return a.id < b.id;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), byId))
        std::stable_sort(entries.begin(), entries.end(), byId);
}

size_t IdIndex::find(uint64_t id) const {
    // The entry before the first greater id is the last equal one: ids 5, 7, 7 answer position 2
    // for 7.
    auto after = std::upper_bound(entries.begin(), entries.end(), id,
                                  [](uint64_t wanted, const Entry& e) { return wanted < e.id; });
    if (after == entries.begin() || (after - 1)->id != id)
        return None;
    return (after - 1)->position;
}

} // namespace objects
