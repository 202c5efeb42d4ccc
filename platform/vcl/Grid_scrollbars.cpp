// The grid's scroll bars: a bar shows when its cells do not fit; it is drawn inside the grid's border,
// and its arrows, track and thumb send the grid the scroll messages that Windows' bars send.
#include "platform/vcl/Grids.h"

#include <algorithm>

// Stores the three colours for PaintScrollBars. Without a bar on screen none of them shows, so the
// repaint is skipped.
void TCustomGrid::SetScrollBarColors(TColor track, TColor thumb, TColor arrows) {
    trackColor_ = track;
    thumbColor_ = thumb;
    arrowColor_ = arrows;
    if (vertBar_ || horzBar_)
        Invalidate();
}

// Compares the room of all cells, fixed ones included, with InnerRect and not ClientRect: the
// client area already lacks the bars shown now, and the answer must not depend on them.
void TCustomGrid::UpdateScrollBarsShown() {
    TRect inner = InnerRect();
    bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    int64_t allW = cols_.prefix(ColCount(), gridLineWidth_), allH = rows_.prefix(RowCount(), gridLineWidth_);
    int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    bool v = wantV && allH > inner.Height();
    // Each bar takes room from the other axis. With an inner area of 100 by 100, bars of 17 and
    // cells taking 90 by 120, the vertical bar is needed first, and the 83 left for the columns
    // then call for the horizontal one too. The next test does the same the other way round.
    bool h = wantH && allW > inner.Width() - (v ? barW : 0);
    if (h && !v)
        v = wantV && allH > inner.Height() - barH;
    // Stopping here when nothing changed keeps Resize from being called at each update of the
    // scroll range.
    if (v == vertBar_ && h == horzBar_)
        return;
    // Both flags are set before ClampInView, because its layout comes from ClientRect, which reads
    // them.
    vertBar_ = v;
    horzBar_ = h;
    // The client area changed, as Windows tells a window whose scroll bar comes or goes.
    ClampInView();
    Resize();
    Invalidate();
}

// A bar is the strip between the client area and the inner edge. Each strip ends where the client
// area ends, so the two never overlap in the corner. A bar that is not shown gives an empty
// rectangle, which the callers take as "no bar".
TRect TCustomGrid::ScrollBarRect(int bar) const {
    TRect client = ClientRect(), inner = InnerRect();
    if (bar == SB_VERT && vertBar_)
        return TRect(client.right, inner.top, inner.right, client.bottom);
    if (bar == SB_HORZ && horzBar_)
        return TRect(inner.left, client.bottom, client.right, inner.bottom);
    return TRect();
}

// Gives pixel positions along the bar. With a track of 100, 50 scrolled rows and a page of 10, the
// thumb is 100 * 10 / 50 = 20 long; at position 20 of 40 it starts (100 - 20) * 20 / 40 = 40 into
// the track.
void TCustomGrid::ThumbGeometry(int bar, int& trackStart, int& trackLength, int& thumbStart,
                                int& thumbLength) {
    bool vertical = bar == SB_VERT;
    TRect r = ScrollBarRect(bar);
    // The thickness of the bar is also the length of each arrow, which makes the arrows square.
    int arrow = vertical ? r.Width() : r.Height();
    trackStart = (vertical ? r.top : r.left) + arrow;
    trackLength = std::max((vertical ? r.Height() : r.Width()) - 2 * arrow, 0);
    int count = vertical ? RowCount() - fixedRows_ : ColCount() - fixedCols_;
    int page = vertical ? VisibleRowCount() : VisibleColCount();
    int position = vertical ? topLeft_.Y - fixedRows_ : topLeft_.X - fixedCols_;
    // The thumb keeps at least 8 pixels to be grabbed by, but never outgrows the track; with no
    // scrolled cells it fills the track.
    thumbLength = std::min(trackLength, std::max(8, count > 0 ? trackLength * page / count : trackLength));
    // At least 1, since it divides below and is 0 or less when all the cells fit on one page.
    int span = std::max(count - page, 1);
    thumbStart = trackStart + (trackLength - thumbLength) * std::clamp(position, 0, span) / span;
}

void TCustomGrid::PaintControl(HDC dc) {
    TCustomControl::PaintControl(dc);
    PaintScrollBars(dc);
}

