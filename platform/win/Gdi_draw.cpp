// Drawing with the GDI: lines, figures, fills, pixels and bit-block transfers, pixel by pixel on the
// surfaces, through the clipping and the mix modes.
#include "platform/win/Gdi.h"

#include "platform/win/Gdi_state.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace win::gdi {
namespace {

// The codes 1 to 16 less one are a four-bit truth table, one bit for each pairing of pen and
// destination bits. R2_XORPEN is 7, so f is 6 and joins ~pen & dst with pen & ~dst; R2_COPYPEN is
// 13, so f is 12 and yields the pen alone.
uint32_t mix(int rop2, uint32_t pen, uint32_t dst) {
    unsigned f = unsigned(rop2 - 1) & 15;
    uint32_t result = 0;
    if (f & 1)
        result |= ~pen & ~dst;
    if (f & 2)
        result |= ~pen & dst;
    if (f & 4)
        result |= pen & ~dst;
    if (f & 8)
        result |= pen & dst;
    // Inverting modes would also flip the alpha byte, so it is dropped and set opaque again.
    return (result & 0x00FFFFFF) | 0xFF000000u;
}

// One pixel in surface coordinates, through the clipping and the mix mode.
void plot(Target& t, int x, int y, uint32_t pixel, int rop2) {
    // The test comes before the pixel is addressed, so a point outside the clipping is neither
    // read nor written.
    if (!t.visible(x, y))
        return;
    uint32_t* p = t.at(x, y);
    *p = rop2 == R2_COPYPEN ? pixel : mix(rop2, pixel, *p);
}

// The brush's pixel at a surface point, or nothing (a hatch gap in transparent mode, a null brush).
std::optional<uint32_t> brushPixel(const Brush& brush, const Dc& dc, int x, int y) {
    switch (brush.style) {
    case BS_SOLID:
        return toPixel(brush.color);
    // Adding 8 and taking the remainder again keeps the cell position within 0 to 7 left of or
    // above the origin too: an offset of -3 gives -3, then 5, then 5.
    case BS_HATCHED: {
        // Hatches are aligned with the device origin, as the brush origin is by default.
        int hx = ((x - dc.origin.x) % 8 + 8) % 8, hy = ((y - dc.origin.y) % 8 + 8) % 8;
        bool on = false;
        switch (brush.hatch) {
        case HS_HORIZONTAL:
            on = hy == 3;
            break;
        case HS_VERTICAL:
            on = hx == 4;
            break;
        case HS_FDIAGONAL:
            on = hx == hy;
            break;
        case HS_BDIAGONAL:
            // With y growing downwards, row 0 lights column 7 and row 7 lights column 0, so this
            // diagonal rises to the right.
            on = hx == 7 - hy;
            break;
        case HS_CROSS:
            on = hy == 3 || hx == 4;
            break;
        case HS_DIAGCROSS:
            on = hx == hy || hx == 7 - hy;
            break;
        }
        if (on)
            return toPixel(brush.color);
        if (dc.state.bkMode == OPAQUE)
            return toPixel(dc.state.bkColor);
        return std::nullopt;
    }
    case BS_PATTERN: {
        // An empty pattern has no pixel to give and must leave before the remainders by its width
        // and height are taken.
        if (brush.pattern.empty())
            return std::nullopt;
        int px = ((x - dc.origin.x) % brush.patternWidth + brush.patternWidth) % brush.patternWidth;
        int py = ((y - dc.origin.y) % brush.patternHeight + brush.patternHeight) % brush.patternHeight;
        uint32_t pixel = brush.pattern[size_t(py) * size_t(brush.patternWidth) + size_t(px)] | 0xFF000000u;
        // The line above forced the alpha byte on, so white is recognised whatever alpha was
        // stored. White takes the background colour, everything else the text colour.
        if (brush.monochrome)
            return toPixel(pixel == 0xFFFFFFFFu ? dc.state.bkColor : dc.state.textColor);
        return pixel;
    }
    default:
        return std::nullopt;
    }
}

// Fills a logical rectangle (half-open) with the brush.
void fillBrush(Dc& dc, Target& t, RECT logical, const Brush& brush, int rop2) {
    if (brush.style == BS_NULL)
        return;
    RECT r{t.sx(logical.left), t.sy(logical.top), t.sx(logical.right), t.sy(logical.bottom)};
    // A plain colour in copy mode depends neither on the point nor on what lies below, so the
    // rectangle can be filled whole instead of asking the brush for each pixel.
    if (brush.style == BS_SOLID && rop2 == R2_COPYPEN) {
        fillSolid(t, r, toPixel(brush.color));
        return;
    }
    // The mixing modes read what they overwrite, so this relies on the clipping rectangles not
    // overlapping: a pixel in two of them would be combined twice, and R2_XORPEN would then
    // restore it.
    for (const RECT& c : t.clip()) {
        RECT i = intersect(r, c);
        for (int y = i.top; y < i.bottom; ++y)
            for (int x = i.left; x < i.right; ++x)
                if (auto p = brushPixel(brush, dc, x, y))
                    *t.at(x, y) = rop2 == R2_COPYPEN ? *p : mix(rop2, *p, *t.at(x, y));
    }
}

// The stock DC_PEN only stands for a colour held in the context, so a temporary pen is built with
// that colour at each call. The result may be null when no pen is selected; callers test for it.
std::shared_ptr<Pen> currentPen(Dc& dc) {
    if (dc.state.pen && GetStockObject(DC_PEN) == dc.state.pen.get()) {
        auto pen = std::make_shared<Pen>();
        pen->color = dc.state.dcPenColor;
        return pen;
    }
    return dc.state.pen;
}

// Works as currentPen does, for DC_BRUSH and the context's brush colour; here too the result may
// be null.
std::shared_ptr<Brush> currentBrush(Dc& dc) {
    if (dc.state.brush && GetStockObject(DC_BRUSH) == dc.state.brush.get()) {
        auto brush = std::make_shared<Brush>();
        brush->color = dc.state.dcBrushColor;
        return brush;
    }
    return dc.state.brush;
}

// Draws pen lines pixel by pixel, keeping the dash pattern's phase across the segments of one call.
class LineDrawer {
public:
    LineDrawer(Dc& dc, Target& t) : dc_(dc), t_(t), pen_(currentPen(dc)) {
        // Leaving here keeps the pattern empty; drawing() then answers false and line() does
        // nothing.
        if (!pen_ || pen_->style == PS_NULL)
            return;
        int w = std::max(pen_->width, 1);
        // The lists alternate drawn and skipped lengths, beginning with a drawn one. Geometric
        // pens scale them with the width: a dash of width 2 draws 6 and skips 2, while a cosmetic
        // one draws 18 and skips 6.
        switch (pen_->style) {
        case PS_DASH:
            dashes_ = pen_->geometric ? std::vector<int>{3 * w, w} : std::vector<int>{18, 6};
            break;
        case PS_DOT:
            dashes_ = pen_->geometric ? std::vector<int>{w, w} : std::vector<int>{3, 3};
            break;
        case PS_DASHDOT:
            dashes_ = pen_->geometric ? std::vector<int>{3 * w, w, w, w} : std::vector<int>{9, 6, 3, 6};
            break;
        case PS_DASHDOTDOT:
            dashes_ =
                pen_->geometric ? std::vector<int>{3 * w, w, w, w, w, w} : std::vector<int>{9, 3, 3, 3, 3, 3};
            break;
        case PS_ALTERNATE:
            dashes_ = {1, 1};
            break;
        // Other styles keep an empty list and a period of 0, which dot() takes as an unbroken
        // line.
        default:
            break;
        }
        for (int d : dashes_)
            period_ += d;
    }

