// The stand-in host linked into the test program, emptied, with the plug-in's function table bound to it
// anew and one plug-in registered: where every test of the plug-in's side starts.
#pragma once

#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"

#include <cstdint>

namespace testing_support {

// Answers the registered plug-in's id.
inline int32_t freshHost(const char* pluginName) {
    pelorin::host().reset();
    host_api::unbind(); // a table bound by an earlier test would stay: binding twice changes nothing
    bindHostApi();
    return pelorin::host().registerPlugin(pluginName);
}

} // namespace testing_support
