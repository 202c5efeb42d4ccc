// The VCL's geometry records: TPoint, TSize and TRect (half-open, as Windows' RECT), convertible to and
// from the Windows records.
#pragma once

#include "platform/win/Windows.h"

#include <algorithm>

// Adds no field and no virtual method to the Windows record, so the layout stays the same and a
// pointer to one serves where a POINT pointer is wanted. TSize and TRect keep to this too.
struct TPoint : POINT {
    TPoint() : POINT{0, 0} {}
    TPoint(int x, int y) : POINT{x, y} {}
    TPoint(const POINT& p) : POINT(p) {}
    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

struct TSize : SIZE {
    TSize() : SIZE{0, 0} {}
    TSize(int cx, int cy) : SIZE{cx, cy} {}
    TSize(const SIZE& s) : SIZE(s) {}
    bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
};

// Edges are stored as given and never swapped: with left 20 and right 10, Width() is -10 and
// IsEmpty() is true.
struct TRect : RECT {
    TRect() : RECT{0, 0, 0, 0} {}
    TRect(int left, int top, int right, int bottom) : RECT{left, top, right, bottom} {}
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
    TRect(const RECT& r) : RECT(r) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    TPoint TopLeft() const { return TPoint(left, top); }
    TPoint BottomRight() const { return TPoint(right, bottom); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Half-open: the right and bottom edges are outside.
    bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void Offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Moves each edge outwards, so the width grows by twice dx: 10 to 20 inflated by 2 becomes 8
    // to 22. Negative amounts shrink.
    void Inflate(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    bool operator==(const TRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline TPoint Point(int x, int y) {
    return TPoint(x, y);
}
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect(left, top, right, bottom);
}
// Takes a size where Rect takes the far corner: Bounds(10, 20, 30, 40) ends at right 40 and bottom
// 60.
inline TRect Bounds(int left, int top, int width, int height) {
    return TRect(left, top, left + width, top + height);
}
