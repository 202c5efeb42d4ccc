// Pelorin's count-query protocol A: ask for the count with no buffer, size the list, ask again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace objects {

// Fills list through call(buffer, capacity). A second answer shorter than the count keeps only the
// records Pelorin filled, so no zeroed record passes for a real one.
template <typename T, typename Call> void readList(std::vector<T>& list, Call call) {
    int32_t count = call(nullptr, 0);
    list.assign(size_t(count > 0 ? count : 0), T{});
    if (list.empty())
        return;
    int32_t filled = call(list.data(), int32_t(list.size()));
    if (filled < int32_t(list.size()))
        list.resize(size_t(filled > 0 ? filled : 0));
}

} // namespace objects
