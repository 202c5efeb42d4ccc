// The host script's line splitter takes whatever a script file holds.
#include "platform/pelorin/Script.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        pelorin::splitLine(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const pelorin::ScriptError&) {
    }
    return 0;
}
