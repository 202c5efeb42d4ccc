// The plug-in's named entries in Pelorin's project file, read and written through Pelorin.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>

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
