/*
 * Implements a GDI subset in software: drawing contexts, pens, brushes, fonts, bitmaps and regions
 * live in one process-wide registry, and pixels live in cairo image surfaces. A handle is the
 * address of its object, looked up in the registry's maps before use. Creation functions register
 * an object, SelectObject shares it into a DC's state, and a Target then turns that state into a
 * surface, an offset and a clip for pixel writes. A window DC paints into a bitmap shared by its
 * whole top-level window, while a memory DC paints into the bitmap selected into it. Clip regions
 * are kept in device coordinates relative to the window, and the window's place on the shared
 * surface is added when a Target is made.
 */
#include "platform/win/Gdi.h"
#include "platform/win/Atomic_write.h"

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
#include <utility>

namespace win::gdi {

namespace {

// The maps hold one owning reference per entry. Contexts hold further references to what is
// selected in them, so erasing an object here takes away its handle while a DC can still draw with
// it.
struct Registry {
    std::map<void*, std::shared_ptr<Object>> objects;
    std::map<void*, std::unique_ptr<Dc>> dcs;
    std::map<HWND, std::shared_ptr<Bitmap>> backing; // per top-level window
    // Filled in one go by GetStockObject. Twenty slots reach DC_PEN, index 19, and slots without
    // an object stay null.
    std::array<HGDIOBJ, 20> stock{};
    std::map<int, HBRUSH> sysBrushes;
};

void releaseAll();

// Never destroyed, so that handles released by other objects at exit still find it (empty by then).
Registry& registry() {
    // The map destructors would otherwise run during static destruction, when other static objects
    // may still be giving handles back.
    static Registry* instance = new Registry;
    // The static initialiser registers the exit handler once, on first use. releaseAll calls
    // registry() again at exit, by which time both statics are already initialised.
    static const bool cleanup = std::atexit(releaseAll) == 0;
    (void)cleanup;
    return *instance;
}

// At exit: every object goes, then the font libraries' caches, so that leak checks see a clean process.
// Handles still held elsewhere only fail to find their object afterwards.
void releaseAll() {
    // Contexts go first because they share ownership of pens, fonts and bitmaps. Cairo's static
    // data may be reset only when no surface or font is still in use, and fontconfig is shut down
    // last because cairo's fonts rely on it.
    Registry& r = registry();
    r.dcs.clear();
    r.backing.clear();
    r.objects.clear();
    // The handles would otherwise point at destroyed objects. A null slot 0 also tells
    // GetStockObject that the table isn't built.
    r.stock = {};
    r.sysBrushes.clear();
    releaseDefaultFont();
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace

// Sizes below one are raised to one in both the surface and the recorded fields, so a window of
// size 0 by 0 still has a 1 by 1 surface. backingStore applies the same limit when it compares
// sizes.
Bitmap::Bitmap(int width, int height)
    : Object(OBJ_BITMAP),
      surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))),
      width(std::max(width, 1)), height(std::max(height, 1)) {}

Bitmap::~Bitmap() {
    cairo_surface_destroy(surface);
}

// Looks the handle up as a plain key without dereferencing it, so null or an unknown pointer gives
// null. The result is a borrowed pointer that DeleteDC invalidates.
Dc* dc(HDC handle) {
    auto it = registry().dcs.find(handle);
    return it == registry().dcs.end() ? nullptr : it->second.get();
}

// Returns a shared reference, so the object outlives a DeleteObject made while the caller still
// uses it. Callers check the type tag or use a dynamic cast, because one map holds all kinds of
// object.
std::shared_ptr<Object> object(HGDIOBJ handle) {
    auto it = registry().objects.find(handle);
    return it == registry().objects.end() ? nullptr : it->second;
}

// The address is taken before the pointer is moved from. Adding the same object twice overwrites
// its own entry and gives the same handle.
HGDIOBJ addObject(std::shared_ptr<Object> object) {
    HGDIOBJ handle = object.get();
    registry().objects[handle] = std::move(object);
    return handle;
}

