#include "platform/win/Gdi.h"

#include "platform/win/Gdi_state.h"
#include "platform/win/Win_state.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace win::gdi {

namespace {

struct Registry {
    std::map<void*, std::shared_ptr<Object>> objects;
    std::map<void*, std::unique_ptr<Dc>> dcs;
    std::map<HWND, std::shared_ptr<Bitmap>> backing; // per top-level window
    std::array<HGDIOBJ, 20> stock{};
    std::map<int, HBRUSH> sysBrushes;
};

void releaseAll();

// Never destroyed, so that handles released by other objects at exit still find it (empty by then).
Registry& registry() {
    static Registry* instance = new Registry;
    static const bool cleanup = std::atexit(releaseAll) == 0;
    (void)cleanup;
    return *instance;
}

// At exit: every object goes, then the font libraries' caches, so that leak checks see a clean process.
// Handles still held elsewhere only fail to find their object afterwards.
void releaseAll() {
    Registry& r = registry();
    r.dcs.clear();
    r.backing.clear();
    r.objects.clear();
    r.stock = {};
    r.sysBrushes.clear();
    releaseDefaultFont();
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace

Bitmap::Bitmap(int width, int height)
    : Object(OBJ_BITMAP),
      surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))),
      width(std::max(width, 1)), height(std::max(height, 1)) {}

Bitmap::~Bitmap() {
    cairo_surface_destroy(surface);
}

Dc* dc(HDC handle) {
    auto it = registry().dcs.find(handle);
    return it == registry().dcs.end() ? nullptr : it->second.get();
}

std::shared_ptr<Object> object(HGDIOBJ handle) {
    auto it = registry().objects.find(handle);
    return it == registry().objects.end() ? nullptr : it->second;
}

HGDIOBJ addObject(std::shared_ptr<Object> object) {
    HGDIOBJ handle = object.get();
    registry().objects[handle] = std::move(object);
    return handle;
}

namespace {

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{0, 0, 0, 0};
    return r;
}

bool empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

Region intersect(const Region& region, const RECT& r) {
    Region out;
    for (const RECT& a : region)
        if (RECT i = intersect(a, r); !empty(i))
            out.push_back(i);
    return out;
}

Region intersect(const Region& a, const Region& b) {
    Region out;
    for (const RECT& r : b)
        for (const RECT& i : intersect(a, r))
            out.push_back(i);
    return out;
}

Region subtract(const Region& region, const RECT& cut) {
    Region out;
    for (const RECT& a : region) {
        RECT i = intersect(a, cut);
        if (empty(i)) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top)
            out.push_back(RECT{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom)
            out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left)
            out.push_back(RECT{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right)
            out.push_back(RECT{i.right, i.top, a.right, i.bottom});
    }
    return out;
}

Region subtract(const Region& a, const Region& b) {
    Region out = a;
    for (const RECT& r : b)
        out = subtract(out, r);
    return out;
}

Region unite(const Region& a, const Region& b) {
    Region out = a;
    for (const RECT& r : subtract(b, a))
        out.push_back(r);
    return out;
}

Region translate(Region region, int dx, int dy) {
    for (RECT& r : region)
        OffsetRect(&r, dx, dy);
    return region;
}

RECT box(const Region& region) {
    if (region.empty())
        return RECT{0, 0, 0, 0};
    RECT b = region.front();
    for (const RECT& r : region)
        UnionRect(&b, &b, &r);
    return b;
}

