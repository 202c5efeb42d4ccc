// The Windows types and services that the system calls, with their Windows names and meanings, on Linux:
// module handles and exported functions, module file names and known folders. Window handles, messages
// and the input source live in Win_system.h, pages for large tables in Win_pages.h, the processors a
// process may use in Win_processors.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#define WINAPI
#define WIN_EXPORT __attribute__((visibility("default")))

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WCHAR = char16_t;
using COLORREF = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HANDLE = void*;
using FARPROC = void (*)();
using SHORT = int16_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE; // the base address of a loaded module, as on Windows
struct HWND__;
using HWND = HWND__*;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
namespace win {
// Red and blue exchanged: a COLORREF (0x00BBGGRR) to the 0xAARRGGBB order of pixels and GDI+ colours, and
// back. The top byte stays where it is.
constexpr uint32_t swapRedBlue(uint32_t colour) {
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}
} // namespace win

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

// Asks for the cache line of an address ahead of its use.
#define PF_TEMPORAL_LEVEL_1 1
#define PreFetchCacheLine(level, address) __builtin_prefetch((address), 0, 3)
// Asks for the cache line of an address that is about to be written, to be held for writing.
#define _m_prefetchw(address) __builtin_prefetch((address), 1, 3)
// Tells the core that the thread waits in a loop.
#if defined(__x86_64__) || defined(__i386__)
#define YieldProcessor() __builtin_ia32_pause()
#else
#define YieldProcessor() ((void)0)
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define CSIDL_APPDATA 0x001a
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_LOCAL_APPDATA 0x001c
#define S_OK 0
#define E_FAIL ((int32_t)0x80004005)

// Message-box flags and answers as the host's message_box takes and gives them.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONERROR 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONMASK 0x000000F0u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// The length of a text ended by a zero, found eight units at a time: Pelorin gives its texts without
// their lengths, and most of them (names, descriptions) are tens of units long.
WIN_EXPORT int lstrlenW(const WCHAR* text);

WIN_EXPORT HMODULE GetModuleHandleW(const WCHAR* moduleName);
// The module that holds the given address (code or data of a loaded library or the program).
WIN_EXPORT HMODULE ModuleOfAddress(const void* address);
WIN_EXPORT FARPROC GetProcAddress(HMODULE module, const char* name);
WIN_EXPORT DWORD GetModuleFileNameW(HMODULE module, WCHAR* fileName, DWORD size);
// Known folders: the XDG data folder stands for the local application data, the XDG config folder for
// the roaming one, /var/lib for the common one.
WIN_EXPORT int32_t SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, WCHAR* path);

#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31
// Opens a file or address with its default program: "open" (or no verb) starts xdg-open with the path as
// its one argument, never through a shell. Answers more than 32 when the request was accepted.
WIN_EXPORT HINSTANCE ShellExecuteW(HWND owner, const WCHAR* verb, const WCHAR* file, const WCHAR* parameters,
                                   const WCHAR* directory, int show);

#define NameSamCompatible 2
#define NameDisplay 3
// The user's name: NameDisplay is the full name of the account (empty: the call fails), NameSamCompatible
// the login name. `size` gives the buffer's size and receives the length (or the size needed).
WIN_EXPORT BOOL GetUserNameExW(int format, WCHAR* buffer, uint32_t* size);

namespace win {

struct ShellRequest {
    std::u16string verb;
    std::u16string file;
    std::u16string parameters;
    int show = 0; // the show command the window of the opened program gets
};
// Every well-formed open request (the file exists or is an address), in order, for tests and scripts.
WIN_EXPORT const std::vector<ShellRequest>& shellRequests();
WIN_EXPORT void clearShellRequests();
// Whether accepted requests start the program (on by default; tests turn it off).
WIN_EXPORT void setShellLaunching(bool launch);

// UTF-8 and UTF-16 for file names and texts crossing to the Linux side; invalid input becomes U+FFFD.
WIN_EXPORT std::u16string fromUtf8(std::string_view text);
WIN_EXPORT std::string toUtf8(std::u16string_view text);
// What decodeUtf8 answers for a byte that starts no well-formed UTF-8 character.
constexpr char32_t InvalidUtf8 = 0xFFFFFFFF;
// The character that starts at text[i] and its length in bytes; InvalidUtf8 (length 1) for a byte that
// starts no well-formed character (overlong, a surrogate, past U+10FFFF, cut short).
WIN_EXPORT char32_t decodeUtf8(std::string_view text, size_t i, size_t& length);
// Whether the bytes are valid UTF-8: whether they survive the way through UTF-16 and back. A file name that
// does not would be named by another one once converted.
WIN_EXPORT bool isUtf8(std::string_view text);

} // namespace win
