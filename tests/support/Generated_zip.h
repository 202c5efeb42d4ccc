// Zip archives with entries too large to hold in a test: each entry's bytes are made while libzip packs
// them (a head, a unit repeated, a tail), so that only the small packed file exists.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

struct GeneratedEntry {
    std::string name;
    std::string head;
    std::string unit; // repeated count times between head and tail
    size_t count = 0;
    std::string tail;
};

namespace detail {

struct EntryState {
    const GeneratedEntry* entry;
    size_t at = 0; // bytes given so far
    size_t size() const {
        return entry->head.size() + entry->unit.size() * entry->count + entry->tail.size();
    }
    char byteAt(size_t i) const {
        const GeneratedEntry& e = *entry;
        if (i < e.head.size())
            return e.head[i];
        i -= e.head.size();
        if (i < e.unit.size() * e.count)
            return e.unit[i % e.unit.size()];
        return e.tail[i - e.unit.size() * e.count];
    }
};

inline zip_int64_t generate(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& s = *static_cast<EntryState*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s.at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        size_t n = std::min<size_t>(size_t(length), s.size() - s.at);
        char* out = static_cast<char*>(data);
        size_t unitsEnd = s.entry->head.size() + s.entry->unit.size() * s.entry->count;
        for (size_t i = 0; i < n;) {
            size_t at = s.at + i;
            // Whole units at once where they fit: the packing, not the making, should take the time.
            const std::string& unit = s.entry->unit;
            if (at >= s.entry->head.size() && at + unit.size() <= unitsEnd && i + unit.size() <= n &&
                (at - s.entry->head.size()) % unit.size() == 0) {
                std::memcpy(out + i, unit.data(), unit.size());
                i += unit.size();
            } else {
                out[i++] = s.byteAt(at);
            }
        }
        s.at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = s.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace detail

// Writes the archive; the small entries are given whole, the generated ones packed at the fastest level.
inline bool writeGeneratedZip(const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& small,
                              const std::vector<GeneratedEntry>& generated) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto& [name, content] : small)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, content.data(), content.size(), 0),
                     ZIP_FL_OVERWRITE);
    std::vector<detail::EntryState> states;
    states.reserve(generated.size());
    for (const GeneratedEntry& e : generated) {
        states.push_back({&e});
        zip_int64_t index =
            zip_file_add(zip, e.name.c_str(), zip_source_function(zip, detail::generate, &states.back()),
                         ZIP_FL_OVERWRITE);
        if (index >= 0)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    return zip_close(zip) == 0;
}

} // namespace testing_support
