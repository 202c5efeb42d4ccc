// The library entry of metrolis.so: the loader's constructor and destructor stand for the DLL entry's
// process attach and detach.
#include "plugin/Exports.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    return cpp::dllEntry(module, reason);
}

namespace {

__attribute__((constructor)) void libraryAttach() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&libraryAttach)), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void libraryDetach() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&libraryDetach)), DLL_PROCESS_DETACH, nullptr);
}

} // namespace
