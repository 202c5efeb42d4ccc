// The plug-in's face to Pelorin: the one plug-in object, the library entry and the callback trampolines.
#pragma once

#include "plugin/frame/Plugin_base.h"

namespace cpp {

// The one plug-in object; set at library attach, destroyed at detach.
extern PluginBase* pluginSingleton;

// The library entry: attach binds Pelorin's functions and creates the plug-in object; detach destroys it.
BOOL dllEntry(HINSTANCE module, DWORD reason);

// Creates the plug-in class's object (defined with the plug-in class).
PluginBase* createPlugin(HMODULE module);

// The button trampoline handed to create_button.
void buttonTrampoline();

// Runs an event operation so that no exception reaches Pelorin: a failure is reported to the log.
template <typename F> void guarded(const char* what, F&& f) noexcept;

void reportFailure(const char* what, const char* message) noexcept;

template <typename F> void guarded(const char* what, F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        reportFailure(what, e.what());
    } catch (...) {
        reportFailure(what, "unknown exception");
    }
}

} // namespace cpp
