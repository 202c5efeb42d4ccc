// The stand-in host as the benchmarks use it: empty, answering without its test log (as Pelorin does),
// bound by the plug-in's wrappers, with one plug-in registered.
#pragma once

#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"

namespace bench {

// Answers the registered plug-in's id.
inline int32_t startHost() {
    pelorin::host().reset();
    pelorin::host().recording = false;
    host_api::unbind();
    bindHostApi();
    return pelorin::host().registerPlugin("metrolis");
}

} // namespace bench
