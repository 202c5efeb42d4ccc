// A project file from any bytes, its entries kept packed as the host keeps them: each entry is read as a
// plug-in reads it, whole into a buffer of the size it declares, and then its first half; a save copies
// them as they stand. A read gives all it asked for or nothing, never more; what a save wrote opens again
// with the same entries, each declaring what it declared, or, stored unpacked or empty, the bytes it
// holds.
#include "platform/pelorin/Packed_entries.h"
#include "platform/pelorin/Project_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Entries larger are not read: the fuzzer's inputs are small, whatever they declare.
constexpr uint64_t ReadAtMost = uint64_t(1) << 20;

void readAsAPlugInDoes(const pelorin::PackedEntries& packed) {
    for (const auto& [name, entry] : packed.entries()) {
        if (entry.size > ReadAtMost)
            continue;
        std::vector<char> buffer(size_t(entry.size) + 1);
        for (uint64_t wanted : {entry.size, entry.size / 2})
            if (auto got = packed.read(entry, buffer.data(), wanted); got && *got != wanted)
                std::abort();
    }
}

// Saves the entries as a project of a model named only, and opens what the save wrote.
void saveAndOpenAgain(std::shared_ptr<pelorin::PackedEntries> packed) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("project_archive_fuzz." + std::to_string(::getpid()) + ".plx"))
                                        .string();
    pelorin::Host& host = pelorin::host();
    host.model.sourcePath = u"/model.ifc";
    for (std::u16string_view own : {pelorin::ModelEntry, pelorin::PropertiesEntry})
        packed->erase(win::toUtf8(own));
    std::vector<std::string> unsafe;
    for (const auto& [name, entry] : packed->entries())
        if (!pelorin::safeEntryName(win::fromUtf8(name)))
            unsafe.push_back(name);
    for (const std::string& name : unsafe)
        packed->erase(name);
    host.packedEntries = packed;
    std::string error;
    bool saved = pelorin::saveProject(host, path, error);
    host.packedEntries.reset();
    if (!saved)
        return;
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    auto again = pelorin::PackedEntries::open(std::move(bytes), error);
    if (!again)
        std::abort();
    for (const auto& [name, entry] : packed->entries()) {
        const pelorin::PackedEntries::Entry* kept = again->find(name);
        // libzip writes the header of an entry stored unpacked, or holding no bytes, from its bytes.
        bool madeAnew = entry.stored || entry.packedSize == 0;
        if (!kept || kept->size != (madeAnew ? entry.packedSize : entry.size))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::shared_ptr<pelorin::PackedEntries> packed =
        pelorin::PackedEntries::open(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!packed)
        return 0;
    readAsAPlugInDoes(*packed);
    saveAndOpenAgain(packed);
    return 0;
}
