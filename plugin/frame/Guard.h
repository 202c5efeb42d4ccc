// The one failure path at the edge where Pelorin or a window calls into the plug-in: an operation runs so
// that no exception leaves it; a failure of the program goes to the log, and one that ends a command a
// user gave is also shown to that user.
#pragma once

#include <cstdint>
#include <exception>

namespace cpp {

// Where a failure caught at the edge is shown besides the log: an error box of the plug-in under the
// caption. Without a caption the failure goes to the log only.
struct FailureShown {
    int32_t pluginId = 0;
    const char16_t* caption = nullptr;
};

// Writes "metrolis: WHAT failed: MESSAGE" to the log, and shows the message where asked.
void reportFailure(const char* what, const char* message, FailureShown shown = {}) noexcept;

// Runs the operation; answers false when it failed, after reporting the failure.
template <typename F> bool guarded(const char* what, F&& operation, FailureShown shown = {}) noexcept {
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        reportFailure(what, e.what(), shown);
    } catch (...) {
        reportFailure(what, "unknown exception", shown);
    }
    return false;
}

} // namespace cpp
