// The module entry: a module's DllMain runs once when it is loaded and once when it is unloaded, each
// time with the module's own handle, as Windows calls a DLL's.
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

struct Call {
    HINSTANCE module;
    DWORD reason;
};

std::vector<Call>& calls() {
    static std::vector<Call> recorded;
    return recorded;
}

} // namespace

extern "C" WIN_EXPORT void moduleEntryProbe(HINSTANCE module, DWORD reason) {
    calls().push_back({module, reason});
}

TEST(ModuleEntry, AttachesAtLoadAndDetachesAtUnloadWithItsOwnHandle) {
    calls().clear();
    void* handle = dlopen(PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].reason, DWORD(DLL_PROCESS_ATTACH));
    HMODULE module = calls()[0].module;
    EXPECT_EQ(module, ModuleOfAddress(dlsym(handle, "DllMain")));
    EXPECT_NE(module, GetModuleHandleW(nullptr));
    WCHAR path[4096] = {};
    DWORD length = GetModuleFileNameW(module, path, 4096);
    EXPECT_TRUE(std::u16string(path, length).ends_with(u"/module_entry_probe.so"));

    ASSERT_EQ(dlclose(handle), 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].reason, DWORD(DLL_PROCESS_DETACH));
    EXPECT_EQ(calls()[1].module, module);
}