int regionKind(const Region& region) {
    return region.empty() ? NULLREGION : region.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT normalized(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

} // namespace

Target::Target(Dc& dc) {
    auto bitmap = dc.target();
    if (!bitmap)
        return;
    surface_ = bitmap->surface;
    cairo_surface_flush(surface_);
    data_ = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
    stride_ = cairo_image_surface_get_stride(surface_) / 4;
    width_ = bitmap->width;
    height_ = bitmap->height;
    const State& s = dc.state;
    offset_ =
        POINT{dc.origin.x + s.viewportOrg.x - s.windowOrg.x, dc.origin.y + s.viewportOrg.y - s.windowOrg.y};
    RECT bounds = dc.memory ? RECT{0, 0, width_, height_} : intersect(dc.bounds, RECT{0, 0, width_, height_});
    clip_ = s.clip ? intersect(translate(*s.clip, dc.origin.x, dc.origin.y), bounds) : Region{bounds};
}

Target::~Target() {
    if (surface_)
        cairo_surface_mark_dirty(surface_);
}

bool Target::visible(int x, int y) const {
    for (const RECT& r : clip_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

void fillSolid(Target& target, RECT rect, uint32_t pixel) {
    for (const RECT& c : target.clip()) {
        RECT r = intersect(rect, c);
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(target.at(r.left, y), target.at(r.right, y), pixel);
    }
}

namespace {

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
    return (result & 0x00FFFFFF) | 0xFF000000u;
}

// One pixel in surface coordinates, through the clipping and the mix mode.
void plot(Target& t, int x, int y, uint32_t pixel, int rop2) {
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
        if (brush.pattern.empty())
            return std::nullopt;
        int px = ((x - dc.origin.x) % brush.patternWidth + brush.patternWidth) % brush.patternWidth;
        int py = ((y - dc.origin.y) % brush.patternHeight + brush.patternHeight) % brush.patternHeight;
        return brush.pattern[size_t(py) * size_t(brush.patternWidth) + size_t(px)] | 0xFF000000u;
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
    if (brush.style == BS_SOLID && rop2 == R2_COPYPEN) {
        fillSolid(t, r, toPixel(brush.color));
        return;
    }
    for (const RECT& c : t.clip()) {
        RECT i = intersect(r, c);
        for (int y = i.top; y < i.bottom; ++y)
            for (int x = i.left; x < i.right; ++x)
                if (auto p = brushPixel(brush, dc, x, y))
                    *t.at(x, y) = rop2 == R2_COPYPEN ? *p : mix(rop2, *p, *t.at(x, y));
    }
}

std::shared_ptr<Pen> currentPen(Dc& dc) {
    if (dc.state.pen && GetStockObject(DC_PEN) == dc.state.pen.get()) {
        auto pen = std::make_shared<Pen>();
        pen->color = dc.state.dcPenColor;
        return pen;
    }
    return dc.state.pen;
}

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
        if (!pen_ || pen_->style == PS_NULL)
            return;
        int w = std::max(pen_->width, 1);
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
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            bool last = x0 == x1 && y0 == y1;
            if (last && !includeEnd)
                break;
            dot(x0, y0);
            if (last)
                break;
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
        int from = -(w - 1) / 2;
        for (int oy = from; oy < from + w; ++oy)
            for (int ox = from; ox < from + w; ++ox)
                plot(t_, t_.sx(x + ox), t_.sy(y + oy), pixel, dc_.state.rop2);
    }

    Dc& dc_;
    Target& t_;
    std::shared_ptr<Pen> pen_;
    std::vector<int> dashes_;
    int period_ = 0;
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
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            int sx = t.sx(x), sy = t.sy(y);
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
    if (!pen || pen->style == PS_NULL) {
        r.right -= 1;
        r.bottom -= 1;
    }
    return r;
}

struct Rop3 {
    DWORD code;
    bool usesSource;
    bool usesPattern;
};

// The raster operations supported: the result from pattern P, source S and destination D.
std::optional<uint32_t> rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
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
    default:
        return std::nullopt;
    }
}

bool ropUsesSource(DWORD rop) {
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == SRCERASE ||
           rop == NOTSRCCOPY;
}

// The source pixels of a transfer, copied first so that a surface may be copied onto itself.
std::vector<uint32_t> readSource(Dc& src, int x, int y, int width, int height, std::vector<bool>& present) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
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
            if (sx < 0 || sx >= t.width())
                continue;
            pixels[size_t(row) * size_t(width) + size_t(col)] = *t.at(sx, sy);
            present[size_t(row) * size_t(width) + size_t(col)] = true;
        }
    }
    return pixels;
}

