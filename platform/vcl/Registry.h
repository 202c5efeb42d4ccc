// The VCL's registry object: one open key under a root at a time, values read and written by name; a
// failed read or write raises ERegistryException.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_registry.h"

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override { CloseKey(); }

    HKEY RootKey = HKEY_CURRENT_USER;
    HKEY CurrentKey() const { return current_; }
    // Opens the key under the root (closing the one open), creating it when asked; false when it cannot.
    [[nodiscard]] bool OpenKey(const UnicodeString& key, bool canCreate);
    void CloseKey();
    bool ValueExists(const UnicodeString& name) const;
    // The size of the value's data; -1 when there is no such value.
    int GetDataSize(const UnicodeString& name) const;
    void WriteBinaryData(const UnicodeString& name, const void* buffer, int size);
    // Reads the value into the buffer and answers its size.
    int ReadBinaryData(const UnicodeString& name, void* buffer, int size) const;
    [[nodiscard]] bool DeleteValue(const UnicodeString& name);

private:
    HKEY current_ = nullptr;
};
