/*
 * Paints gradients and single colours, puts them into words and lets the user pick one. A colour
 * word keeps red in its low byte and alpha in its top byte, so colours bound for GDI+ or the
 * dialog pass through argbOf, while a swatch hands its colour and alpha on separately. A grid cell
 * is built in layers whose order matters: checker, gradient bar, frame. The bar is one solid fill,
 * equal blocks or a blend, depending on the number of stops and the gradient's kind.
 */
#include "rules/engine/Color_drawing.h"

#include "platform/dx/dxColorDialog.h"
#include "platform/dx/dxGDIPlusClasses.h"
#include "platform/win/Gdiplus.h"
#include "zk/util/Cmpt_colors.h"

#include <cstdio>
#include <memory>

namespace predicate {

namespace {

constexpr COLORREF CheckerGrey = 0xBFBFBF, CheckerWhite = 0xFFFFFF, FrameGrey = 0x808080;

uint8_t alphaOf(ColorWord colour) {
    return uint8_t(colour >> 24);
}

// GDI+ wants 0xAARRGGBB: red and blue exchanged.
ARGB argbOf(ColorWord colour) {
    return win::swapRedBlue(colour);
}

struct GraphicsDeleter {
    void operator()(GpGraphics* graphics) const { GdipDeleteGraphics(graphics); }
};
struct BrushDeleter {
    void operator()(GpBrush* brush) const { GdipDeleteBrush(brush); }
};
using Graphics = std::unique_ptr<GpGraphics, GraphicsDeleter>;
using Brush = std::unique_ptr<GpBrush, BrushDeleter>;

// The caller owns the brush. As a temporary in a fill call it lives until the end of that
// statement, long enough for GDI+ to use it.
Brush solidBrush(ColorWord colour) {
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(argbOf(colour), &brush);
    return Brush(brush);
}

void fillBlocks(GpGraphics* graphics, const TRect& rect, const Gradient& gradient) {
    // Kept as a fraction so that the blocks spread evenly: three stops over 100 pixels give 33.33
    // each, and the last runs from about 66.67 to 100.
    float width = float(rect.right - rect.left) / float(gradient.points.size());
    float x = float(rect.left);
    for (size_t i = 0; i < gradient.points.size(); ++i) {
        // The last block ends at the right edge, whatever the rounding of the others.
        float w = i + 1 == gradient.points.size() ? float(rect.right) - x : width;
        GdipFillRectangle(graphics, solidBrush(gradient.points[i].colour).get(), x, float(rect.top), w,
                          float(rect.bottom - rect.top));
        x += width;
    }
}

void fillBlend(GpGraphics* graphics, const TRect& rect, const Gradient& gradient) {
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The brush's rectangle is one pixel larger on every side than the area filled. A tiling brush
    // starts over at its border, so an edge pixel could otherwise take the colour of the opposite
    // end.
    GpRect around{rect.left - 1, rect.top - 1, width + 2, height + 2};
    GpLineGradient* line = nullptr;
    // The two zero colours are placeholders, replaced by the preset blend below.
    if (GdipCreateLineBrushFromRectI(&around, 0, 0, LinearGradientModeHorizontal, WrapModeTile, &line) != Ok)
        return;
    Brush brush(line);
    std::vector<ARGB> colors;
    std::vector<REAL> positions;
    size_t n = gradient.points.size();
    for (size_t i = 0; i < n; ++i) {
        colors.push_back(argbOf(gradient.points[i].colour));
        // GDI+ requires the positions to begin at 0 and end at 1; three stops give 0, 0.5 and 1.
        // drawGradientBar sends a single stop elsewhere, so here n is at least 2.
        positions.push_back(n == 1 ? 0 : REAL(i) / REAL(n - 1));
    }
    GdipSetLinePresetBlend(line, colors.data(), positions.data(), INT(n));
    GdipSetLineGammaCorrection(line, TRUE);
    GdipFillRectangleI(graphics, brush.get(), rect.left, rect.top, width, height);
}

} // namespace

void drawGradientBar(TCanvas* canvas, const TRect& rect, const Gradient& gradient) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || gradient.points.empty())
        return;
    GpGraphics* made = nullptr;
    if (GdipCreateFromHDC(canvas->Handle(), &made) != Ok)
        return;
    Graphics graphics(made);
    if (gradient.points.size() == 1)
        GdipFillRectangle(made, solidBrush(gradient.points[0].colour).get(), float(rect.left),
                          float(rect.top), float(rect.right - rect.left), float(rect.bottom - rect.top));
    else if (gradient.kind != Gradient::Continuous)
        fillBlocks(made, rect, gradient);
    else
        fillBlend(made, rect, gradient);
}

// Having no stops counts as see-through because the bar then paints nothing, which leaves a cell
// showing only the checker and its frame.
bool gradientNeedsHatch(const Gradient& gradient) {
    if (gradient.points.empty())
        return true;
    for (const Point& point : gradient.points)
        if (alphaOf(point.colour) != 255)
            return true;
    return false;
}

