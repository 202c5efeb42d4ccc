// The messages and styles of the window system's standard controls that the widget layer answers
// itself (the list box's item messages, the reflected colour request of static texts and check boxes)
// and the non-client and position messages of pop-up windows.
#pragma once

#include "platform/win/Win_scroll.h"
#include "platform/win/Win_system.h"

#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCALCSIZE 0x0083
#define WM_CTLCOLORSTATIC 0x0138

// Where a scroll request moves a first shown item of `count`: a line, a page, or to either end. Other
// requests leave it (the caller keeps it in range).
inline int scroll_target(int request, int at, int page, int count) {
    switch (request) {
    case SB_LINEUP:
        return at - 1;
    case SB_LINEDOWN:
        return at + 1;
    case SB_PAGEUP:
        return at - page;
    case SB_PAGEDOWN:
        return at + page;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return count;
    default:
        return at;
    }
}

// Button styles of the check boxes, and the question of a check box's state.
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_TYPEMASK 0x000Fu
#define BM_GETCHECK 0x00F0
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
// Shows (lParam non-zero) or hides the elevation shield on a push button.
#define BCM_SETSHIELD 0x160C

// The style of a menu item window that is a separator line (the stand-in's menus make one window an item).
#define MFT_SEPARATOR 0x0800u

// Tab control messages: the number of tabs, the current one (-1 when none), and a tab's text (TCIF_TEXT:
// copied into pszText, at most cchTextMax characters with the ending zero). A screen reader asks them.
#define TCM_GETITEMCOUNT 0x1304
#define TCM_GETCURSEL 0x130B
#define TCM_GETITEMW 0x133C
#define TCIF_TEXT 0x0001u
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    char16_t* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// List box styles.
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_NODATA 0x2000u

// List box messages; LB_ERR answers a request the list cannot meet.
#define LB_ERR (-1)
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMHEIGHT 0x01A1
#define LB_SETCOUNT 0x01A7
