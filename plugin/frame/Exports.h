// The plug-in's face to Pelorin: the one plug-in object, the library entry and the callback trampolines.
#pragma once

#include "plugin/frame/Guard.h"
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

} // namespace cpp
