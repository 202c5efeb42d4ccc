// The VCL's streams as the system uses them: a byte stream with a position, kept in memory.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t size) = 0;
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return int64_t(data_.size()); }
    // Bytes it grows by are undefined, as the VCL leaves them: a caller fills them (a project's entry of
    // hundreds of megabytes is copied in at once, and zeroing it first cost a tenth of a project's open).
    void SetSize(int64_t size) override;
    void Clear();
    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }
    // Reads a whole file; raises EFOpenError (an Exception) when it cannot be read.
    void LoadFromFile(const UnicodeString& fileName);
    // Writes a temporary file beside the target, then renames it over the target, so a failed write
    // never destroys the previous file; raises an Exception on failure.
    void SaveToFile(const UnicodeString& fileName) const;

private:
    // Bytes made by a resize are left as the memory holds them.
    template <typename T> struct Uninitialized : std::allocator<T> {
        template <typename U> struct rebind { using other = Uninitialized<U>; };
        template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
        template <typename U, typename... Args> void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<uint8_t, Uninitialized<uint8_t>> data_;
    int64_t position_ = 0;
};
