/*
 * Passes reads and writes of named project entries on to Pelorin and holds them to shared bounds.
 * Only open sends a name, the prefix followed by the entry's; size, read and write send just the
 * plug-in id, so a successful open must come first. A read checks the declared size before it
 * sizes the stream. EntryBudget checks a growing stream by bytes, checkEntryBounds a finished
 * entry by bytes and items.
 */
#include "plugin/frame/Plx.h"

#include "platform/vcl/Sysutils.h"
#include "plugin/frame/Host_api.h"

bool PluginPLXReader::open(const char16_t* name) {
    if (!name)
        return false;
    return begin_read_plx(pluginId_, (prefix_ + name).c_str()) != 0;
}

int32_t PluginPLXReader::read(void* buffer, int32_t size) {
    return read_plx(pluginId_, buffer, size);
}

int32_t PluginPLXReader::size() {
    return get_plx_size(pluginId_);
}

bool PluginPLXWriter::open(const char16_t* name) {
    if (!name)
        return false;
    return begin_write_plx(pluginId_, (prefix_ + name).c_str()) != 0;
}

int32_t PluginPLXWriter::write(const void* buffer, int32_t size) {
    return write_plx(pluginId_, buffer, size);
}

EntryBounds& entryBounds() {
    static EntryBounds bounds;
    return bounds;
}

namespace {

// Rounds up, so that a size just past a bound never reads like the bound: 1073741825 bytes give
// 1025 MiB, not 1024.
UnicodeString mebibytes(int64_t bytes) {
    return IntToStr((bytes + (int64_t(1) << 20) - 1) >> 20) + u" MiB";
}

[[noreturn]] void tooManyBytes(const UnicodeString& what) {
    throw EntryTooLarge(what + u" larger than any project holds (more than " +
                        mebibytes(entryBounds().bytes) + u")");
}

[[noreturn]] void tooManyItems(const UnicodeString& what) {
    throw Exception(what + u" more elements and attributes than any project (more than " +
                    IntToStr(entryBounds().items) + u")");
}

// Every element has a '<' that no '/' follows and every attribute an '=': counted wherever they stand, they
// are never fewer than a parser meets, whatever the markup around them (an '=' in a text counts too).
int64_t countItems(std::string_view bytes) {
    int64_t items = 0;
    // The size test comes first, so that a '<' in the last place is counted without reading past
    // the end.
    for (size_t i = 0; i < bytes.size(); ++i)
        items += bytes[i] == '=' || (bytes[i] == '<' && (i + 1 == bytes.size() || bytes[i + 1] != '/'));
    return items;
}

void checkEntrySize(int64_t bytes) {
    if (bytes > entryBounds().bytes)
        tooManyBytes(u"the entry is " + mebibytes(bytes) + u",");
}

} // namespace

void EntryBudget::wrote() const {
    if (stream_.Size() > entryBounds().bytes)
        tooManyBytes(UnicodeString(what_) + u" would make an entry");
}

bool readEntry(PLXReader& reader, const char16_t* name, TMemoryStream& stream) {
    if (!reader.open(name))
        return false;
    int64_t size = reader.size();
    checkEntrySize(size);
    stream.SetSize(size);
    // An empty entry is a success that leaves the stream empty. The size came as 32 bits, so
    // casting it back loses nothing.
    if (size > 0 && reader.read(stream.Memory(), int32_t(size)) != int32_t(size))
        throw Exception(UnicodeString(u"Pelorin gave only part of the entry"));
    return true;
}

void checkEntryBounds(std::string_view entry) {
    // The size goes first, so the byte-by-byte count never runs over more than the bound.
    checkEntrySize(int64_t(entry.size()));
    if (countItems(entry) > entryBounds().items)
        tooManyItems(u"the entry holds");
}
