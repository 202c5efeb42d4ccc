// A module that links the module entry and tells the test program of each call of its DllMain.
#include "platform/module/Dll_entry.h"

// Defined by the test program, which exports it.
extern "C" void moduleEntryProbe(HINSTANCE module, DWORD reason);

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    moduleEntryProbe(module, reason);
    return TRUE;
}
