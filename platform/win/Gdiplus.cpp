// GDI+ over cairo: each fill or outline makes a cairo context on the device context's surface, clipped
// as the GDI clips and offset by its origins, without antialiasing.
#include "platform/win/Gdiplus.h"

#include "platform/win/Gdi_state.h"

#include <cmath>
#include <vector>

namespace {

// A shift of 24 picks alpha, 16 red, 8 green and 0 blue. For 0x80FF0000, shift 24 gives 128 / 255,
// about 0.5, and shift 16 gives 1.0.
double channel(ARGB color, int shift) {
    return double((color >> shift) & 0xFF) / 255.0;
}

void addStop(cairo_pattern_t* pattern, double offset, ARGB color) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, channel(color, 16), channel(color, 8),
                                      channel(color, 0), channel(color, 24));
}

double toLinear(double c) {
    return std::pow(c, 2.2);
}
double fromLinear(double c) {
    return std::pow(c, 1 / 2.2);
}

// The colour a quarter, a half ... of the way from a to b, mixed in linear light.
ARGB mixLinear(ARGB a, ARGB b, double t) {
    ARGB out = 0;
    for (int shift : {0, 8, 16}) {
        // Halfway between black and white this gives 0.5 to the power 1 / 2.2, about 0.73, so 186
        // of 255, where a plain sRGB mix would give 128.
        double c = fromLinear(toLinear(channel(a, shift)) * (1 - t) + toLinear(channel(b, shift)) * t);
        out |= ARGB(std::lround(c * 255)) << shift;
    }
    // Alpha is coverage, not light, so it is mixed straight, without the power curve.
    double alpha = channel(a, 24) * (1 - t) + channel(b, 24) * t;
    return out | ARGB(std::lround(alpha * 255)) << 24;
}

// Runs paint on a cairo context of the graphics' surface, in the context's logical coordinates.
template <class Paint> GpStatus paintOn(GpGraphics* graphics, Paint paint) {
    if (!graphics)
        return InvalidParameter;
    // The graphics object holds just the handle, so the device context is looked up again for each
    // painting call.
    win::gdi::Dc* dc = win::gdi::dc(graphics->dc);
    if (!dc)
        return InvalidParameter;
    win::gdi::Target target(*dc);
    if (!target.valid())
        return GenericError;
    cairo_t* cr = cairo_create(target.surface());
    // The clip rectangles are in surface coordinates, so they must be added before the translation
    // below. Together they form one path; with no rectangles the path is empty and cairo clips
    // everything away.
    for (const RECT& r : target.clip())
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Clipping also clears the path, so the clip rectangles do not become part of what paint fills
    // or strokes.
    cairo_clip(cr);
    cairo_translate(cr, target.offset().x, target.offset().y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    paint(cr);
    cairo_destroy(cr);
    return Ok;
}

// The path shared by the REAL and the INT rectangle calls. The null check for the graphics object
// is left to paintOn.
GpStatus fill(GpGraphics* graphics, GpBrush* brush, double x, double y, double width, double height) {
    if (!brush)
        return InvalidParameter;
    return paintOn(graphics, [&](cairo_t* cr) {
        // cairo ties a pattern to the coordinates in force when it becomes the source. As paintOn
        // has translated by now, a gradient's rect is read in the same logical coordinates as the
        // rectangle.
        brush->apply(cr);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
    });
}

} // namespace

void GpSolidFill::apply(cairo_t* cr) const {
    cairo_set_source_rgba(cr, channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
}

void GpLineGradient::apply(cairo_t* cr) const {
    // Both ends have y = 0, so the colour changes along x alone: position 0 lies at rect.X and
    // position 1 at rect.X + rect.Width.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(rect.X, 0, rect.X + rect.Width, 0);
    // Gamma-corrected segments are laid out as short sRGB pieces, which cairo mixes in sRGB.
    constexpr int pieces = 16;
    for (size_t i = 0; i < colors.size(); ++i) {
        addStop(pattern, positions[i], colors[i]);
        // The last stop has no successor, so leaving here also keeps the reads at i + 1 below
        // inside the vectors.
        if (!gamma || i + 1 == colors.size())
            continue;
        // k runs from 1 to 15, as the two ends are stops already. Between positions 0 and 0.5, k =
        // 8 gives t = 0.5 and a stop at 0.25.
        for (int k = 1; k < pieces; ++k) {
            double t = double(k) / pieces;
            addStop(pattern, positions[i] + (positions[i + 1] - positions[i]) * t,
                    mixLinear(colors[i], colors[i + 1], t));
        }
    }
    cairo_pattern_set_extend(pattern, wrap == WrapModeClamp ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, so this one can be dropped.
    cairo_pattern_destroy(pattern);
}

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
    if (!graphics || !win::gdi::dc(dc))
        return InvalidParameter;
    *graphics = new GpGraphics{dc};
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    delete graphics;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    if (!brush)
        return InvalidParameter;
    *brush = new GpSolidFill(color);
    return Ok;
}

GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                      GpWrapMode wrap, GpLineGradient** brush) {
    // A rectangle without width would leave the gradient line in apply without length.
    if (!rect || !brush || mode != LinearGradientModeHorizontal || rect->Width <= 0 || rect->Height <= 0)
        return InvalidParameter;
    auto* made = new GpLineGradient;
    made->rect = *rect;
    made->wrap = wrap;
    made->colors = {color1, color2};
    made->positions = {0, 1};
    *brush = made;
    return Ok;
}

GpStatus GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions, INT count) {
    if (!brush || !colors || !positions || count < 2)
        return InvalidParameter;
    // Colours and positions are replaced together and stay equally long, which apply relies on
    // when it indexes both with i. The caller's arrays are copied.
    brush->colors.assign(colors, colors + count);
    brush->positions.assign(positions, positions + count);
    return Ok;
}

GpStatus GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL useGammaCorrection) {
    if (!brush)
        return InvalidParameter;
    brush->gamma = useGammaCorrection;
    return Ok;
}

// The virtual destructor of GpBrush lets one call delete either kind of brush; a null brush does
// nothing.
GpStatus GdipDeleteBrush(GpBrush* brush) {
    delete brush;
    return Ok;
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
    return fill(graphics, brush, x, y, width, height);
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
    return fill(graphics, brush, x, y, width, height);
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit, GpPen** pen) {
    // The unit is ignored and the width is stored as given. Zero is accepted and drawn one pixel
    // wide by GdipDrawRectangle.
    if (!pen || width < 0)
        return InvalidParameter;
    *pen = new GpPen{color, width};
    return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
    delete pen;
    return Ok;
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
    if (!pen)
        return InvalidParameter;
    return paintOn(graphics, [&](cairo_t* cr) {
        // A temporary brush is enough, because cairo copies the colour into the context.
        GpSolidFill(pen->color).apply(cr);
        // cairo strokes nothing at width 0, so thinner pens are raised to one pixel.
        cairo_set_line_width(cr, std::max(pen->width, 1.0f));
        // Pixel centres on the edges, so that a one-pixel pen covers whole pixels.
        cairo_rectangle(cr, x + 0.5, y + 0.5, width, height);
        cairo_stroke(cr);
    });
}
