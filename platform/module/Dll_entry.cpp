// The loader runs a shared object's constructors when it loads it and its destructors when it unloads it:
// there they stand for a DLL's process attach and detach.
#include "platform/module/Dll_entry.h"

namespace {

__attribute__((constructor)) void moduleAttach() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&moduleAttach)), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void moduleDetach() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&moduleDetach)), DLL_PROCESS_DETACH, nullptr);
}

} // namespace
