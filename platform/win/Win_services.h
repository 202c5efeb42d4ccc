// The smaller window-system services that the grids need besides the scroll bars (Win_scroll.h): the
// clipboard, the message beep and the accessibility event notifications, each recorded so that tests and
// scripts can see what a control did with them.
#pragma once

#include "platform/win/Win_scroll.h"
#include "platform/win/Win_system.h"

#include <string>
#include <vector>

#define CF_TEXT 1
#define CF_UNICODETEXT 13
using HGLOBAL = void*;
#define GMEM_MOVEABLE 0x0002u
// Global memory as the clipboard takes it: a block that the clipboard owns once it is set.
WIN_EXPORT HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
WIN_EXPORT void* GlobalLock(HGLOBAL memory);
WIN_EXPORT BOOL GlobalUnlock(HGLOBAL memory);
WIN_EXPORT HGLOBAL GlobalFree(HGLOBAL memory);
WIN_EXPORT size_t GlobalSize(HGLOBAL memory);
// The clipboard of the session: one text in CF_UNICODETEXT. Open and close bracket every access; a second
// open before the close fails, as when another program holds it.
WIN_EXPORT BOOL OpenClipboard(HWND owner);
WIN_EXPORT BOOL CloseClipboard();
WIN_EXPORT BOOL EmptyClipboard();
WIN_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
WIN_EXPORT HANDLE GetClipboardData(UINT format);
WIN_EXPORT BOOL IsClipboardFormatAvailable(UINT format);

// The shell's logical order of names: runs of digits compare by their value, letters without regard to
// case; negative, zero or positive.
WIN_EXPORT int StrCmpLogicalW(const WCHAR* a, const WCHAR* b);

#define MB_OK_BEEP 0xFFFFFFFFu
// No sound here: each beep is counted.
WIN_EXPORT BOOL MessageBeep(UINT type);

// Accessibility events a control announces (NotifyWinEvent), recorded in order.
#define EVENT_OBJECT_FOCUS 0x8005u
#define EVENT_OBJECT_SELECTION 0x8006u
#define EVENT_OBJECT_VALUECHANGE 0x800Eu
#define OBJID_WINDOW 0
#define OBJID_CLIENT (-4)
#define CHILDID_SELF 0
WIN_EXPORT void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child);

namespace win {

struct WinEvent {
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};
WIN_EXPORT const std::vector<WinEvent>& winEvents();
WIN_EXPORT void clearWinEvents();
WIN_EXPORT int beepCount();
// The clipboard's text, "" when it holds none; setting it is what a copy by another program does.
WIN_EXPORT std::u16string clipboardText();
WIN_EXPORT void setClipboardText(std::u16string_view text);

namespace detail {
// Forgets the clipboard, the beeps and the events (with the window system's reset).
void resetServices();
} // namespace detail

} // namespace win
