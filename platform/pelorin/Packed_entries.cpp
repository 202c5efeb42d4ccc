/*
 * Holds a zip archive in memory and indexes its entries by name, so that their sizes can be judged
 * before anything is unpacked. The index is built once, when the archive is opened; the readers
 * then go back to the archive by the position an entry records. They share one libzip handle,
 * which reads out of the held bytes, so those bytes must stay unchanged for as long as the handle
 * lives.
 */
#include "platform/pelorin/Packed_entries.h"

#include <zip.h>

#include <limits>

namespace pelorin {

std::unique_ptr<PackedEntries> PackedEntries::open(std::string bytes, std::string& error) {
    std::unique_ptr<PackedEntries> packed(new PackedEntries());
    // Moved in before the source is made: libzip is given a pointer into this string, not a copy
    // (the 0 leaves freeing to us).
    packed->bytes_ = std::move(bytes);
    zip_error_t code;
    zip_error_init(&code);
    zip_source_t* source = zip_source_buffer_create(packed->bytes_.data(), packed->bytes_.size(), 0, &code);
    packed->archive_ = source ? zip_open_from_source(source, ZIP_RDONLY, &code) : nullptr;
    if (!packed->archive_) {
        error = zip_error_strerror(&code);
        zip_error_fini(&code);
        // A failed open leaves the source with the caller; a null one is ignored.
        zip_source_free(source);
        return nullptr;
    }
    zip_error_fini(&code);
    zip_int64_t count = zip_get_num_entries(packed->archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(packed->archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        std::string text = name ? name : "";
        if (!text.empty() && text.back() == '/')
            continue; // a folder
        zip_stat_t stat;
        bool sized =
            zip_stat_index(packed->archive_, zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        // Of entries with the same name, the last one's position and sizes are kept.
        Entry& entry = packed->entries_[text];
        entry = {uint64_t(i), sized ? stat.size : std::numeric_limits<uint64_t>::max()};
        entry.packedSize = stat.valid & ZIP_STAT_COMP_SIZE ? stat.comp_size : 0;
        entry.stored = sized && (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE &&
                       (stat.valid & ZIP_STAT_COMP_SIZE);
    }
    return packed;
}

PackedEntries::~PackedEntries() {
    // Runs before the members go, so bytes_ still stands behind the archive here.
    if (archive_)
        zip_discard(archive_);
}

// The pointer leads into the map: erasing other names leaves it good, erasing this one does not.
const PackedEntries::Entry* PackedEntries::find(const std::string& name) const {
    auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<uint64_t> PackedEntries::read(const Entry& entry, void* buffer, uint64_t size) const {
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file)
        return std::nullopt;
    // With 10 bytes declared and a buffer of 4, wanted is 4 and the check past the end is left
    // out; an empty entry skips the loop but is still checked.
    uint64_t wanted = std::min(size, entry.size), got = 0;
    char* out = static_cast<char*>(buffer);
    zip_int64_t n = 1;
    while (got < wanted && (n = zip_fread(file, out + got, wanted - got)) > 0)
        got += uint64_t(n);
    // Read whole, the entry must end where it declares: one byte more is read, which also has libzip check
    // the entry's checksum.
    if (n >= 0 && got == wanted && wanted == entry.size) {
        char past = 0;
        n = zip_fread(file, &past, 1);
        if (n > 0)
            n = -1;
    }
    zip_fclose(file);
    if (n < 0 || got != wanted)
        return std::nullopt;
    return got;
}

std::optional<std::string> PackedEntries::storedBytes(const Entry& entry) const {
    // Never more than the file holds, whatever the entry declares.
    if (!entry.stored || entry.packedSize > bytes_.size())
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, entry.index, ZIP_FL_COMPRESSED);
    if (!file)
        return std::nullopt;
    // Read to its last byte and no further: the checksum is checked only past it.
    std::string data(size_t(entry.packedSize), '\0');
    bool read = data.empty() || zip_fread(file, data.data(), data.size()) == zip_int64_t(data.size());
    zip_fclose(file);
    if (!read)
        return std::nullopt;
    return data;
}

std::optional<std::string> PackedEntries::unpack(const Entry& entry) const {
    if (entry.size > std::numeric_limits<size_t>::max() / 2)
        return std::nullopt;
    std::string data(size_t(entry.size), '\0');
    // Tests whether a count came back, not its value: an empty entry reads 0 bytes and succeeds.
    if (!read(entry, data.data(), data.size()))
        return std::nullopt;
    return data;
}

} // namespace pelorin
