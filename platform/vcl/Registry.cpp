/*
 * Holds at most one open registry key and runs the value calls against it. OpenKey has to succeed
 * first: without a key, queries answer -1 or false, while the binary read and write throw
 * ERegistryException.
 */
#include "platform/vcl/Registry.h"

#include <algorithm>

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate) {
    // The old key is closed before the attempt, so a failed open leaves no key current rather than
    // the previous one.
    CloseKey();
    HKEY result = nullptr;
    LONG error = canCreate ? RegCreateKeyExW(RootKey, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &result, nullptr)
                           : RegOpenKeyExW(RootKey, key.c_str(), 0, KEY_ALL_ACCESS, &result);
    if (error != ERROR_SUCCESS)
        return false;
    current_ = result;
    return true;
}

void TRegistry::CloseKey() {
    if (current_)
        RegCloseKey(current_);
    // Cleared so that a repeated close does not release the handle twice.
    current_ = nullptr;
}

bool TRegistry::ValueExists(const UnicodeString& name) const {
    // An empty value has size 0 and so still exists.
    return GetDataSize(name) >= 0;
}

int TRegistry::GetDataSize(const UnicodeString& name) const {
    DWORD size = 0;
    if (!current_ ||
        RegQueryValueExW(current_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return int(size);
}

void TRegistry::WriteBinaryData(const UnicodeString& name, const void* buffer, int size) {
    if (!current_ || size < 0 ||
        RegSetValueExW(current_, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(buffer),
                       DWORD(size)) != ERROR_SUCCESS)
        throw ERegistryException(u"Failed to set data for '" + name + u"'");
}

int TRegistry::ReadBinaryData(const UnicodeString& name, void* buffer, int size) const {
    DWORD type = REG_NONE;
    // Goes in as the buffer's capacity and comes back as the data's size: a 4-byte value read with
    // size 16 returns 4, while one too large for the buffer fails the query and throws.
    DWORD room = DWORD(std::max(size, 0));
    if (!current_ ||
        RegQueryValueExW(current_, name.c_str(), nullptr, &type, static_cast<BYTE*>(buffer), &room) !=
            ERROR_SUCCESS ||
        type != REG_BINARY)
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return int(room);
}

bool TRegistry::DeleteValue(const UnicodeString& name) {
    return current_ && RegDeleteValueW(current_, name.c_str()) == ERROR_SUCCESS;
}