std::shared_ptr<Bitmap> backingStore(HWND top) {
    auto& stores = registry().backing;
    std::erase_if(stores, [](auto& entry) { return !IsWindow(entry.first); });
    win::detail::Window* w = win::detail::find(top);
    if (!w)
        return nullptr;
    auto& store = stores[top];
    if (!store || store->width != std::max(w->width, 1) || store->height != std::max(w->height, 1)) {
        auto resized = std::make_shared<Bitmap>(w->width, w->height);
        cairo_t* cr = cairo_create(resized->surface);
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0); // the face colour of a new window
        cairo_paint(cr);
        if (store) {
            cairo_set_source_surface(cr, store->surface, 0, 0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        store = resized;
    }
    return store;
}

HDC newDc(std::unique_ptr<Dc> context) {
    State& s = context->state;
    s.pen = std::static_pointer_cast<Pen>(object(GetStockObject(BLACK_PEN)));
    s.brush = std::static_pointer_cast<Brush>(object(GetStockObject(WHITE_BRUSH)));
    s.font = defaultFont();
    HDC handle = reinterpret_cast<HDC>(context.get());
    registry().dcs[handle] = std::move(context);
    return handle;
}

} // namespace
} // namespace win::gdi

using namespace win::gdi;

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->left >= rect->right || rect->top >= rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b) {
    if (!result || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *result = r;
    return TRUE;
}

BOOL UnionRect(RECT* result, const RECT* a, const RECT* b) {
    if (!result || !a || !b)
        return FALSE;
    if (IsRectEmpty(a)) {
        *result = *b;
    } else if (IsRectEmpty(b)) {
        *result = *a;
    } else {
        *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                       std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(result);
}

BOOL PtInRect(const RECT* rect, POINT p) {
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    int64_t product = int64_t(number) * numerator;
    int64_t half = std::abs(int64_t(denominator)) / 2;
    // Rounds half away from zero, as Windows does.
    int64_t result = ((product < 0) != (denominator < 0))
                         ? (product - (product < 0 ? half : -half)) / denominator
                         : (product + (product < 0 ? -half : half)) / denominator;
    return int(result);
}

DWORD GetSysColor(int index) {
    static constexpr COLORREF table[] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(51, 153, 255),
        RGB(240, 240, 240),
    };
    if (index < 0 || size_t(index) >= std::size(table))
        return 0;
    return table[index];
}

HBRUSH GetSysColorBrush(int index) {
    auto& brushes = registry().sysBrushes;
    auto it = brushes.find(index);
    if (it != brushes.end())
        return it->second;
    auto brush = std::make_shared<Brush>();
    brush->color = GetSysColor(index);
    HBRUSH handle = static_cast<HBRUSH>(addObject(brush));
    brushes[index] = handle;
    return handle;
}

HDC CreateCompatibleDC(HDC) {
    auto context = std::make_unique<Dc>();
    context->state.bitmap = std::make_shared<Bitmap>(1, 1);
    return newDc(std::move(context));
}

BOOL DeleteDC(HDC handle) {
    return registry().dcs.erase(handle) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
    using win::detail::find;
    win::detail::Window* w = find(window);
    if (!w)
        return nullptr;
    HWND top = win::detail::topLevel(window);
    auto store = backingStore(top);
    if (!store)
        return nullptr;
    auto context = std::make_unique<Dc>();
    context->memory = false;
    context->window = window;
    context->backing = store;
    POINT origin = win::detail::screenOrigin(*w);
    POINT topOrigin = win::detail::screenOrigin(*find(top));
    context->origin = POINT{origin.x - topOrigin.x, origin.y - topOrigin.y};
    RECT bounds{context->origin.x, context->origin.y, context->origin.x + w->width,
                context->origin.y + w->height};
    // A child shows only within its parents.
    for (win::detail::Window* p = find(w->parent); p && p->handle != top; p = find(p->parent)) {
        POINT po = win::detail::screenOrigin(*p);
        RECT pr{po.x - topOrigin.x, po.y - topOrigin.y, po.x - topOrigin.x + p->width,
                po.y - topOrigin.y + p->height};
        bounds = intersect(bounds, pr);
    }
    context->bounds = bounds;
    return newDc(std::move(context));
}

int ReleaseDC(HWND, HDC handle) {
    return DeleteDC(handle);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    RECT update{0, 0, 0, 0};
    BOOL erase = FALSE;
    if (win::detail::Window* w = win::detail::find(window)) {
        if (w->invalid)
            update = *w->invalid;
        erase = w->erase;
    }
    ValidateRect(window, nullptr);
    HDC handle = GetDC(window);
    if (!handle)
        return nullptr;
    if (!IsRectEmpty(&update))
        dc(handle)->state.clip = Region{update};
    // The application erases when the window procedure leaves WM_ERASEBKGND to the default.
    if (erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handle), 0))
        erase = FALSE;
    if (paint)
        *paint = PAINTSTRUCT{handle, erase, update};
    return handle;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    return paint && DeleteDC(paint->hdc);
}

