/*
 * Draws translucent rectangles and checkerboards with the flat GDI+ API. Colours arrive as TColor,
 * are turned into ARGB words by dxColorToAlphaColor and end up in short-lived brushes and pens.
 * The canvas holds a graphics object from BeginPaint to EndPaint, and Rectangle draws nothing
 * outside that span, while dxDrawCheckerboard makes and frees a graphics object of its own.
 */
#include "platform/dx/dxGDIPlusClasses.h"

namespace {

void fillArgb(GpGraphics* graphics, ARGB color, int x, int y, int width, int height) {
    GpSolidFill* brush = nullptr;
    if (GdipCreateSolidFill(color, &brush) != Ok)
        return;
    GdipFillRectangleI(graphics, brush, x, y, width, height);
    GdipDeleteBrush(brush);
}

} // namespace

ARGB dxColorToAlphaColor(TColor color, BYTE alpha) {
    uint32_t rgb = uint32_t(ColorToRGB(color));
    return ARGB(alpha) << 24 | (win::swapRedBlue(rgb) & 0xFFFFFFu);
}

TdxGPPaintCanvas::~TdxGPPaintCanvas() {
    EndPaint();
}

void TdxGPPaintCanvas::BeginPaint(HDC dc, const TRect&) {
    // Frees the graphics object of a painting that was not ended, which the next line would
    // otherwise overwrite and leak.
    EndPaint();
    GdipCreateFromHDC(dc, &graphics_);
}

void TdxGPPaintCanvas::EndPaint() {
    GdipDeleteGraphics(graphics_);
    graphics_ = nullptr;
}

void TdxGPPaintCanvas::Rectangle(const TRect& rect, TColor penColor, TColor brushColor, float penWidth,
                                 TdxGPPenStyle, BYTE penAlpha, BYTE brushAlpha) {
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!graphics_ || width <= 0 || height <= 0)
        return;
    // The width is cut to whole pixels, so 1.9 draws as 1 and 0.5 draws no outline.
    int pen = penAlpha ? std::max(int(penWidth), 0) : 0;
    // The fill covers only what the pen leaves free, so a translucent outline does not blend with
    // it: width 10 and pen 2 fill 6 pixels.
    if (brushAlpha && width > 2 * pen && height > 2 * pen)
        fillArgb(graphics_, dxColorToAlphaColor(brushColor, brushAlpha), rect.left + pen, rect.top + pen,
                 width - 2 * pen, height - 2 * pen);
    if (!pen)
        return;
    GpPen* outline = nullptr;
    if (GdipCreatePen1(dxColorToAlphaColor(penColor, penAlpha), REAL(pen), UnitPixel, &outline) != Ok)
        return;
    // Centred on a line pen / 2 inside each edge, so that the pen stays within the rectangle.
    REAL inset = REAL(pen - 1) / 2;
    // With left 10, width 20 and pen 3, the line runs from 11 to 28, and the pen covers pixels 10
    // to 12 and 27 to 29.
    GdipDrawRectangle(graphics_, outline, REAL(rect.left) + inset, REAL(rect.top) + inset, REAL(width - pen),
                      REAL(height - pen));
    GdipDeletePen(outline);
}

TdxGPPaintCanvas& dxGPPaintCanvas() {
    static TdxGPPaintCanvas canvas;
    return canvas;
}

void dxDrawCheckerboard(HDC dc, const TRect& rect, TColor color1, TColor color2, int squareSize, BYTE alpha) {
    GpGraphics* graphics = nullptr;
    if (squareSize <= 0 || GdipCreateFromHDC(dc, &graphics) != Ok)
        return;
    ARGB colors[2] = {dxColorToAlphaColor(color1, alpha), dxColorToAlphaColor(color2, alpha)};
    for (int y = rect.top, row = 0; y < rect.bottom; y += squareSize, ++row)
        for (int x = rect.left, column = 0; x < rect.right; x += squareSize, ++column)
            fillArgb(graphics, colors[(row + column) % 2], x, y, std::min(squareSize, int(rect.right - x)),
                     std::min(squareSize, int(rect.bottom - y)));
    GdipDeleteGraphics(graphics);
}
