// A window's standard scroll bars (USER): range, page and position per bar, kept with the window. The
// stand-in draws no bars; what a control sets is what tests and scripts read back.
#pragma once

#include "platform/win/Win_system.h"

#define SB_HORZ 0
#define SB_VERT 1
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

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// Sets the parts named by fMask; the page is limited to the range and the position to what the page
// leaves, as Windows does. A bar shows while its range exceeds its page (always with
// SIF_DISABLENOSCROLL). Answers the new position.
WIN_EXPORT int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
WIN_EXPORT BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
WIN_EXPORT int GetScrollPos(HWND window, int bar);
WIN_EXPORT BOOL ShowScrollBar(HWND window, int bar, BOOL show);

namespace win {

// Whether the window's bar (SB_HORZ or SB_VERT) shows.
WIN_EXPORT bool scrollBarShown(HWND window, int bar);

} // namespace win