    bool drawing() const { return pen_ && pen_->style != PS_NULL; }

    // A line from the first point up to, not including, the second (logical coordinates).
    void line(int x0, int y0, int x1, int y1, bool includeEnd = false) {
        if (!drawing())
            return;
        // Bresenham's method with dy held negative, so that one error term serves all directions.
        // From (0,0) to (3,1), dx is 3, dy is -1 and the error starts at 2; the dots fall on
        // (0,0), (1,0) and (2,1), and the loop ends at (3,1).
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            // The end is tested before drawing, so a line of no length draws nothing unless
            // includeEnd asks for its single dot.
            bool last = x0 == x1 && y0 == y1;
            if (last && !includeEnd)
                break;
            dot(x0, y0);
            if (last)
                break;
            // The doubled error is taken once, before either branch changes it. Both branches may
            // apply in one round, which makes a diagonal step.
            int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += stepX;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += stepY;
            }
        }
    }

private:
    void dot(int x, int y) {
        bool on = true;
        if (period_) {
            // The phase is worn down by each length in turn, and even entries are drawn. For a
            // cosmetic dotted pen {3, 3}, step 4 gives phase 4, which passes the first length,
            // leaves 1 in the second and so falls in a gap.
            int phase = step_++ % period_;
            for (size_t i = 0; i < dashes_.size(); ++i) {
                if (phase < dashes_[i]) {
                    on = i % 2 == 0;
                    break;
                }
                phase -= dashes_[i];
            }
        }
        uint32_t pixel;
        if (on) {
            pixel = toPixel(pen_->color);
        } else if (!pen_->geometric && dc_.state.bkMode == OPAQUE) {
            pixel = toPixel(dc_.state.bkColor); // gaps of a styled pen take the background colour
        } else {
            return;
        }
        int w = std::max(pen_->width, 1);
        // The dot is a square of w by w pixels around the point; an even width has its extra pixel
        // to the right and below. Width 3 covers -1 to 1, width 2 covers 0 to 1 and width 4 covers
        // -1 to 2.
        int from = -(w - 1) / 2;
        for (int oy = from; oy < from + w; ++oy)
            for (int ox = from; ox < from + w; ++ox)
                plot(t_, t_.sx(x + ox), t_.sy(y + oy), pixel, dc_.state.rop2);
    }

    // The context and the target are only referred to, so both must outlive the drawer; its users
    // keep them in the same function.
    Dc& dc_;
    Target& t_;
    // Shared ownership keeps a temporary pen from currentPen alive as long as the drawer.
    std::shared_ptr<Pen> pen_;
    std::vector<int> dashes_;
    int period_ = 0;
    // Dots passed so far, gaps included. It is not reset between calls of line(), so a figure
    // whose dashes should run on round its corners must use one drawer throughout.
    int step_ = 0;
};

