/*
 * Answers Windows-style calls about modules, known folders and text from what Linux offers: the
 * dynamic loader, /proc and environment variables. No table of handles is kept: a handle is just a
 * base address, so a call that needs the module's path walks the loader's list again and compares
 * bases. The running program takes its own branch, since the loader lists it without a usable
 * path. Wide text crosses through toUtf8 and fromUtf8, and the latter leaves every judgement on
 * malformed bytes to decodeUtf8.
 */
#include "platform/win/Windows.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace {

// A module's handle is the address of its first loaded byte, as on Windows.
uintptr_t moduleBase(const dl_phdr_info* info) {
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    if (lowest == UINTPTR_MAX)
        lowest = 0;
    // The segment address is relative to the load address and is rounded down to its 4096-byte
    // page: a lowest p_vaddr of 0x1234 adds 0x1000. The result has to equal the base that dladdr
    // reports, because handles from both sources are compared with each other.
    return info->dlpi_addr + (lowest & ~uintptr_t(0xFFF));
}

struct ModuleLookup {
    uintptr_t base;
    bool first; // look for the program itself, the first module listed
    std::string path;
    uintptr_t found;
};

// Fills path and found from the first module that matches; found stays 0 when none does, and so
// doubles as the answer.
bool lookupModule(ModuleLookup& lookup) {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* l = static_cast<ModuleLookup*>(data);
            uintptr_t base = moduleBase(info);
            if (l->first || base == l->base) {
                l->path = info->dlpi_name ? info->dlpi_name : "";
                l->found = base;
                // A nonzero result ends the walk; going on would let a later module overwrite the
                // match when first is set.
                return 1;
            }
            return 0;
        },
        &lookup);
    return lookup.found != 0;
}

std::string programPath() {
    char buffer[4096];
    // readlink writes no terminating zero, so the text is built from the returned length; a
    // failure (-1) gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

HMODULE programModule() {
    ModuleLookup lookup{0, true, {}, 0};
    lookupModule(lookup);
    return reinterpret_cast<HMODULE>(lookup.found);
}

bool findModulePath(HMODULE module, std::string& path) {
    ModuleLookup lookup{reinterpret_cast<uintptr_t>(module), false, {}, 0};
    if (!lookupModule(lookup))
        return false;
    path = lookup.path;
    return true;
}

} // namespace

HMODULE ModuleOfAddress(const void* address) {
    // dladdr fails for an address outside every loaded module, such as one on the heap, and the
    // answer is then null.
    Dl_info info{};
    if (!dladdr(address, &info))
        return nullptr;
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}

HMODULE GetModuleHandleW(const WCHAR* moduleName) {
    if (!moduleName)
        return programModule();
    // RTLD_NOLOAD finds a module only if it is already loaded, but a successful call still adds a
    // reference, which the dlclose below gives back.
    void* handle = dlopen(win::toUtf8(moduleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    // Any symbol of the module tells its base; the link map's first entry is the module itself.
    link_map* map = nullptr;
    HMODULE result = nullptr;
    // l_ld points to the module's dynamic section, which lies inside its own mapping, so looking
    // up that address yields the module's base.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_ld)
        result = ModuleOfAddress(map->l_ld);
    dlclose(handle);
    return result;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!name)
        return nullptr;
    void* handle = nullptr;
    if (module == programModule()) {
        // The program's own exports, as Windows gives them for the executable's module.
        handle = dlopen(nullptr, RTLD_NOW);
    } else {
        std::string path;
        if (!findModulePath(module, path) || path.empty())
            return nullptr;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, name);
    // This drops only the reference taken above; the symbol's address stays valid for as long as
    // something else keeps the module loaded.
    dlclose(handle);
    // Only the module's own exports count, not a name that the search found in another library.
    if (symbol && ModuleOfAddress(symbol) != module)
        return nullptr;
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* fileName, DWORD size) {
    if (!fileName || size == 0)
        return 0;
    std::string path;
    if (!module || module == programModule())
        path = programPath();
    else if (!findModulePath(module, path))
        return 0;
    std::u16string wide = win::fromUtf8(path);
    // Like Windows: truncate to the buffer and always terminate.
    DWORD n = DWORD(std::min<size_t>(wide.size(), size - 1));
    std::memcpy(fileName, wide.data(), n * sizeof(WCHAR));
    fileName[n] = 0;
    return n;
}

int32_t SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, WCHAR* path) {
    if (!path)
        return E_FAIL;
    std::string result;
    if (folder == CSIDL_LOCAL_APPDATA) {
        // A variable that is set but empty counts as unset, so HOME gets its turn.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            result = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            result = std::string(home) + "/.local/share";
    } else if (folder == CSIDL_APPDATA) {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
            result = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            result = std::string(home) + "/.config";
    } else if (folder == CSIDL_COMMON_APPDATA) {
        result = "/var/lib";
    }
    // Reached for an unknown folder as well as for missing variables; the caller's buffer still
    // ends up as a valid empty string.
    if (result.empty()) {
        path[0] = 0;
        return E_FAIL;
    }
    std::u16string wide = win::fromUtf8(result);
    // No size is passed in, so the caller's buffer must have room for MAX_PATH units: at most 259
    // of text and the zero.
    size_t n = std::min<size_t>(wide.size(), MAX_PATH - 1);
    std::memcpy(path, wide.data(), n * sizeof(WCHAR));
    path[n] = 0;
    return S_OK;
}

namespace win {

// Needs i < text.size(). The length is set to 1 first and raised only on success, so a caller that
// steps by it always moves on and tries the very next byte after a bad one.
char32_t decodeUtf8(std::string_view text, size_t i, size_t& length) {
    auto c = static_cast<unsigned char>(text[i]);
    length = 1;
    if (c < 0x80)
        return c;
    char32_t cp;
    size_t n;
    if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        n = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        n = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        n = 4;
    } else {
        return InvalidUtf8;
    }
    if (i + n > text.size())
        return InvalidUtf8;
    for (size_t k = 1; k < n; ++k) {
        auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80)
            return InvalidUtf8;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by the byte count, this is the smallest value that needs so many bytes. C0 80
    // decodes to 0, below the 0x80 for two bytes, and is refused as overlong.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return InvalidUtf8;
    length = n;
    return cp;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, even with replacements, so this
    // reservation is enough.
    out.reserve(text.size());
    for (size_t i = 0, length = 0; i < text.size(); i += length) {
        char32_t cp = decodeUtf8(text, i, length);
        if (cp == InvalidUtf8) {
            out.push_back(0xFFFD);
        } else if (cp >= 0x10000) {
            // The 20 bits left are split in two halves: U+1F600 leaves 0xF600, which gives 0xD83D
            // and 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of the split in fromUtf8: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The extra ++i skips the second half, which would otherwise be read
            // again as a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// A bad byte comes back as the three bytes of U+FFFD and so differs from the input, while a U+FFFD
// that the text already held returns unchanged and passes.
bool isUtf8(std::string_view text) {
    return toUtf8(fromUtf8(text)) == text;
}

} // namespace win