void fillHatch(TCanvas* canvas, const TRect& rect, COLORREF background, COLORREF foreground) {
    // One brush for the process: rows 0-2 read 111000, rows 3-5 read 000111.
    static const HBRUSH hatch = [] {
        // Each row of a bitmap passed to CreateBitmap fills whole 16-bit words, hence the zero
        // after each byte. Of the eight bits only the upper six are used.
        static const uint8_t rows[12] = {0xE3, 0, 0xE3, 0, 0xE3, 0, 0x1C, 0, 0x1C, 0, 0x1C, 0};
        HBITMAP bitmap = CreateBitmap(6, 6, 1, 1, rows);
        HBRUSH brush = CreatePatternBrush(bitmap);
        // A pattern brush keeps its own copy of the pattern, so the bitmap can go. The brush
        // itself is kept for later calls.
        DeleteObject(bitmap);
        return brush;
    }();
    HDC dc = canvas->Handle();
    // In a monochrome pattern GDI paints 0 bits in the text colour and 1 bits in the background
    // colour, so both must be set before the fill.
    SetTextColor(dc, foreground);
    SetBkColor(dc, background);
    FillRect(dc, &rect, hatch);
}

void drawGradientCell(TCanvas* canvas, const TRect& rect, const Gradient& gradient) {
    if (gradientNeedsHatch(gradient))
        fillHatch(canvas, rect, CheckerWhite, CheckerGrey);
    drawGradientBar(canvas, rect, gradient);
    draw_frame_rect(canvas->Handle(), rect, TColorOf(FrameGrey));
}

void drawColorSwatch(TCanvas* canvas, const TRect& rect, ColorWord colour, bool enabled) {
    COLORREF rgb = colour & 0xFFFFFF;
    uint8_t alpha = alphaOf(colour);
    // At zero alpha the colour itself can't be seen, so the outline is derived from the checker's
    // grey instead.
    COLORREF pen = COLORREF(shade_color(TColorOf(alpha != 0 ? rgb : CheckerGrey), -60));
    uint8_t penAlpha = enabled ? 255 : 127;
    // Disabling halves the fill's own alpha, so differences in opacity remain: 128 becomes 64 and
    // 255 becomes 127.
    uint8_t brushAlpha = enabled ? alpha : alpha / 2;
    if (alpha != 255)
        dxDrawCheckerboard(canvas->Handle(), rect, TColorOf(CheckerGrey), TColorOf(CheckerWhite), 3,
                           penAlpha);
    paintAlphaRectangle(canvas, rect, pen, rgb, 1, penAlpha, brushAlpha);
}

void paintAlphaRectangle(TCanvas* canvas, const TRect& rect, COLORREF pen, COLORREF brush, int penWidth,
                         uint8_t penAlpha, uint8_t brushAlpha) {
    TdxGPPaintCanvas& paint = dxGPPaintCanvas();
    paint.BeginPaint(canvas->Handle(), rect);
    // Ends the painting on every way out of the function, also when Rectangle throws, since the
    // canvas is shared and must not stay open.
    struct EndPaint {
        TdxGPPaintCanvas& paint;
        ~EndPaint() { paint.EndPaint(); }
    } end{paint};
    paint.Rectangle(rect, TColorOf(pen), TColorOf(brush), float(penWidth), gppsSolid, penAlpha, brushAlpha);
}

UnicodeString spokenColor(ColorWord colour) {
    if (!color::isColor(colour))
        return u"-";
    char text[24];
    ARGB argb = argbOf(colour);
    int length = std::snprintf(text, sizeof text, "#%06X", unsigned(argb & 0xFFFFFF));
    // Adding 127 before the division rounds to the nearest percent: alpha 128 gives 12927 / 255,
    // which is 50. The longest result, such as "#FF0000 100%" for alpha 254, fits the buffer
    // easily.
    if (uint8_t alpha = alphaOf(colour); alpha != 255)
        std::snprintf(text + length, sizeof text - size_t(length), " %d%%", (alpha * 100 + 127) / 255);
    return UnicodeString::fromUtf8(text);
}

UnicodeString spokenGradient(const Gradient& gradient) {
    if (gradient.points.empty())
        return u"-";
    UnicodeString text;
    for (const Point& point : gradient.points)
        text += (text.IsEmpty() ? u"" : u", ") + spokenColor(point.colour);
    return text;
}

bool pickColor(ColorWord& colour, TStrings* customColors, HWND parent) {
    TdxColorDialog dialog(nullptr);
    dialog.Options.ColorPicker.DefaultVisible = true;
    if (customColors)
        dialog.CustomColors()->Assign(customColors);
    if (parent)
        dialog.DialogPosition = poOwnerFormCenter;
    constexpr TdxAlphaColor OpaqueGrey = 0xFF808080;
    // Exchanging red and blue is its own inverse, so argbOf serves both for this conversion and
    // for the one back after the dialog.
    dialog.Color = colour != NoColor ? argbOf(colour) : OpaqueGrey;
    if (!dialog.Execute(parent))
        return false;
    // 0xAARRGGBB back into a colour word, red in the low byte.
    colour = argbOf(dialog.Color);
    if (customColors)
        customColors->Assign(dialog.CustomColors());
    return true;
}

} // namespace predicate