// Fills and outlines a shape given by which pixels it covers (logical coordinates) inside a box: the
// interior with the brush, the pixels at its edge with the pen.
void drawShape(Dc& dc, RECT box, const std::function<bool(int, int)>& inside) {
    Target t(dc);
    if (!t.valid())
        return;
    auto pen = currentPen(dc);
    auto brush = currentBrush(dc);
    bool outline = pen && pen->style != PS_NULL;
    int rop2 = dc.state.rop2;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (!inside(x, y))
                continue;
            // A covered pixel is an edge when one of its four direct neighbours is not covered.
            // The predicate is therefore also asked about points one pixel outside the box and
            // must answer correctly there.
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            int sx = t.sx(x), sy = t.sy(y);
            // Without a pen, edge pixels go on to the brush branch, so the figure is filled right
            // up to its border.
            if (edge && outline) {
                plot(t, sx, sy, toPixel(pen->color), rop2);
            } else if (brush && t.visible(sx, sy)) {
                if (auto p = brushPixel(*brush, dc, sx, sy))
                    plot(t, sx, sy, *p, rop2);
            }
        }
    }
}

// Windows draws a filled figure one pixel smaller at the right and bottom when it has no pen.
RECT figureBox(Dc& dc, int left, int top, int right, int bottom) {
    RECT r = normalized(left, top, right, bottom);
    auto pen = currentPen(dc);
    // With a null pen a box of 0,0,10,10 becomes 0,0,9,9 and covers pixels 0 to 8. The corners are
    // normalized first, so that it is the far sides that shrink.
    if (!pen || pen->style == PS_NULL) {
        r.right -= 1;
        r.bottom -= 1;
    }
    return r;
}

