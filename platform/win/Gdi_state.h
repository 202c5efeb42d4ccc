// The GDI's own objects and device contexts, shared by its sources (not part of its interface).
#pragma once

#include "platform/win/Gdi.h"

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win::gdi {

using Region = std::vector<RECT>; // disjoint rectangles

struct Object {
    explicit Object(DWORD type) : type(type) {}
    virtual ~Object() = default;
    DWORD type;
};

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool geometric = false;
};

struct Bitmap : Object {
    Bitmap(int width, int height);
    ~Bitmap() override;
    cairo_surface_t* surface;
    int width, height;
    // One bit per pixel: white for the 1 bits, black for the 0 bits.
    bool monochrome = false;
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // A pattern brush keeps its own copy of the bitmap's pixels. A monochrome pattern paints its 1 bits
    // in the context's background colour and its 0 bits in its text colour.
    std::vector<uint32_t> pattern;
    bool monochrome = false;
    int patternWidth = 0, patternHeight = 0;
};

// What every font made from the same description shares: cairo's font at its size, its metrics, the
// advances of the characters measured so far, and the installed fonts that draw the characters it lacks.
// Made once per description: a grid that sets its font for each cell it measures makes the same font
// again and again.
struct FontFace;

struct Font : Object {
    explicit Font(const LOGFONTW& font);
    LOGFONTW logFont;
    std::shared_ptr<const FontFace> face;
};

struct RegionObject : Object {
    RegionObject() : Object(OBJ_REGION) {}
    Region rects;
};

struct State {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap; // a memory context's selected bitmap
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    std::optional<Region> clip; // device coordinates
};

struct Dc {
    bool memory = true;
    HWND window = nullptr;
    std::shared_ptr<Bitmap> backing; // a window context's backing store
    POINT origin{0, 0};              // the device origin on the surface
    RECT bounds{0, 0, 0, 0};         // the window's part of the surface, within its parents
    Region visible;                  // the part of bounds that no window above covers
    State state;
    std::vector<State> saved;

    std::shared_ptr<Bitmap> target() const { return memory ? state.bitmap : backing; }
};

Dc* dc(HDC handle);
std::shared_ptr<Object> object(HGDIOBJ handle);
HGDIOBJ addObject(std::shared_ptr<Object> object);

// Surface pixels of one drawing call: clipping and the logical-to-surface offset applied.
class Target {
public:
    explicit Target(Dc& dc);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool valid() const { return data_ != nullptr; }
    // Logical to surface coordinates.
    int sx(int x) const { return x + offset_.x; }
    int sy(int y) const { return y + offset_.y; }
    bool visible(int x, int y) const; // surface coordinates
    uint32_t* at(int x, int y) const { return data_ + size_t(y) * size_t(stride_) + size_t(x); }
    const Region& clip() const { return clip_; }
    cairo_surface_t* surface() const { return surface_; }
    POINT offset() const { return offset_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    cairo_surface_t* surface_ = nullptr;
    uint32_t* data_ = nullptr;
    int stride_ = 0, width_ = 0, height_ = 0;
    POINT offset_{0, 0};
    Region clip_;
};

// COLORREF (0x00BBGGRR) to and from a surface pixel (0xAARRGGBB, opaque).
inline uint32_t toPixel(COLORREF c) {
    return 0xFF000000u | swapRedBlue(c);
}
inline COLORREF fromPixel(uint32_t p) {
    return swapRedBlue(p) & 0xFFFFFFu;
}

// The common part of two rectangles; an empty rectangle when they do not meet.
inline RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{0, 0, 0, 0};
    return r;
}
inline bool empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
// The rectangle of two corners in any order.
inline RECT normalized(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Fills a surface rectangle (clipped) with one colour.
void fillSolid(Target& target, RECT surfaceRect, uint32_t pixel);

// Text support for the text functions.
std::shared_ptr<Font> defaultFont();
// Lets the default font and the faces kept for later fonts go (at exit).
void releaseDefaultFont();
// The advance of the text in the context's font, in pixels.
int textWidth(Dc& dc, std::u16string_view text);
// Draws the text with its top-left corner at the logical point, in the text colour (no background).
void drawGlyphs(Dc& dc, int x, int y, std::u16string_view text, const RECT* clipLogical);

} // namespace win::gdi
