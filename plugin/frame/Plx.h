// The plug-in's named entries in Pelorin's project file, read and written through Pelorin.
#pragma once

#include "platform/vcl/Streams.h"
#include "platform/vcl/Sysutils.h"
#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <string_view>

class PLXReader {
public:
    virtual ~PLXReader() = default;
    [[nodiscard]] virtual bool open(const char16_t* name) = 0;
    [[nodiscard]] virtual int32_t read(void* buffer, int32_t size) = 0;
    virtual int32_t size() = 0;
};

class PluginPLXReader : public PLXReader {
public:
    PluginPLXReader(int32_t pluginId, const UnicodeString& prefix) : pluginId_(pluginId), prefix_(prefix) {}
    bool open(const char16_t* name) override;
    int32_t read(void* buffer, int32_t size) override;
    int32_t size() override;

private:
    int32_t pluginId_;
    UnicodeString prefix_;
};

class PLXWriter {
public:
    virtual ~PLXWriter() = default;
    [[nodiscard]] virtual bool open(const char16_t* name) = 0;
    [[nodiscard]] virtual int32_t write(const void* buffer, int32_t size) = 0;
};

class PluginPLXWriter : public PLXWriter {
public:
    PluginPLXWriter(int32_t pluginId, const UnicodeString& prefix) : pluginId_(pluginId), prefix_(prefix) {}
    bool open(const char16_t* name) override;
    int32_t write(const void* buffer, int32_t size) override;

private:
    int32_t pluginId_;
    UnicodeString prefix_;
};

// What one of the plug-in's project entries holds at most, as it is written and as it is read: its bytes,
// and its elements and attributes, each of which takes some fifty bytes more once parsed. A save refuses
// an entry past them, saying why, before it writes anything; an open takes such an entry for damaged and
// does not parse it, so that a small forged project cannot take gigabytes. They stand above what the
// largest data the plug-in takes write: a table of all the rows a workbook holds, a million objects
// linked to the example workbook's rows, a hundred thousand linked to a row of a 3,000-character
// description. Lowered by tests.
struct EntryBounds {
    int64_t bytes = int64_t(1) << 30;
    int64_t items = int64_t(24) << 20;
};
EntryBounds& entryBounds();

// Follows an entry as a writer makes it, piece by piece: raises an Exception saying why as soon as the
// entry passes the bound of bytes, so that data too large for a project are refused before they take more
// memory. What is written whole then still passes checkEntryBounds before it goes to Pelorin.
class EntryBudget {
public:
    // What the entry holds, for the message: "the data table".
    EntryBudget(const TStream& stream, const char16_t* what) : stream_(stream), what_(what) {}
    // After each piece written.
    void wrote() const;

private:
    const TStream& stream_;
    const char16_t* what_;
};

// Raises an Exception when the entry passes the bounds.
void checkEntryBounds(std::string_view entry);
// What is raised for an entry past the bound of bytes, as it is read or written.
class EntryTooLarge : public Exception {
public:
    using Exception::Exception;
};

// Opens the entry and reads it whole into the stream; false when the project holds no such entry. One
// whose size, as Pelorin declares it, passes the bound of bytes raises EntryTooLarge before any of it is
// read, so that such an entry never takes the plug-in's memory; one Pelorin gives only part of raises an
// Exception.
bool readEntry(PLXReader& reader, const char16_t* name, TMemoryStream& stream);
