// The registry file's reader on arbitrary bytes: the file is written where the registry keeps it and a
// key is opened and a value read, which reads it whole; a damaged file is set aside, never trusted.
#include "platform/win/Win_registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path home = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("metrolis-fuzz-registry-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "pelorin");
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        return path;
    }();
    {
        std::ofstream out(home / "pelorin" / "registry", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Zerkovan\\Common", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        BYTE buffer[64];
        DWORD length = sizeof buffer, type = 0;
        LONG result = RegQueryValueExW(key, u"Layout", nullptr, &type, buffer, &length);
        if (result == ERROR_SUCCESS && length > sizeof buffer)
            __builtin_trap();
        RegCloseKey(key);
    }
    return 0;
}