// The raster operations supported: the result from pattern P, source S and destination D.
std::optional<uint32_t> rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    // The operations work on whole words, so the top byte of the result means nothing: NOTSRCCOPY
    // clears it for an opaque source. Callers mask it off and set the alpha themselves.
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCPAINT:
        return s | d;
    case SRCAND:
        return s & d;
    case SRCINVERT:
        return s ^ d;
    case SRCERASE:
        return s & ~d;
    case NOTSRCCOPY:
        return ~s;
    case DSTINVERT:
        return ~d;
    case PATCOPY:
        return p;
    case PATINVERT:
        return p ^ d;
    case BLACKNESS:
        return 0u;
    case WHITENESS:
        return 0xFFFFFFu;
    // The empty answer marks an unsupported code. Callers probe with zeros before drawing, and may
    // then use the result in their loops without testing it again.
    default:
        return std::nullopt;
    }
}

// PatBlt refuses these codes, and StretchBlt hands the others to PatBlt. A new operation that
// reads the source must be added both here and in rop3, or it would run with a source of 0.
bool ropUsesSource(DWORD rop) {
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == SRCERASE ||
           rop == NOTSRCCOPY;
}

// The source pixels of a transfer, copied first so that a surface may be copied onto itself.
std::vector<uint32_t> readSource(Dc& src, int x, int y, int width, int height, std::vector<bool>& present) {
    // Both sizes must be positive, since they are cast to unsigned: StretchBlt passes absolute
    // values and AlphaBlend refuses anything below 1.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    // The flags are sized before the surface is checked, so callers can index them even without a
    // valid source; all are then false and nothing is drawn.
    present.assign(pixels.size(), false);
    Target t(src);
    if (!t.valid())
        return pixels;
    for (int row = 0; row < height; ++row) {
        int sy = t.sy(y + row);
        if (sy < 0 || sy >= t.height())
            continue;
        for (int col = 0; col < width; ++col) {
            int sx = t.sx(x + col);
            // Only the bounds of the surface count here, not the source's clipping. Pixels beyond
            // them stay unmarked, and the destination keeps its own there.
            if (sx < 0 || sx >= t.width())
                continue;
            pixels[size_t(row) * size_t(width) + size_t(col)] = *t.at(sx, sy);
            present[size_t(row) * size_t(width) + size_t(col)] = true;
        }
    }
    return pixels;
}

// A copy at the same size, as double buffering makes: whole rows of each clipping rectangle. What lies
// outside the source's surface is left as it was, as the general transfer leaves it. Nothing when both
// are one surface, whose parts may overlap: the general transfer copies the source first.
std::optional<BOOL> copyUnscaled(Dc& source, Dc& target, int x, int y, int width, int height, int srcX,
                                 int srcY) {
    Target from(source), to(target);
    if (from.valid() && to.valid() && from.surface() == to.surface())
        return std::nullopt;
    // The order of these two checks matches the general transfer: a missing target fails, while a
    // missing source alone succeeds without drawing.
    if (!to.valid())
        return FALSE;
    if (!from.valid())
        return TRUE;
    // Cutting to the source's surface comes first, and the shift then carries the remainder over.
    // With both origins at 0, srcX -5, x 20 and width 50, the part read is 0 to 45, the shift is
    // 25 and the part written is 25 to 70, so targets 20 to 24 stay untouched.
    RECT read = intersect(RECT{from.sx(srcX), from.sy(srcY), from.sx(srcX) + width, from.sy(srcY) + height},
                          RECT{0, 0, from.width(), from.height()});
    int shiftX = to.sx(x) - from.sx(srcX), shiftY = to.sy(y) - from.sy(srcY);
    RECT written{read.left + shiftX, read.top + shiftY, read.right + shiftX, read.bottom + shiftY};
    for (const RECT& c : to.clip()) {
        RECT r = intersect(written, c);
        for (int row = r.top; row < r.bottom; ++row) {
            const uint32_t* in = from.at(r.left - shiftX, row - shiftY);
            uint32_t* out = to.at(r.left, row);
            for (int n = 0; n < r.right - r.left; ++n)
                out[n] = in[n] | 0xFF000000u;
        }
    }
    return TRUE;
}

} // namespace
} // namespace win::gdi

