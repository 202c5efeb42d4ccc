// The registry of Windows in place: keys under a root, each holding named values of a type (REG_SZ,
// REG_DWORD, REG_BINARY), kept in one file under the user's configuration folder (XDG_CONFIG_HOME, else
// ~/.config) as "pelorin/registry". Every call reads the file and every change writes it whole, through the
// atomic whole-file write, so a failed write never loses what was stored. A damaged file is kept
// aside as "registry.bad" and the registry starts empty, as the settings file does.
#pragma once

#include "platform/win/Windows.h"

#include <string>

struct HKEY__;
using HKEY = HKEY__*;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_WRITE_FAULT 29L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L

[[nodiscard]] WIN_EXPORT LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD reserved, WCHAR* keyClass,
                                              DWORD options, DWORD access, void* security, HKEY* result,
                                              DWORD* disposition);
[[nodiscard]] WIN_EXPORT LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD options, DWORD access,
                                            HKEY* result);
WIN_EXPORT LONG RegCloseKey(HKEY key);
[[nodiscard]] WIN_EXPORT LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD reserved, DWORD type,
                                             const BYTE* data, DWORD size);
// With data null only the type and size are answered; a buffer too small answers ERROR_MORE_DATA and the
// size needed.
WIN_EXPORT LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data,
                                 DWORD* size);
[[nodiscard]] WIN_EXPORT LONG RegDeleteValueW(HKEY key, const WCHAR* name);

namespace win {

// The registry file's path (empty when neither XDG_CONFIG_HOME nor HOME is set).
WIN_EXPORT std::string registryPath();

} // namespace win
