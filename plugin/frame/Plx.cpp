#include "plugin/frame/Plx.h"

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