using namespace win::gdi;

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    // The old position is handed out before it is overwritten. It is kept in logical coordinates,
    // and LineTo starts from it.
    if (previous)
        *previous = context->state.position;
    context->state.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position) {
    Dc* context = dc(handle);
    if (!context || !position)
        return FALSE;
    *position = context->state.position;
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    // The position moves to the end point even when there is no surface to draw on. Each call has
    // its own drawer, so a dash pattern starts afresh, unlike in Polyline.
    Target t(*context);
    if (t.valid()) {
        LineDrawer lines(*context, t);
        lines.line(context->state.position.x, context->state.position.y, x, y);
    }
    context->state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    Dc* context = dc(handle);
    if (!context || !points || count < 2)
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    // One drawer serves all segments. Each leaves out its end, which the next draws as its start,
    // so inner points are drawn once and the very last point not at all. The current position is
    // neither used nor moved.
    LineDrawer lines(*context, t);
    for (int i = 1; i < count; ++i)
        lines.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    Dc* context = dc(handle);
    if (!context || !points || count < 2)
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    // The interior: pixels whose centres lie inside (alternate filling), scan line by scan line.
    if (auto brush = currentBrush(*context); brush && brush->style != BS_NULL) {
        int top = points[0].y, bottom = points[0].y;
        for (int i = 0; i < count; ++i) {
            top = std::min<int>(top, points[i].y);
            bottom = std::max<int>(bottom, points[i].y);
        }
        std::vector<double> crossings;
        for (int y = top; y < bottom; ++y) {
            // Vertices have whole coordinates and the scan line runs through pixel centres, so it
            // never meets a vertex. Each edge is clearly crossed or not, and a closed outline
            // gives an even number of crossings.
            double cy = y + 0.5;
            crossings.clear();
            for (int i = 0; i < count; ++i) {
                POINT a = points[i], b = points[(i + 1) % count];
                // Both ends on the same side means no crossing. This also drops horizontal edges,
                // which would divide by zero below.
                if ((a.y <= cy) == (b.y <= cy))
                    continue;
                crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // A span starts at the first pixel whose centre is at or right of the crossing and
                // stops before the one at the next. For (0,0), (4,0), (0,4) at y 0 the crossings
                // are 0 and 3.5, which gives from 0 and to 3: pixels 0 to 2.
                int from = int(std::ceil(crossings[i] - 0.5)), to = int(std::ceil(crossings[i + 1] - 0.5));
                fillBrush(*context, t, RECT{from, y, to, y + 1}, *brush, context->state.rop2);
            }
        }
    }
    // The outline comes after the fill, so that it lies on top where they meet. The remainder in
    // the index joins the last point to the first.
    LineDrawer lines(*context, t);
    for (int i = 0; i < count; ++i)
        lines.line(points[i].x, points[i].y, points[(i + 1) % count].x, points[(i + 1) % count].y);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    RECT r = figureBox(*context, left, top, right, bottom);
    LineDrawer lines(*context, t);
    auto brush = currentBrush(*context);
    // Without a pen there is no border to spare, so the brush fills the whole box, already reduced
    // by figureBox.
    if (!lines.drawing()) {
        if (brush)
            fillBrush(*context, t, r, *brush, context->state.rop2);
        return TRUE;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    // The fill stays one pixel inside, clear of the path the outline follows: for 0,0,10,10 it
    // covers 1 to 8 and the lines run along 0 and 9. With a thin pen, no pixel is thus mixed
    // twice.
    if (brush)
        fillBrush(*context, t, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, *brush,
                  context->state.rop2);
    int l = r.left, tp = r.top, rt = r.right - 1, bt = r.bottom - 1;
    // A box one pixel wide or high is a single line with its end included. The four sides would
    // run over it twice, or draw nothing at all for a single pixel.
    if (rt == l || bt == tp) {
        lines.line(l, tp, rt, bt, true);
        return TRUE;
    }
    // The sides run round in one direction, each leaving its end corner to the next, so every
    // corner is drawn once.
    lines.line(l, tp, rt, tp);
    lines.line(rt, tp, rt, bt);
    lines.line(rt, bt, l, bt);
    lines.line(l, bt, l, tp);
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    RECT r = figureBox(*context, left, top, right, bottom);
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    // Half axes of zero would divide by zero in the test below; such a figure succeeds without
    // drawing.
    if (a <= 0 || b <= 0)
        return TRUE;
    drawShape(*context, r, [&](int x, int y) {
        // Pixel centres are tested against the ellipse. In a box of 0 to 10 both ways, pixel (0,4)
        // gives -0.9 and -0.1, sum 0.82, inside; the corner (0,0) gives 1.62, outside.
        double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
        return dx * dx + dy * dy <= 1.0;
    });
    return TRUE;
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    RECT r = figureBox(*context, left, top, right, bottom);
    // The given sizes are the full axes of the corner ellipse. Limiting them to the box keeps
    // opposite corners from overlapping.
    double a = std::min(width, int(r.right - r.left)) / 2.0,
           b = std::min(height, int(r.bottom - r.top)) / 2.0;
    drawShape(*context, r, [&](int x, int y) {
        // drawShape also asks about points just outside the box. Without this test a figure with
        // square corners would answer true there and have no edge to outline.
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return false;
        if (a <= 0 || b <= 0)
            return true;
        double px = x + 0.5, py = y + 0.5;
        // The centre is moved to the nearest point of the rectangle inside the corner radii, so
        // only corners are really tested. In a box of 0 to 20 with radii 4, pixel (0,0) is -0.875
        // off both ways, sum 1.53, outside; (1,1) gives 0.78, inside.
        double cx = px < r.left + a ? r.left + a : px > r.right - a ? r.right - a : px;
        double cy = py < r.top + b ? r.top + b : py > r.bottom - b ? r.bottom - b : py;
        double dx = (px - cx) / a, dy = (py - cy) / b;
        return dx * dx + dy * dy <= 1.0;
    });
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    Dc* context = dc(handle);
    // A brush may also be given as a system colour index + 1, as window classes do.
    std::shared_ptr<Object> o = object(brushHandle);
    // A known handle wins; only then are the values 1 to 31 read as the colour indexes 0 to 30.
    if (!o && reinterpret_cast<uintptr_t>(brushHandle) >= 1 && reinterpret_cast<uintptr_t>(brushHandle) <= 31)
        o = object(GetSysColorBrush(int(reinterpret_cast<uintptr_t>(brushHandle) - 1)));
    auto brush = std::dynamic_pointer_cast<Brush>(o);
    if (!context || !rect || !brush)
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    // Copy mode is passed on purpose in place of the context's own, so SetROP2 has no effect on
    // this fill.
    fillBrush(*context, t, *rect, *brush, R2_COPYPEN);
    return TRUE;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    Dc* context = dc(handle);
    auto brush = std::dynamic_pointer_cast<Brush>(object(brushHandle));
    if (!context || !rect || !brush || IsRectEmpty(rect))
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    const RECT& r = *rect;
    // The top and bottom rows take the full width, and the sides run only between them.
    fillBrush(*context, t, RECT{r.left, r.top, r.right, r.top + 1}, *brush, R2_COPYPEN);
    fillBrush(*context, t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, *brush, R2_COPYPEN);
    fillBrush(*context, t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, *brush, R2_COPYPEN);
    fillBrush(*context, t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, *brush, R2_COPYPEN);
    return TRUE;
}

BOOL InvertRect(HDC handle, const RECT* rect) {
    return rect && PatBlt(handle, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                          DSTINVERT);
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
    Dc* context = dc(handle);
    if (!context || !rect || IsRectEmpty(rect))
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    // A dotted frame that inverts every other pixel, so that drawing it twice removes it.
    const RECT& r = *rect;
    auto invert = [&](int x, int y) {
        // Using logical coordinates ties the dots to the position, so a second call with the same
        // rectangle and origin hits the same pixels.
        if ((x + y) % 2 == 0)
            plot(t, t.sx(x), t.sy(y), 0xFFFFFFFFu, R2_XORPEN);
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        // In a frame one pixel high both rows are the same, and a second inversion would undo the
        // first. The sides below guard against this in the same way and leave out the corners.
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
    return TRUE;
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    Dc* context = dc(handle);
    if (!context || ropUsesSource(rop) || !rop3(rop, 0, 0, 0))
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
    // Both corners are converted before they are ordered, so a negative size covers the span
    // before the start: x 10 with width -4 fills 6 to 9.
    RECT r = normalized(t.sx(x), t.sy(y), t.sx(x + width), t.sy(y + height));
    auto brush = currentBrush(*context);
    for (const RECT& c : t.clip()) {
        RECT i = intersect(r, c);
        for (int py = i.top; py < i.bottom; ++py) {
            for (int px = i.left; px < i.right; ++px) {
                uint32_t pattern = 0;
                // Only these two operations need a brush, so inverting, blackening and whitening
                // work without one. Where the brush has no pixel, as in a transparent hatch gap,
                // the destination stays.
                if (rop == PATCOPY || rop == PATINVERT) {
                    auto p = brush ? brushPixel(*brush, *context, px, py) : std::nullopt;
                    if (!p)
                        continue;
                    pattern = *p;
                }
                uint32_t* d = t.at(px, py);
                *d = (*rop3(rop, pattern, 0, *d) & 0xFFFFFF) | 0xFF000000u;
            }
        }
    }
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    Dc* context = dc(handle);
    if (!context)
        return CLR_INVALID;
    Target t(*context);
    if (!t.valid() || !t.visible(t.sx(x), t.sy(y)))
        return CLR_INVALID;
    *t.at(t.sx(x), t.sy(y)) = toPixel(color);
    // The top byte is cleared, so a successful answer cannot equal CLR_INVALID.
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* context = dc(handle);
    if (!context)
        return CLR_INVALID;
    Target t(*context);
    if (!t.valid() || !t.visible(t.sx(x), t.sy(y)))
        return CLR_INVALID;
    return fromPixel(*t.at(t.sx(x), t.sy(y)));
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    Dc* target = dc(dst);
    if (!target || !rop3(rop, 0, 0, 0))
        return FALSE;
    bool needsSource = ropUsesSource(rop);
    Dc* source = dc(src);
    if (needsSource && !source)
        return FALSE;
    // Operations that ignore the source end here, so their source context may be null and the
    // source sizes do not matter.
    if (!needsSource)
        return PatBlt(dst, x, y, width, height, rop);
    // Zero sizes must leave before the scaling below, which divides by the destination's size.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return TRUE;
    // Mirrored or scaled copies skip the quick way. An empty answer means that both contexts share
    // a surface, and the general transfer below takes over.
    if (rop == SRCCOPY && width > 0 && height > 0 && width == srcWidth && height == srcHeight)
        if (std::optional<BOOL> done = copyUnscaled(*source, *target, x, y, width, height, srcX, srcY))
            return *done;
    int sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    // A negative size extends to the left or upwards, so the start moves back: srcX 10 with width
    // -4 reads 6 to 9.
    int sx0 = srcWidth < 0 ? srcX + srcWidth : srcX, sy0 = srcHeight < 0 ? srcY + srcHeight : srcY;
    std::vector<bool> present;
    std::vector<uint32_t> pixels = readSource(*source, sx0, sy0, sw, sh, present);
    // The picture is mirrored only when the signs differ; two negative sizes cancel out.
    bool flipX = (width < 0) != (srcWidth < 0), flipY = (height < 0) != (srcHeight < 0);
    int dw = std::abs(width), dh = std::abs(height);
    int dx0 = width < 0 ? x + width : x, dy0 = height < 0 ? y + height : y;
    Target t(*target);
    if (!t.valid())
        return FALSE;
    auto brush = currentBrush(*target);
    for (int row = 0; row < dh; ++row) {
        // Nearest-pixel scaling, rounded down: 2 rows stretched to 4 are read as 0, 0, 1, 1. As
        // row stays below dh the result stays below sh, and the 64-bit product does not overflow.
        int srow = int(int64_t(row) * sh / dh);
        if (flipY)
            srow = sh - 1 - srow;
        for (int col = 0; col < dw; ++col) {
            int scol = int(int64_t(col) * sw / dw);
            if (flipX)
                scol = sw - 1 - scol;
            size_t index = size_t(srow) * size_t(sw) + size_t(scol);
            int px = t.sx(dx0 + col), py = t.sy(dy0 + row);
            if (!present[index] || !t.visible(px, py))
                continue;
            uint32_t* d = t.at(px, py);
            uint32_t s = pixels[index];
            *d = rop == SRCCOPY ? (s | 0xFF000000u) : ((*rop3(rop, 0, s, *d) & 0xFFFFFF) | 0xFF000000u);
        }
    }
    return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    Dc* target = dc(dst);
    Dc* source = dc(src);
    if (!target || !source || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    std::vector<bool> present;
    std::vector<uint32_t> pixels = readSource(*source, srcX, srcY, srcWidth, srcHeight, present);
    Target t(*target);
    if (!t.valid())
        return FALSE;
    unsigned constant = blend.SourceConstantAlpha;
    for (int row = 0; row < height; ++row) {
        int srow = int(int64_t(row) * srcHeight / height);
        for (int col = 0; col < width; ++col) {
            int scol = int(int64_t(col) * srcWidth / width);
            size_t index = size_t(srow) * size_t(srcWidth) + size_t(scol);
            int px = t.sx(x + col), py = t.sy(y + row);
            if (!present[index] || !t.visible(px, py))
                continue;
            uint32_t s = pixels[index];
            // Without AC_SRC_ALPHA the stored alpha byte is ignored and the constant alone decides
            // the strength.
            unsigned alpha = (blend.AlphaFormat & AC_SRC_ALPHA) ? (s >> 24) : 255;
            uint32_t* d = t.at(px, py);
            uint32_t out = 0xFF000000u;
            // A premultiplied source channel counts fully; the destination keeps what the source leaves.
            for (int shift = 0; shift < 24; shift += 8) {
                unsigned sc = (s >> shift) & 0xFF, dcValue = (*d >> shift) & 0xFF;
                // 65025 is 255 times 255, the scale of alpha times constant. An opaque source
                // channel of 200 at constant 128 over 100 gives (6528000 + 3238500) / 65025, or
                // 150. The limit below stops a channel larger than its alpha from spilling into
                // its neighbour.
                unsigned value = (sc * constant * 255 + dcValue * (65025 - alpha * constant)) / 65025;
                out |= std::min(value, 255u) << shift;
            }
            *d = out;
        }
    }
    return TRUE;
}
