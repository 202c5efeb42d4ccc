// The entry of a module, as Windows calls a DLL's: a module that links pl_module_entry defines DllMain,
// and it is called with DLL_PROCESS_ATTACH when the module is loaded and DLL_PROCESS_DETACH when it is
// unloaded, with the module's own handle.
#pragma once

#include "platform/win/Windows.h"

extern "C" WIN_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved);
