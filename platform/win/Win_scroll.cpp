/*
 * Keeps the range, page and position of a window's two bars in the window's own record. Each call
 * first looks up the window and the bar and gives up quietly when either is unknown. SetScrollInfo
 * does the limiting, so the reading functions hand out the stored values as they are.
 */
#include "platform/win/Win_scroll.h"

#include "platform/win/Win_state.h"

#include <algorithm>

namespace {

win::detail::ScrollBarState* barOf(HWND window, int bar) {
    win::detail::Window* w = win::detail::find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &w->scrollBars[size_t(bar)];
}

} // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL) {
    win::detail::ScrollBarState* b = barOf(window, bar);
    if (!b || !info)
        return 0;
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        b->max = std::max(info->nMin, info->nMax);
    }
    // Comes after the range, because the page is measured against the new one: a range of 0 to 9
    // allows a page of at most 10.
    if (info->fMask & SIF_PAGE)
        b->page = int(std::min<UINT>(info->nPage, UINT(b->max - b->min + 1)));
    if (info->fMask & SIF_POS)
        b->pos = info->nPos;
    // Runs whatever the mask names, so a narrower range also pulls the position in. With a range
    // of 0 to 100 and a page of 10 the last position is 91.
    b->pos = std::clamp(b->pos, b->min, std::max(b->min, b->max - std::max(b->page - 1, 0)));
    // Decided afresh on each call, which replaces what ShowScrollBar set before.
    b->shown = (info->fMask & SIF_DISABLENOSCROLL) || b->max - b->min + 1 > b->page;
    return b->pos;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    win::detail::ScrollBarState* b = barOf(window, bar);
    if (!b || !info)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = UINT(b->page);
    if (info->fMask & SIF_POS)
        info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = b->pos;
    return TRUE;
}

int GetScrollPos(HWND window, int bar) {
    win::detail::ScrollBarState* b = barOf(window, bar);
    return b ? b->pos : 0;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    bool any = false;
    for (int which : {SB_HORZ, SB_VERT})
        if (bar == which || bar == SB_BOTH)
            if (win::detail::ScrollBarState* b = barOf(window, which)) {
                b->shown = show != FALSE;
                any = true;
            }
    return any ? TRUE : FALSE;
}

namespace win {

bool scrollBarShown(HWND window, int bar) {
    detail::ScrollBarState* b = barOf(window, bar);
    return b && b->shown;
}

} // namespace win