void TCustomGrid::PaintScrollBars(HDC dc) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    for (int bar : {SB_VERT, SB_HORZ}) {
        TRect r = ScrollBarRect(bar);
        if (r.IsEmpty())
            continue;
        bool vertical = bar == SB_VERT;
        canvas.Brush()->SetColor(trackColor_);
        canvas.FillRect(r);
        int trackStart, trackLength, thumbStart, thumbLength;
        ThumbGeometry(bar, trackStart, trackLength, thumbStart, thumbLength);
        canvas.Brush()->SetColor(thumbColor_);
        canvas.FillRect(vertical ? TRect(r.left + 2, thumbStart, r.right - 2, thumbStart + thumbLength)
                                 : TRect(thumbStart, r.top + 2, thumbStart + thumbLength, r.bottom - 2));
        // The arrows at both ends, small triangles pointing outwards.
        canvas.Brush()->SetColor(arrowColor_);
        canvas.Pen()->SetColor(arrowColor_);
        int a = vertical ? r.Width() : r.Height();
        for (bool first : {true, false}) {
            int cx = vertical ? (r.left + r.right) / 2 : (first ? r.left + a / 2 : r.right - a / 2);
            int cy = vertical ? (first ? r.top + a / 2 : r.bottom - a / 2) : (r.top + r.bottom) / 2;
            // The sign mirrors the triangle. For the first arrow of a vertical bar it is -1, so
            // the base lies at cy + 2 and the tip at cy - 2, pointing up.
            int d = first ? -1 : 1;
            if (vertical)
                canvas.Polygon(
                    {TPoint(cx - 4, cy - 2 * d), TPoint(cx + 4, cy - 2 * d), TPoint(cx, cy + 2 * d)});
            else
                canvas.Polygon(
                    {TPoint(cx - 2 * d, cy - 4), TPoint(cx - 2 * d, cy + 4), TPoint(cx + 2 * d, cy)});
        }
    }
    // The square where the bars meet belongs to neither rectangle, so it is filled separately.
    if (vertBar_ && horzBar_) {
        TRect v = ScrollBarRect(SB_VERT), h = ScrollBarRect(SB_HORZ);
        canvas.Brush()->SetColor(trackColor_);
        canvas.FillRect(TRect(v.left, h.top, v.right, h.bottom));
    }
    // The device context came from the caller, so the canvas lets go of it before it is destroyed.
    canvas.SetHandle(nullptr);
}

// Returns true for a press on a bar, which tells MouseDown not to look for a cell there. A press
// on the thumb only starts a drag; the other parts scroll at once.
bool TCustomGrid::ScrollBarMouseDown(int x, int y) {
    for (int bar : {SB_VERT, SB_HORZ}) {
        TRect r = ScrollBarRect(bar);
        if (r.IsEmpty() || !PtInRect(&r, POINT{x, y}))
            continue;
        bool vertical = bar == SB_VERT;
        int p = vertical ? y : x;
        int trackStart, trackLength, thumbStart, thumbLength;
        ThumbGeometry(bar, trackStart, trackLength, thumbStart, thumbLength);
        // The arrows are tested before the thumb. With a track from 17 to 117 and a thumb from 40
        // to 60, 10 is a line up, 30 a page up, 50 the thumb, 80 a page down and 117 a line down.
        int code = p < trackStart                  ? SB_LINEUP
                   : p >= trackStart + trackLength ? SB_LINEDOWN
                   : p < thumbStart                ? SB_PAGEUP
                   : p >= thumbStart + thumbLength ? SB_PAGEDOWN
                                                   : -1;
        if (code < 0) {
            thumbBar_ = bar;
            // Remembers where in the thumb the press was, so that the thumb does not jump to the
            // mouse at the first move.
            thumbOffset_ = p - thumbStart;
        } else {
            Perform(vertical ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), 0);
        }
        return true;
    }
    return false;
}

// Turns the mouse position back into a cell position, the inverse of ThumbGeometry: with a track
// of 100, a thumb of 20, 50 cells and a page of 10, a thumb 40 into the track means 40 * 40 / 80 =
// 20. A negative thumbBar_ means no drag; MouseUp sets it so.
bool TCustomGrid::ScrollBarMouseMove(int x, int y) {
    if (thumbBar_ < 0)
        return false;
    bool vertical = thumbBar_ == SB_VERT;
    int trackStart, trackLength, thumbStart, thumbLength;
    ThumbGeometry(thumbBar_, trackStart, trackLength, thumbStart, thumbLength);
    int count = vertical ? RowCount() - fixedRows_ : ColCount() - fixedCols_;
    int page = vertical ? VisibleRowCount() : VisibleColCount();
    // At least 1, because a thumb that fills the track would lead to a division by zero.
    int room = std::max(trackLength - thumbLength, 1);
    int position = ((vertical ? y : x) - thumbOffset_ - trackStart) * std::max(count - page, 0) / room;
    Perform(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, std::max(position, 0)), 0);
    return true;
}
