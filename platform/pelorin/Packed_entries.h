// The entries of an open project file, kept packed as the file holds them: an entry is unpacked only when
// it is read, straight into the reader's buffer, and a save copies an entry that no plug-in rewrote as it
// stands. A forged entry that declares gigabytes thus costs nothing until a reader asks for it, and the
// reader can refuse it by the size it declares.
#pragma once

#include "platform/pelorin/Host.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct zip;

namespace pelorin {

class PELORIN_EXPORT PackedEntries {
public:
    // One entry: where it stands in the archive, the size it declares it unpacks to, the bytes it holds
    // and whether they are stored unpacked.
    struct Entry {
        uint64_t index = 0;
        uint64_t size = 0;
        uint64_t packedSize = 0;
        bool stored = false;
    };

    // The archive whose bytes are given (the project file read whole, a fraction of what its entries
    // unpack to); null, with libzip's reason, when they are not one. Folders are left out; entries with
    // no declared size are kept with the largest, so that no reader takes them.
    static std::unique_ptr<PackedEntries> open(std::string bytes, std::string& error);
    ~PackedEntries();
    PackedEntries(const PackedEntries&) = delete;
    PackedEntries& operator=(const PackedEntries&) = delete;

    // By the names as the archive stores them (UTF-8, or as libzip guesses them).
    const std::map<std::string, Entry>& entries() const { return entries_; }
    const Entry* find(const std::string& name) const;
    void erase(const std::string& name) { entries_.erase(name); }

    // Unpacks the entry into the buffer: the bytes written, all of it when the buffer holds what the entry
    // declares, else the buffer's size. Nothing (nullopt) when it is corrupt, or when it unpacks to more or
    // fewer bytes than it declares (found only when it is read whole).
    std::optional<uint64_t> read(const Entry& entry, void* buffer, uint64_t size) const;
    // The whole entry, when it reads.
    std::optional<std::string> unpack(const Entry& entry) const;

    // The bytes of an entry stored unpacked, as they stand, its checksum and declared size not looked at:
    // a save copies them, as libzip would refuse to copy such an entry whose header is wrong, and writes
    // its header anew.
    std::optional<std::string> storedBytes(const Entry& entry) const;

    // The archive that a save copies the packed entries from.
    zip* archive() const { return archive_; }

private:
    PackedEntries() = default;
    std::string bytes_;
    zip* archive_ = nullptr;
    std::map<std::string, Entry> entries_;
};

} // namespace pelorin
