// The host script's reader and line splitter take whatever a script file holds: lines of any length (a
// small limit here, so that the refusal of a long line is reached), any bytes, unterminated quotes.
#include "platform/pelorin/Script.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    for (;;) {
        pelorin::LineRead read = pelorin::readScriptLine(in, line, 64);
        if (read != pelorin::LineRead::Line)
            break;
        if (line.size() > 64)
            __builtin_trap();
        try {
            pelorin::splitLine(line);
        } catch (const pelorin::ScriptError&) {
        }
    }
    return 0;
}
