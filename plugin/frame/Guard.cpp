#include "plugin/frame/Guard.h"

#include "plugin/frame/Host_api.h"

#include <cstdio>

namespace cpp {

void reportFailure(const char* what, const char* message, FailureShown shown) noexcept {
    std::fprintf(stderr, "metrolis: %s failed: %s\n", what, message);
    if (!shown.caption)
        return;
    try {
        std::u16string text = win::fromUtf8(message);
        message_box(shown.pluginId, shown.caption, text.c_str(), MB_ICONERROR);
    } catch (...) {
        // Out of memory for the text: the log line above already holds the failure.
    }
}

} // namespace cpp
