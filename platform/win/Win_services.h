// The smaller window-system services that the grids need: scroll bars with their messages, the
// clipboard, the message beep and the accessibility event notifications, each recorded so that tests and
// scripts can see what a control did with them.
#pragma once

#include "platform/win/Win_system.h"

#include <string>
#include <vector>

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define WS_HSCROLL 0x00100000u
#define WS_VSCROLL 0x00200000u

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// A window's scroll bar: range, page and position, kept per window and bar. A bar shows when its range is
// larger than its page (or when ShowScrollBar forced it); positions are clamped to [min, max - page + 1].
WIN_EXPORT int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
WIN_EXPORT BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
WIN_EXPORT int GetScrollPos(HWND window, int bar);
WIN_EXPORT int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
WIN_EXPORT BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
WIN_EXPORT BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
WIN_EXPORT BOOL ShowScrollBar(HWND window, int bar, BOOL show);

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
// Forgets the scroll bars, the clipboard, the beeps and the events (with the window system's reset).
void resetServices();
} // namespace detail

} // namespace win
