// Pelorin's count-query protocol A: ask for the count with no buffer, size the list, ask again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace objects {

// Appends the records to list through call(buffer, capacity) and answers how many. A second answer
// shorter than the count keeps only the records Pelorin filled, so no zeroed record passes for a real
// one.
template <typename T, typename Call> size_t appendList(std::vector<T>& list, Call call) {
    size_t start = list.size();
    int32_t count = call(nullptr, 0);
    if (count <= 0)
        return 0;
    list.resize(start + size_t(count));
    int32_t filled = call(list.data() + start, count);
    list.resize(start + size_t(std::clamp(filled, 0, count)));
    return list.size() - start;
}

// Fills list through call(buffer, capacity), as appendList.
template <typename T, typename Call> void readList(std::vector<T>& list, Call call) {
    list.clear();
    appendList(list, call);
}

} // namespace objects