namespace {

// Clips each rectangle separately and drops the empty results, so an empty intersection is a
// region with no rectangles.
Region overlap(const Region& region, const RECT& r) {
    Region out;
    for (const RECT& a : region)
        if (RECT i = intersect(a, r); !empty(i))
            out.push_back(i);
    return out;
}

// Intersects each pair of rectangles. If neither input overlaps itself, the pieces don't overlap
// each other either.
Region overlap(const Region& a, const Region& b) {
    Region out;
    for (const RECT& r : b)
        for (const RECT& i : overlap(a, r))
            out.push_back(i);
    return out;
}

// Replaces each rectangle that the cut touches with up to four pieces: full-width bands above and
// below, then the left and right parts between them. Cutting {2,3,6,7} from {0,0,10,10} gives
// {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and {6,3,10,7}, whose areas 30 + 30 + 8 + 16 make 100 - 16.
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

// Each cut works on what the previous one left, so the number of pieces can grow with each
// rectangle of b.
Region subtract(const Region& a, const Region& b) {
    Region out = a;
    for (const RECT& r : b)
        out = subtract(out, r);
    return out;
}

// Appends just the parts of b that lie outside a, which keeps the result free of overlaps when
// both inputs are. Adjoining rectangles aren't merged.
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

// The running box is both input and output of UnionRect, which works because UnionRect computes
// its result before storing it.
RECT box(const Region& region) {
    if (region.empty())
        return RECT{0, 0, 0, 0};
    RECT b = region.front();
    for (const RECT& r : region)
        UnionRect(&b, &b, &r);
    return b;
}

// Judges by the number of rectangles, not by the shape they form: {0,0,5,5} beside {5,0,10,5}
// counts as COMPLEXREGION.
int regionKind(const Region& region) {
    return region.empty() ? NULLREGION : region.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

// Prepares direct pixel access to the bitmap behind a DC. With no bitmap it returns early with
// nothing to paint on, and the destructor tests for that.
Target::Target(Dc& dc) {
    auto bitmap = dc.target();
    if (!bitmap)
        return;
    surface_ = bitmap->surface;
    // Cairo must finish its pending drawing before the pixels are touched directly. The matching
    // mark_dirty call is in the destructor, so a Target should be gone before cairo draws on the
    // surface again.
    cairo_surface_flush(surface_);
    data_ = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
    // Cairo gives the stride in bytes and an ARGB32 pixel takes four, so dividing by 4 gives the
    // step between rows in pixels.
    stride_ = cairo_image_surface_get_stride(surface_) / 4;
    width_ = bitmap->width;
    height_ = bitmap->height;
    const State& s = dc.state;
    // Added to a logical point, this gives a surface position. With origin (8,30), viewport origin
    // (5,0) and window origin (0,10), logical (10,20) lands on (23,40).
    offset_ =
        POINT{dc.origin.x + s.viewportOrg.x - s.windowOrg.x, dc.origin.y + s.viewportOrg.y - s.windowOrg.y};
    // The visible region of a window DC is already in surface coordinates. Intersecting it with
    // the bitmap's rectangle keeps writes inside the pixel buffer even when a window reaches
    // beyond its top-level window.
    Region bounds =
        dc.memory ? Region{RECT{0, 0, width_, height_}} : overlap(dc.visible, RECT{0, 0, width_, height_});
    // The selected clip is relative to the window, so it is moved by the DC origin before it meets
    // the bounds. A clip that is set but empty lets nothing through, unlike one that isn't set.
    clip_ = s.clip ? overlap(translate(*s.clip, dc.origin.x, dc.origin.y), bounds) : bounds;
}

Target::~Target() {
    // Tells cairo that the pixels changed behind its back, so it doesn't use cached contents.
    if (surface_)
        cairo_surface_mark_dirty(surface_);
}

// Right and bottom edges are excluded, so a pixel on the border between two adjoining rectangles
// belongs to one of them.
bool Target::visible(int x, int y) const {
    for (const RECT& r : clip_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Takes surface coordinates, not logical ones, and overwrites whole pixels without blending. The
// rectangle is cut to each clip rectangle first, so the inner loop needs no test per pixel.
void fillSolid(Target& target, RECT rect, uint32_t pixel) {
    for (const RECT& c : target.clip()) {
        RECT r = intersect(rect, c);
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(target.at(r.left, y), target.at(r.right, y), pixel);
    }
}

namespace {

std::shared_ptr<Bitmap> backingStore(HWND top) {
    auto& stores = registry().backing;
    // Drops the surfaces of windows that no longer exist. This comes before the reference into the
    // map is taken below, so that reference can't be erased.
    std::erase_if(stores, [](auto& entry) { return !IsWindow(entry.first); });
    win::detail::Window* w = win::detail::find(top);
    if (!w)
        return nullptr;
    auto& store = stores[top];
    // Compares with the sizes raised to one, as the Bitmap constructor does. Otherwise a window of
    // width 0 would differ from its 1-pixel store on each call and be rebuilt every time.
    if (!store || store->width != std::max(w->width, 1) || store->height != std::max(w->height, 1)) {
        auto resized = std::make_shared<Bitmap>(w->width, w->height);
        cairo_t* cr = cairo_create(resized->surface);
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0); // the face colour of a new window
        cairo_paint(cr);
        // The old picture is painted over the face colour from the top left corner, so a growing
        // window keeps its contents and shows the face colour in the new area. A shrinking one
        // loses what falls outside.
        if (store) {
            cairo_set_source_surface(cr, store->surface, 0, 0);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        store = resized;
    }
    return store;
}

// Gives a context its starting pen, brush and font, then hands ownership to the registry. The
// casts need no check because the stock index fixes the type, and DeleteObject leaves stock
// entries in place for the lookup to find.
HDC newDc(std::unique_ptr<Dc> context) {
    State& s = context->state;
    s.pen = std::static_pointer_cast<Pen>(object(GetStockObject(BLACK_PEN)));
    s.brush = std::static_pointer_cast<Brush>(object(GetStockObject(WHITE_BRUSH)));
    s.font = defaultFont();
    // Read before the move, which empties the unique_ptr. Moving ownership doesn't change the
    // address.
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

// Null counts as empty, and so does a rectangle with swapped edges.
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
    // Built in a local first, so result may be the same rectangle as a or b. Rectangles that just
    // touch, such as {0,0,5,5} and {5,0,9,5}, give left 5 and right 5, which is empty and is
    // stored as all zeros.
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
    // An empty rectangle adds nothing. Without this case, the union of {0,0,0,0} and {50,50,60,60}
    // would stretch back to the corner at 0,0.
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
    // The product of two ints fits in 64 bits, so the multiplication can't overflow.
    int64_t product = int64_t(number) * numerator;
    // Integer division drops the fraction, so half the divisor is first added in the direction
    // away from zero. For 7 * 1 / 2 that is (7 + 1) / 2 = 4, and for -7 * 1 / 2 it is (-7 - 1) / 2
    // = -4.
    int64_t half = std::abs(int64_t(denominator)) / 2;
    // Rounds half away from zero, as Windows does.
    int64_t result = ((product < 0) != (denominator < 0))
                         ? (product - (product < 0 ? half : -half)) / denominator
                         : (product + (product < 0 ? -half : half)) / denominator;
    return int(result);
}

DWORD GetSysColor(int index) {
    // Indexed directly by the COLOR_ constants, so the order matters: entry 13, COLOR_HIGHLIGHT,
    // is RGB(0, 120, 215).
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

// Creates one brush per index on first request and returns the same handle afterwards. Callers
// don't own it: DeleteObject reports success but keeps it, so the cached handle stays valid.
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
    // A new memory DC starts with a 1 by 1 bitmap, so it has a target before a real one is
    // selected. The state alone owns this bitmap, and it has no entry in the registry.
    context->state.bitmap = std::make_shared<Bitmap>(1, 1);
    return newDc(std::move(context));
}

BOOL DeleteDC(HDC handle) {
    // Erasing the entry destroys the context and releases what was selected or saved in it. An
    // object already deleted by handle is freed here if this was its last user.
    return registry().dcs.erase(handle) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
    using win::detail::find;
    win::detail::Window* w = find(window);
    if (!w)
        return nullptr;
    HWND top = win::detail::topLevel(window);
    // Child windows have no surface of their own, so the store is fetched for the top-level
    // window.
    auto store = backingStore(top);
    if (!store)
        return nullptr;
    auto context = std::make_unique<Dc>();
    context->memory = false;
    context->window = window;
    context->backing = store;
    POINT origin = win::detail::screenOrigin(*w);
    POINT topOrigin = win::detail::screenOrigin(*find(top));
    // Where the window starts on the shared surface. A child at screen (110,80) in a top-level
    // window at (100,50) gets origin (10,30).
    context->origin = POINT{origin.x - topOrigin.x, origin.y - topOrigin.y};
    auto onSurface = [&topOrigin](const win::detail::Window& of) {
        POINT o = win::detail::screenOrigin(of);
        return RECT{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + of.width,
                    o.y - topOrigin.y + of.height};
    };
    // The loop that follows stops before the top-level window, whose limits are applied by Target
    // through the size of the bitmap.
    RECT bounds = onSurface(*w);
    // A child shows only within its parents.
    for (win::detail::Window* p = find(w->parent); p && p->handle != top; p = find(p->parent))
        bounds = intersect(bounds, onSurface(*p));
    context->bounds = bounds;
    // Pop-up windows share their owner's surface here, so the ones above the window, or above any of
    // its parents, are cut out: one window's painting never lands on another.
    Region visible{bounds};
    // Climbs from the window towards the top level. At each step the siblings listed before the
    // current window lie above it, so the search stops on reaching the window itself. Visible
    // siblings without WS_CHILD are cut out, while child siblings are left in and can be painted
    // over.
    for (win::detail::Window* below = w; below && below->handle != top; below = find(below->parent)) {
        win::detail::Window* parent = find(below->parent);
        if (!parent)
            break;
        for (HWND sibling : parent->children) {
            if (sibling == below->handle)
                break;
            win::detail::Window* above = find(sibling);
            if (above && (above->style & WS_VISIBLE) && !(above->style & WS_CHILD))
                visible = subtract(visible, onSurface(*above));
        }
    }
    context->visible = std::move(visible);
    return newDc(std::move(context));
}

int ReleaseDC(HWND, HDC handle) {
    return DeleteDC(handle);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    // The update area and erase flag are copied before ValidateRect, because validating discards
    // the pending update.
    RECT update{0, 0, 0, 0};
    BOOL erase = FALSE;
    if (win::detail::Window* w = win::detail::find(window)) {
        if (w->invalid)
            update = *w->invalid;
        erase = w->erase;
    }
    // Done before the DC is requested, so a failing GetDC doesn't leave the window asking to be
    // painted again.
    ValidateRect(window, nullptr);
    HDC handle = GetDC(window);
    if (!handle)
        return nullptr;
    // The clip is in place before WM_ERASEBKGND is sent, so the erase is held to the update area
    // too. An empty update sets no clip. A nonzero answer means the background was erased, and
    // fErase then reports FALSE.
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
    // Sizes describe the bitmap being drawn on. An unknown handle, or a DC without a bitmap,
    // reports a 1920 by 1080 screen.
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
    // Copies the whole state, including shared references, so a saved pen or font survives being
    // deleted. The number returned is the new depth, counted from 1.
    context->saved.push_back(context->state);
    return int(context->saved.size());
}

BOOL RestoreDC(HDC handle, int savedDc) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    // A negative number counts back from the newest save. With three saved, -1 gives 3 - 1 + 1 =
    // 3, the latest, and -3 gives the first. Zero ends up below 1 and is refused.
    int level = savedDc < 0 ? int(context->saved.size()) + savedDc + 1 : savedDc;
    if (level < 1 || level > int(context->saved.size()))
        return FALSE;
    context->state = context->saved[size_t(level - 1)];
    // Discards the restored level and those saved after it, so the same level can't be restored
    // twice.
    context->saved.resize(size_t(level - 1));
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto pen = std::make_shared<Pen>();
    // Flag bits outside the style mask are dropped, and a style number beyond PS_INSIDEFRAME falls
    // back to a solid line.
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
    // Unlike CreatePen, a geometric pen keeps its width even when dashed, while a cosmetic one is
    // a single pixel. A width of 0, or one that turns negative as an int, becomes 1.
    pen->width = pen->geometric ? std::max<int>(int(width), 1) : 1;
    pen->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor & 0xFFFFFF;
    // A null brush means nothing to draw with, so it overrides whatever line style was asked for.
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

// Copies the pixels, so the bitmap can be changed or deleted afterwards without affecting the
// brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    int width = 0, height = 0, stride = 0;
    uint32_t* bits = win::bitmapBits(bitmap, &width, &height, &stride);
    if (!bits)
        return nullptr;
    auto brush = std::make_shared<Brush>();
    brush->style = BS_PATTERN;
    brush->patternWidth = width;
    brush->patternHeight = height;
    // A plain static cast is enough, because bitmapBits returned pixels and so the handle is known
    // to be a bitmap.
    brush->monochrome = std::static_pointer_cast<Bitmap>(object(bitmap))->monochrome;
    // Rows are copied one by one to leave out any padding at their ends. The pattern is therefore
    // packed, with pixel (x,y) at y * width + x.
    for (int y = 0; y < height; ++y)
        brush->pattern.insert(brush->pattern.end(), bits + size_t(y) * size_t(stride),
                              bits + size_t(y) * size_t(stride) + size_t(width));
    return static_cast<HBRUSH>(addObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
    if (!logBrush)
        return nullptr;
    // The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle
    // for BS_PATTERN.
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
    // When the size is too large or memory runs out, cairo returns a surface in an error state
    // rather than null. Checking before registration means no handle is given out for it.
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
    // The source rows are packed, while a surface row may be longer than the width, so each row is
    // copied on its own. With depths other than 32 and 1 the data is ignored and the bitmap keeps
    // its initial contents.
    if (bits && bitsPerPixel == 32) {
        const auto* source = static_cast<const uint32_t*>(bits);
        for (int y = 0; y < h; ++y)
            std::memcpy(data + size_t(y) * size_t(stride), source + size_t(y) * size_t(w), size_t(w) * 4);
    }
    if (bitsPerPixel == 1) {
        // Rows of whole 16-bit words, the leftmost pixel in the highest bit.
        bitmap->monochrome = true;
        const auto* source = static_cast<const uint8_t*>(bits);
        // Rounds up to whole 16-bit words: 16 pixels take 2 bytes and 17 take 4.
        size_t rowBytes = (size_t(w) + 15) / 16 * 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel 10 of a row is in byte 1, shifted down by 7 - 2 = 5. Without source data
                // all pixels count as off, which gives opaque black rather than transparent.
                bool on = source && (source[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1;
                data[size_t(y) * size_t(stride) + size_t(x)] = on ? 0xFFFFFFFFu : 0xFF000000u;
            }
    }
    cairo_surface_mark_dirty(bitmap->surface);
    return handle;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_shared<RegionObject>();
    // Corners may come in any order. A rectangle without area still gives a valid handle to an
    // empty region, which can serve as the result of CombineRgn.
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
    // The result region must already exist, and b is needed except for RGN_COPY. On an error the
    // result keeps its old rectangles.
    if (!out || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    // The helpers build a new region before it is assigned, so result may be the same handle as a
    // or b.
    switch (mode) {
    case RGN_AND:
        out->rects = overlap(ra->rects, rb->rects);
        break;
    case RGN_OR:
        out->rects = unite(ra->rects, rb->rects);
        break;
    case RGN_XOR:
        // The two differences can't overlap. For {0,0,10,10} and {5,0,15,10} they are {0,0,5,10}
        // and {10,0,15,10}, leaving out the shared middle.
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
    // Slot 0 is WHITE_BRUSH, filled together with the rest, so one test tells whether the table
    // exists. An index in range without an object, such as SYSTEM_FIXED_FONT, still returns null.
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
        // Two indexes share one handle here, which gdiObjectCount allows for.
        stock[DEFAULT_GUI_FONT] = stock[SYSTEM_FONT];
    }
    return stock[size_t(index)];
}

namespace {

bool isStock(HGDIOBJ handle) {
    auto& stock = registry().stock;
    // The test for null is needed because unused slots hold null and would match it.
    return handle && std::find(stock.begin(), stock.end(), handle) != stock.end();
}

HGDIOBJ handleOf(const std::shared_ptr<Object>& o) {
    // An object deleted while selected has no handle any more; its pointer still names it.
    return o.get();
}

} // namespace

HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
    Dc* context = dc(handle);
    // Resolved before the switch, so a deleted or unknown handle changes nothing and gives null.
    auto o = object(objectHandle);
    if (!context || !o)
        return nullptr;
    State& s = context->state;
    switch (o->type) {
    case OBJ_PEN: {
        // The old pointer is read before the assignment, which may release the last reference to
        // that object. The caller gets it back to select again later.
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
        // The bitmap of a window DC is its window's shared surface and can't be swapped.
        if (!context->memory)
            return nullptr;
        HGDIOBJ previous = handleOf(s.bitmap);
        s.bitmap = std::static_pointer_cast<Bitmap>(o);
        return previous;
    }
    case OBJ_REGION:
        // For regions the returned value is the region kind, not the previous object. The
        // rectangles are copied, so the region isn't kept selected.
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
    // Shared objects report success but stay registered, since other callers and the cached tables
    // still use their handles.
    if (isStock(handle))
        return TRUE;
    for (auto& [index, brush] : registry().sysBrushes)
        if (brush == handle)
            return TRUE;
    // Removes the handle and the registry's reference. A DC that has the object selected keeps it
    // alive until something else is selected or the DC goes.
    return registry().objects.erase(handle) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ handle, int size, void* buffer) {
    auto o = object(handle);
    if (!o)
        return 0;
    // A null buffer asks for the size needed. A buffer that is too small gets nothing and the
    // result is 0, so a structure is never half written.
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
        // The width in bytes is cairo's stride, unlike bitmapBits, which counts it in pixels. The
        // last field points at the live pixels, not at a copy.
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
    // Contexts are kept in a separate map, so they are tried once the object lookup has failed.
    if (Dc* context = dc(static_cast<HDC>(handle)))
        return context->memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

// Generates a setter that returns the previous value and a getter for one field of the DC's state.
// As the field is part of State, SaveDC and RestoreDC cover it. Values are stored without
// checking.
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

// The last argument is returned for an unknown DC and must not be a usable value. Zero is no
// background mode or raster operation, but it is a valid text alignment, so that one uses all bits
// set.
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
    // Kept in this DC's state, so the shared DC_BRUSH object and other contexts are unaffected.
    return std::exchange(context->state.dcBrushColor, color);
}

COLORREF SetDCPenColor(HDC handle, COLORREF color) {
    Dc* context = dc(handle);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->state.dcPenColor, color);
}

namespace {

// The member pointer chooses between the viewport and the window origin, so one function serves
// both. The old value is stored before the change, and relative adds x and y to it.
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
    // With viewport origin (10,0) and window origin (0,5), the rectangle (20,20,0,0) is first put
    // in order as {0,0,20,20} and then moved to {10,-5,30,15}.
    int dx = context.state.viewportOrg.x - context.state.windowOrg.x;
    int dy = context.state.viewportOrg.y - context.state.windowOrg.y;
    RECT r = normalized(left, top, right, bottom);
    OffsetRect(&r, dx, dy);
    return r;
}

// What a DC can draw on when no clip is set, in the same space as the stored clip. The visible
// region is in surface coordinates, so the DC origin is taken off again. Target adds it back.
Region fullClip(const Dc& context) {
    auto bitmap = context.target();
    if (!bitmap)
        return {};
    if (context.memory)
        return Region{RECT{0, 0, bitmap->width, bitmap->height}};
    return translate(context.visible, -context.origin.x, -context.origin.y);
}

} // namespace

// The parameter dc hides the lookup function of the same name here, so the handle is passed on and
// resolved in setOrigin.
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
    // No clip means no limit, which has no rectangles to work on, so the full area stands in for
    // it. The result is stored in device coordinates, and later changes of origin don't move it.
    Region current = context->state.clip ? *context->state.clip : fullClip(*context);
    context->state.clip = overlap(current, toDevice(*context, left, top, right, bottom));
    return regionKind(*context->state.clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
    Dc* context = dc(handle);
    if (!context)
        return ERROR;
    Region current = context->state.clip ? *context->state.clip : fullClip(*context);
    // If nothing remains, the clip is set but empty, and drawing stops until it is reset or
    // replaced. Intersecting further can't bring area back.
    context->state.clip = subtract(current, toDevice(*context, left, top, right, bottom));
    return regionKind(*context->state.clip);
}

int SelectClipRgn(HDC handle, HRGN regionHandle) {
    Dc* context = dc(handle);
    if (!context)
        return ERROR;
    if (!regionHandle) {
        // Removes the limit instead of storing an empty region, which would block all drawing.
        context->state.clip.reset();
        return SIMPLEREGION;
    }
    auto region = std::dynamic_pointer_cast<RegionObject>(object(regionHandle));
    if (!region)
        return ERROR;
    // Copies the rectangles as device coordinates without applying the origins, so changing or
    // deleting the region later has no effect here. The returned kind describes the region itself,
    // not how much of it is visible.
    context->state.clip = region->rects;
    return regionKind(region->rects);
}

int GetClipBox(HDC handle, RECT* rect) {
    Dc* context = dc(handle);
    if (!context || !rect)
        return ERROR;
    // A selected clip may reach outside the drawable area, so it is cut to that area before it is
    // measured.
    Region clip =
        context->state.clip ? overlap(*context->state.clip, fullClip(*context)) : fullClip(*context);
    *rect = box(clip);
    // Converts back to logical coordinates, the reverse of toDevice: with the offset (10,-5),
    // {10,-5,30,15} becomes {0,0,20,20}. An empty box is moved too and stays empty.
    int dx = context->state.viewportOrg.x - context->state.windowOrg.x;
    int dy = context->state.viewportOrg.y - context->state.windowOrg.y;
    OffsetRect(rect, -dx, -dy);
    return regionKind(clip);
}

namespace win {

// Undoes the sRGB curve for each channel, then weights them by how bright they look. The weights
// add up to 1, so black gives 0 and white gives 1.
double relativeLuminance(COLORREF color) {
    auto linear = [](uint32_t channel) {
        double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(color)) + 0.7152 * linear(GetGValue(color)) +
           0.0722 * linear(GetBValue(color));
}

double contrastRatio(COLORREF a, COLORREF b) {
    double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

SelectionColors selectionColors(COLORREF field) {
    // Windows 11's accent blues: the deep one takes white text, the light one (its dark mode's) black.
    constexpr SelectionColors deep{RGB(0x00, 0x67, 0xC0), RGB(0xFF, 0xFF, 0xFF)};
    constexpr SelectionColors light{RGB(0x4C, 0xC2, 0xFF), RGB(0x00, 0x00, 0x00)};
    // Picks the blue that stands out more from the field. On white the deep one wins with about
    // 5.7 against 2.0, and on black the light one with about 10.5 against 3.7. A tie goes to the
    // deep one.
    return contrastRatio(deep.back, field) >= contrastRatio(light.back, field) ? deep : light;
}

// Gives direct access to the pixels, with the stride in pixels rather than bytes. On a handle that
// isn't a bitmap the output values are left untouched. After writing, the caller must mark the
// surface dirty, as CreateBitmap does. The pointer is valid while the bitmap exists.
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
    cairo_surface_flush(bitmap->surface);
    std::string why;
    // The image goes to the temporary path that replaceFile passes in, and the callback's result
    // tells it whether the writing worked. Cairo's status text becomes the reason for a failure.
    bool written = replaceFile(
        path,
        [&bitmap](const std::filesystem::path& temporary, std::string& failure) {
            cairo_status_t status = cairo_surface_write_to_png(bitmap->surface, temporary.c_str());
            if (status != CAIRO_STATUS_SUCCESS)
                failure = cairo_status_to_string(status);
            return status == CAIRO_STATUS_SUCCESS;
        },
        why);
    // The caller's string is changed on failure and left alone on success, and it may be null.
    if (!written && error)
        *error = why;
    return written;
}

HBITMAP snapshotWindow(HWND window) {
    if (!IsWindow(window))
        return nullptr;
    // Pending messages, paints among them, are handled first, so the copy shows the window's
    // current contents.
    processMessages();
    // Starts at zero, so if no size can be read the bitmap still gets the minimum of 1 by 1. A
    // client rectangle begins at 0,0, which makes right and bottom its width and height.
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
    // The registry still holds the bitmap after the DC is gone. It belongs to the caller, who must
    // release it with DeleteObject.
    return bitmap;
}

size_t gdiObjectCount() {
    auto& r = registry();
    // A set counts the handle shared by the two font slots once, and the null from unused slots is
    // removed.
    std::set<HGDIOBJ> stock(r.stock.begin(), r.stock.end());
    stock.erase(nullptr);
    // Leaves what callers created and haven't released, contexts included. With 12 stock objects,
    // one system brush, one pen and one DC, this is 14 + 1 - 12 - 1 = 2. Window surfaces are kept
    // outside the object map and aren't counted.
    return r.objects.size() + r.dcs.size() - stock.size() - r.sysBrushes.size();
}

} // namespace win
