// The library's table of open files: integer descriptors with the C library's open flags, over the
// system's file handles. The XML reader and the settings persistence go through it.
#pragma once

#include "platform/win/Windows.h"

#include <cstdint>
#include <string_view>

// Open flags (C library values).
enum : int {
    ZKFL_READ = 0,
    ZKFL_WRITE = 1,
    ZKFL_READ_WRITE = 2,
    ZKFL_READ_DATA = 3,
    ZKFL_CREATE = 0x0100,
    ZKFL_TRUNCATE = 0x0200,
    ZKFL_EXCLUSIVE = 0x0400,
    ZKFL_TEXT = 0x4000,
    ZKFL_TEMPORARY = 0x10000000,
};
// Share flags: what other openers may not do while the file is open.
enum : int { ZKSH_DENY_ALL = 0x10, ZKSH_DENY_WRITE = 0x20, ZKSH_DENY_READ = 0x30, ZKSH_DENY_NONE = 0x40 };

struct ZKFL_DSC {
    char16_t* name; // heap copy of the path; null marks a free record
    HANDLE handle;  // null after closing
};

// A descriptor, or -1 when the system refuses (the table is then unchanged).
int file_open(std::u16string_view path, int flags, int share);
// As file_open with no sharing.
int file_create(std::u16string_view path, int flags);
bool file_close(int fd);
int64_t file_size(int fd);
// Bytes read or written, -1 on failure; 0 for a descriptor that is not open.
int64_t file_read(int fd, void* buffer, int64_t count);
int64_t file_write(int fd, const void* buffer, int64_t count);
bool file_flush(int fd);
// The path a descriptor was opened with; empty when it is not open.
std::u16string_view file_name(int fd);
