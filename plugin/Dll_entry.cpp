// The library entry of metrolis.so: attach binds Pelorin's functions and makes the plug-in object, detach
// destroys it.
#include "platform/module/Dll_entry.h"
#include "plugin/frame/Exports.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    return cpp::dllEntry(module, reason);
}
