// Files with their Windows names and meanings: opening with an access, a sharing mode and a disposition,
// reading, writing, attributes and finding directory entries by a wildcard pattern. Sharing modes are
// kept with advisory locks, so they hold between the users of these functions.
#pragma once

#include "platform/win/Windows.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    int64_t QuadPart;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};

// INVALID_HANDLE_VALUE when the file cannot be opened or another opener's sharing mode refuses; a
// truncation waits until the sharing mode allows it, so a refused opener never cuts another's file.
WIN_EXPORT HANDLE CreateFileW(const WCHAR* name, DWORD access, DWORD shareMode, void* security,
                              DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
WIN_EXPORT BOOL CloseHandle(HANDLE handle);
// Reads until the count or the end of the file; at the end *read is 0 and the answer TRUE.
WIN_EXPORT BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
WIN_EXPORT BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
WIN_EXPORT BOOL FlushFileBuffers(HANDLE file);
WIN_EXPORT BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// INVALID_FILE_ATTRIBUTES when nothing is at the path. A name that starts with a dot is hidden.
WIN_EXPORT DWORD GetFileAttributesW(const WCHAR* name);

// The first entry of the folder that matches the last component of the pattern ("*" and "?", without
// regard to case), with "." and ".." as Windows lists them; a pattern without wildcards finds exactly its
// path. INVALID_HANDLE_VALUE when none matches.
WIN_EXPORT HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found);
WIN_EXPORT BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
WIN_EXPORT BOOL FindClose(HANDLE search);
// Whether the file name matches the wildcard spec ("*" and "?"), without regard to case.
WIN_EXPORT BOOL PathMatchSpecW(const WCHAR* file, const WCHAR* spec);

namespace win {
// Whether the process's standard error is a terminal that a person watches, not a file or a pipe.
WIN_EXPORT bool standardErrorIsTerminal();
} // namespace win