int GetDeviceCaps(HDC handle, int index) {
    Dc* context = dc(handle);
    auto bitmap = context ? context->target() : nullptr;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return 32;
    case HORZRES:
        return bitmap ? bitmap->width : 1920;
    case VERTRES:
        return bitmap ? bitmap->height : 1080;
    default:
        return 0;
    }
}

int SaveDC(HDC handle) {
    Dc* context = dc(handle);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    return int(context->saved.size());
}

BOOL RestoreDC(HDC handle, int savedDc) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    int level = savedDc < 0 ? int(context->saved.size()) + savedDc + 1 : savedDc;
    if (level < 1 || level > int(context->saved.size()))
        return FALSE;
    context->state = context->saved[size_t(level - 1)];
    context->saved.resize(size_t(level - 1));
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto pen = std::make_shared<Pen>();
    pen->style = style & PS_STYLE_MASK;
    if (pen->style > PS_INSIDEFRAME)
        pen->style = PS_SOLID;
    pen->width = std::max(width, 1);
    // Styled cosmetic pens are one pixel wide, as on Windows.
    if (pen->style != PS_SOLID && pen->style != PS_NULL && pen->style != PS_INSIDEFRAME)
        pen->width = 1;
    pen->color = color & 0xFFFFFF;
    return static_cast<HPEN>(addObject(pen));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
    if (!brush)
        return nullptr;
    auto pen = std::make_shared<Pen>();
    pen->style = int(style & PS_STYLE_MASK);
    pen->geometric = (style & PS_GEOMETRIC) != 0;
    pen->width = pen->geometric ? std::max<int>(int(width), 1) : 1;
    pen->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor & 0xFFFFFF;
    if (brush->lbStyle == BS_NULL)
        pen->style = PS_NULL;
    return static_cast<HPEN>(addObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<Brush>();
    brush->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(addObject(brush));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto brush = std::make_shared<Brush>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(addObject(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    int width = 0, height = 0, stride = 0;
    uint32_t* bits = win::bitmapBits(bitmap, &width, &height, &stride);
    if (!bits)
        return nullptr;
    auto brush = std::make_shared<Brush>();
    brush->style = BS_PATTERN;
    brush->patternWidth = width;
    brush->patternHeight = height;
    for (int y = 0; y < height; ++y)
        brush->pattern.insert(brush->pattern.end(), bits + size_t(y) * size_t(stride),
                              bits + size_t(y) * size_t(stride) + size_t(width));
    return static_cast<HBRUSH>(addObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
    if (!logBrush)
        return nullptr;
    switch (logBrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(logBrush->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(int(logBrush->lbHatch), logBrush->lbColor);
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(logBrush->lbHatch));
    case BS_NULL: {
        auto brush = std::make_shared<Brush>();
        brush->style = BS_NULL;
        return static_cast<HBRUSH>(addObject(brush));
    }
    default:
        return nullptr;
    }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font)
        return nullptr;
    return static_cast<HFONT>(addObject(std::make_shared<Font>(*font)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>(width, height);
    if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return static_cast<HBITMAP>(addObject(bitmap));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
    HBITMAP handle = CreateCompatibleBitmap(nullptr, width, height);
    if (!handle)
        return nullptr;
    int w = 0, h = 0, stride = 0;
    uint32_t* data = win::bitmapBits(handle, &w, &h, &stride);
    auto bitmap = std::static_pointer_cast<Bitmap>(object(handle));
    if (bits && bitsPerPixel == 32) {
        const auto* source = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < h; ++y)
            std::memcpy(data + size_t(y) * size_t(stride), source + size_t(y) * size_t(w), size_t(w) * 4);
    }
    cairo_surface_mark_dirty(bitmap->surface);
    return handle;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_shared<RegionObject>();
    RECT r = normalized(left, top, right, bottom);
    if (!empty(r))
        region->rects.push_back(r);
    return static_cast<HRGN>(addObject(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN result, HRGN a, HRGN b, int mode) {
    auto out = std::dynamic_pointer_cast<RegionObject>(object(result));
    auto ra = std::dynamic_pointer_cast<RegionObject>(object(a));
    auto rb = std::dynamic_pointer_cast<RegionObject>(object(b));
    if (!out || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    switch (mode) {
    case RGN_AND:
        out->rects = intersect(ra->rects, rb->rects);
        break;
    case RGN_OR:
        out->rects = unite(ra->rects, rb->rects);
        break;
    case RGN_XOR:
        out->rects = unite(subtract(ra->rects, rb->rects), subtract(rb->rects, ra->rects));
        break;
    case RGN_DIFF:
        out->rects = subtract(ra->rects, rb->rects);
        break;
    case RGN_COPY:
        out->rects = ra->rects;
        break;
    default:
        return ERROR;
    }
    return regionKind(out->rects);
}

int GetRgnBox(HRGN handle, RECT* rect) {
    auto region = std::dynamic_pointer_cast<RegionObject>(object(handle));
    if (!region || !rect)
        return ERROR;
    *rect = box(region->rects);
    return regionKind(region->rects);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
    auto region = std::dynamic_pointer_cast<RegionObject>(object(handle));
    if (!region)
        return FALSE;
    for (const RECT& r : region->rects)
        if (PtInRect(&r, POINT{x, y}))
            return TRUE;
    return FALSE;
}

HGDIOBJ GetStockObject(int index) {
    auto& stock = registry().stock;
    if (index < 0 || size_t(index) >= stock.size())
        return nullptr;
    if (!stock[0]) {
        auto brush = [](COLORREF color, UINT style) {
            auto b = std::make_shared<Brush>();
            b->color = color;
            b->style = style;
            return addObject(b);
        };
        auto pen = [](COLORREF color, int style) {
            auto p = std::make_shared<Pen>();
            p->color = color;
            p->style = style;
            return addObject(p);
        };
        stock[WHITE_BRUSH] = brush(0xFFFFFF, BS_SOLID);
        stock[LTGRAY_BRUSH] = brush(0xC0C0C0, BS_SOLID);
        stock[GRAY_BRUSH] = brush(0x808080, BS_SOLID);
        stock[DKGRAY_BRUSH] = brush(0x404040, BS_SOLID);
        stock[BLACK_BRUSH] = brush(0, BS_SOLID);
        stock[NULL_BRUSH] = brush(0, BS_NULL);
        stock[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
        stock[BLACK_PEN] = pen(0, PS_SOLID);
        stock[NULL_PEN] = pen(0, PS_NULL);
        stock[DC_BRUSH] = brush(0xFFFFFF, BS_SOLID);
        stock[DC_PEN] = pen(0, PS_SOLID);
        stock[SYSTEM_FONT] = addObject(defaultFont());
        stock[DEFAULT_GUI_FONT] = stock[SYSTEM_FONT];
    }
    return stock[size_t(index)];
}

namespace {

bool isStock(HGDIOBJ handle) {
    auto& stock = registry().stock;
    return handle && std::find(stock.begin(), stock.end(), handle) != stock.end();
}

HGDIOBJ handleOf(const std::shared_ptr<Object>& o) {
    // An object deleted while selected has no handle any more; its pointer still names it.
    return o.get();
}

} // namespace

HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
    Dc* context = dc(handle);
    auto o = object(objectHandle);
    if (!context || !o)
        return nullptr;
    State& s = context->state;
    switch (o->type) {
    case OBJ_PEN: {
        HGDIOBJ previous = handleOf(s.pen);
        s.pen = std::static_pointer_cast<Pen>(o);
        return previous;
    }
    case OBJ_BRUSH: {
        HGDIOBJ previous = handleOf(s.brush);
        s.brush = std::static_pointer_cast<Brush>(o);
        return previous;
    }
    case OBJ_FONT: {
        HGDIOBJ previous = handleOf(s.font);
        s.font = std::static_pointer_cast<Font>(o);
        return previous;
    }
    case OBJ_BITMAP: {
        if (!context->memory)
            return nullptr;
        HGDIOBJ previous = handleOf(s.bitmap);
        s.bitmap = std::static_pointer_cast<Bitmap>(o);
        return previous;
    }
    case OBJ_REGION:
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(handle, static_cast<HRGN>(objectHandle))));
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    Dc* context = dc(handle);
    if (!context)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return context->state.pen.get();
    case OBJ_BRUSH:
        return context->state.brush.get();
    case OBJ_FONT:
        return context->state.font.get();
    case OBJ_BITMAP:
        return context->state.bitmap.get();
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ handle) {
    if (isStock(handle))
        return TRUE;
    for (auto& [index, brush] : registry().sysBrushes)
        if (brush == handle)
            return TRUE;
    return registry().objects.erase(handle) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ handle, int size, void* buffer) {
    auto o = object(handle);
    if (!o)
        return 0;
    auto give = [&](const auto& value) {
        if (!buffer)
            return int(sizeof(value));
        if (size < int(sizeof(value)))
            return 0;
        std::memcpy(buffer, &value, sizeof(value));
        return int(sizeof(value));
    };
    switch (o->type) {
    case OBJ_FONT:
        return give(static_cast<Font&>(*o).logFont);
    case OBJ_BITMAP: {
        auto& b = static_cast<Bitmap&>(*o);
        BITMAP info{0,
                    b.width,
                    b.height,
                    cairo_image_surface_get_stride(b.surface),
                    1,
                    32,
                    cairo_image_surface_get_data(b.surface)};
        return give(info);
    }
    case OBJ_BRUSH: {
        auto& b = static_cast<Brush&>(*o);
        return give(LOGBRUSH{b.style, b.color, uintptr_t(b.hatch)});
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ handle) {
    if (auto o = object(handle))
        return o->type;
    if (Dc* context = dc(static_cast<HDC>(handle)))
        return context->memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

#define DC_ATTRIBUTE(Setter, Getter, Type, field, invalid)                                                   \
    Type Setter(HDC handle, Type value) {                                                                    \
        Dc* context = dc(handle);                                                                            \
        if (!context)                                                                                        \
            return invalid;                                                                                  \
        Type previous = context->state.field;                                                                \
        context->state.field = value;                                                                        \
        return previous;                                                                                     \
    }                                                                                                        \
    Type Getter(HDC handle) {                                                                                \
        Dc* context = dc(handle);                                                                            \
        return context ? context->state.field : invalid;                                                     \
    }

DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
DC_ATTRIBUTE(SetBkMode, GetBkMode, int, bkMode, 0)
DC_ATTRIBUTE(SetROP2, GetROP2, int, rop2, 0)
DC_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, textAlign, 0xFFFFFFFFu)
#undef DC_ATTRIBUTE

COLORREF SetDCBrushColor(HDC handle, COLORREF color) {
    Dc* context = dc(handle);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->state.dcBrushColor, color);
}

COLORREF SetDCPenColor(HDC handle, COLORREF color) {
    Dc* context = dc(handle);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->state.dcPenColor, color);
}

namespace {

BOOL setOrigin(HDC handle, POINT State::*field, int x, int y, POINT* previous, bool relative) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    POINT& origin = context->state.*field;
    if (previous)
        *previous = origin;
    origin = relative ? POINT{origin.x + x, origin.y + y} : POINT{x, y};
    return TRUE;
}

BOOL getOrigin(HDC handle, POINT State::*field, POINT* origin) {
    Dc* context = dc(handle);
    if (!context || !origin)
        return FALSE;
    *origin = context->state.*field;
    return TRUE;
}

// A logical rectangle in device coordinates (without the device origin: the clip region's space).
RECT toDevice(const Dc& context, int left, int top, int right, int bottom) {
    int dx = context.state.viewportOrg.x - context.state.windowOrg.x;
    int dy = context.state.viewportOrg.y - context.state.windowOrg.y;
    RECT r = normalized(left, top, right, bottom);
    OffsetRect(&r, dx, dy);
    return r;
}

Region fullClip(const Dc& context) {
    auto bitmap = context.target();
    if (!bitmap)
        return {};
    if (context.memory)
        return Region{RECT{0, 0, bitmap->width, bitmap->height}};
    RECT b = context.bounds;
    OffsetRect(&b, -context.origin.x, -context.origin.y);
    return Region{b};
}

} // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    return setOrigin(dc, &State::viewportOrg, x, y, previous, false);
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
    return getOrigin(dc, &State::viewportOrg, origin);
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
    return setOrigin(dc, &State::viewportOrg, dx, dy, previous, true);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    return setOrigin(dc, &State::windowOrg, x, y, previous, false);
}

BOOL GetWindowOrgEx(HDC dc, POINT* origin) {
    return getOrigin(dc, &State::windowOrg, origin);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    Dc* context = dc(handle);
    if (!context)
        return ERROR;
    Region current = context->state.clip ? *context->state.clip : fullClip(*context);
    context->state.clip = intersect(current, toDevice(*context, left, top, right, bottom));
    return regionKind(*context->state.clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
    Dc* context = dc(handle);
    if (!context)
        return ERROR;
    Region current = context->state.clip ? *context->state.clip : fullClip(*context);
    context->state.clip = subtract(current, toDevice(*context, left, top, right, bottom));
    return regionKind(*context->state.clip);
}

int SelectClipRgn(HDC handle, HRGN regionHandle) {
    Dc* context = dc(handle);
    if (!context)
        return ERROR;
    if (!regionHandle) {
        context->state.clip.reset();
        return SIMPLEREGION;
    }
    auto region = std::dynamic_pointer_cast<RegionObject>(object(regionHandle));
    if (!region)
        return ERROR;
    context->state.clip = region->rects;
    return regionKind(region->rects);
}

int GetClipBox(HDC handle, RECT* rect) {
    Dc* context = dc(handle);
    if (!context || !rect)
        return ERROR;
    Region clip =
        context->state.clip ? intersect(*context->state.clip, fullClip(*context)) : fullClip(*context);
    *rect = box(clip);
    int dx = context->state.viewportOrg.x - context->state.windowOrg.x;
    int dy = context->state.viewportOrg.y - context->state.windowOrg.y;
    OffsetRect(rect, -dx, -dy);
    return regionKind(clip);
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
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
            double cy = y + 0.5;
            crossings.clear();
            for (int i = 0; i < count; ++i) {
                POINT a = points[i], b = points[(i + 1) % count];
                if ((a.y <= cy) == (b.y <= cy))
                    continue;
                crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                int from = int(std::ceil(crossings[i] - 0.5)), to = int(std::ceil(crossings[i + 1] - 0.5));
                fillBrush(*context, t, RECT{from, y, to, y + 1}, *brush, context->state.rop2);
            }
        }
    }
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
    if (!lines.drawing()) {
        if (brush)
            fillBrush(*context, t, r, *brush, context->state.rop2);
        return TRUE;
    }
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    if (brush)
        fillBrush(*context, t, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, *brush,
                  context->state.rop2);
    int l = r.left, tp = r.top, rt = r.right - 1, bt = r.bottom - 1;
    if (rt == l || bt == tp) {
        lines.line(l, tp, rt, bt, true);
        return TRUE;
    }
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
    if (a <= 0 || b <= 0)
        return TRUE;
    drawShape(*context, r, [&](int x, int y) {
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
    double a = std::min(width, int(r.right - r.left)) / 2.0,
           b = std::min(height, int(r.bottom - r.top)) / 2.0;
    drawShape(*context, r, [&](int x, int y) {
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return false;
        if (a <= 0 || b <= 0)
            return true;
        double px = x + 0.5, py = y + 0.5;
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
    if (!o && reinterpret_cast<uintptr_t>(brushHandle) >= 1 && reinterpret_cast<uintptr_t>(brushHandle) <= 31)
        o = object(GetSysColorBrush(int(reinterpret_cast<uintptr_t>(brushHandle) - 1)));
    auto brush = std::dynamic_pointer_cast<Brush>(o);
    if (!context || !rect || !brush)
        return FALSE;
    Target t(*context);
    if (!t.valid())
        return FALSE;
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
        if ((x + y) % 2 == 0)
            plot(t, t.sx(x), t.sy(y), 0xFFFFFFFFu, R2_XORPEN);
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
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
    RECT r = normalized(t.sx(x), t.sy(y), t.sx(x + width), t.sy(y + height));
    auto brush = currentBrush(*context);
    for (const RECT& c : t.clip()) {
        RECT i = intersect(r, c);
        for (int py = i.top; py < i.bottom; ++py) {
            for (int px = i.left; px < i.right; ++px) {
                uint32_t pattern = 0;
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
    if (!needsSource)
        return PatBlt(dst, x, y, width, height, rop);
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return TRUE;
    int sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    int sx0 = srcWidth < 0 ? srcX + srcWidth : srcX, sy0 = srcHeight < 0 ? srcY + srcHeight : srcY;
    std::vector<bool> present;
    std::vector<uint32_t> pixels = readSource(*source, sx0, sy0, sw, sh, present);
    bool flipX = (width < 0) != (srcWidth < 0), flipY = (height < 0) != (srcHeight < 0);
    int dw = std::abs(width), dh = std::abs(height);
    int dx0 = width < 0 ? x + width : x, dy0 = height < 0 ? y + height : y;
    Target t(*target);
    if (!t.valid())
        return FALSE;
    auto brush = currentBrush(*target);
    for (int row = 0; row < dh; ++row) {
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
            unsigned alpha = (blend.AlphaFormat & AC_SRC_ALPHA) ? (s >> 24) : 255;
            uint32_t* d = t.at(px, py);
            uint32_t out = 0xFF000000u;
            // A premultiplied source channel counts fully; the destination keeps what the source leaves.
            for (int shift = 0; shift < 24; shift += 8) {
                unsigned sc = (s >> shift) & 0xFF, dcValue = (*d >> shift) & 0xFF;
                unsigned value = (sc * constant * 255 + dcValue * (65025 - alpha * constant)) / 65025;
                out |= std::min(value, 255u) << shift;
            }
            *d = out;
        }
    }
    return TRUE;
}

namespace win {

uint32_t* bitmapBits(HBITMAP handle, int* width, int* height, int* stride) {
    auto bitmap = std::dynamic_pointer_cast<Bitmap>(object(handle));
    if (!bitmap)
        return nullptr;
    cairo_surface_flush(bitmap->surface);
    if (width)
        *width = bitmap->width;
    if (height)
        *height = bitmap->height;
    if (stride)
        *stride = cairo_image_surface_get_stride(bitmap->surface) / 4;
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(bitmap->surface));
}

bool writePng(HBITMAP handle, const std::filesystem::path& path, std::string* error) {
    auto bitmap = std::dynamic_pointer_cast<Bitmap>(object(handle));
    if (!bitmap) {
        if (error)
            *error = "not a bitmap";
        return false;
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    cairo_surface_flush(bitmap->surface);
    cairo_status_t status = cairo_surface_write_to_png(bitmap->surface, temporary.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        if (error)
            *error = cairo_status_to_string(status);
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        if (error)
            *error = renameError.message();
        return false;
    }
    return true;
}

HBITMAP snapshotWindow(HWND window) {
    if (!IsWindow(window))
        return nullptr;
    processMessages();
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    HBITMAP bitmap =
        CreateCompatibleBitmap(nullptr, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    HDC source = GetDC(window);
    HDC target = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(target, bitmap);
    BitBlt(target, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    SelectObject(target, previous);
    DeleteDC(target);
    ReleaseDC(window, source);
    return bitmap;
}

size_t gdiObjectCount() {
    auto& r = registry();
    std::set<HGDIOBJ> stock(r.stock.begin(), r.stock.end());
    stock.erase(nullptr);
    return r.objects.size() + r.dcs.size() - stock.size() - r.sysBrushes.size();
}

} // namespace win
