// The pack's GDI+ painting: a shared paint canvas that draws rectangles with alpha on a device
// context, and the checkerboard it shows under transparent colours.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/win/Gdiplus.h"

enum TdxGPPenStyle { gppsSolid, gppsDash, gppsDot, gppsDashDot, gppsDashDotDot };

// The ARGB word of a colour (system colours resolved) with the alpha byte.
ARGB dxColorToAlphaColor(TColor color, BYTE alpha = 255);

class TdxGPPaintCanvas {
public:
    TdxGPPaintCanvas() = default;
    TdxGPPaintCanvas(const TdxGPPaintCanvas&) = delete;
    TdxGPPaintCanvas& operator=(const TdxGPPaintCanvas&) = delete;
    ~TdxGPPaintCanvas();

    // Paints on the device context until EndPaint; the rectangle is the area to be painted.
    void BeginPaint(HDC dc, const TRect& rect);
    void EndPaint();
    // Fills the rectangle with the brush colour and outlines it with the pen inside its edges; an alpha
    // of 0 leaves out the fill or the outline.
    void Rectangle(const TRect& rect, TColor penColor, TColor brushColor, float penWidth,
                   TdxGPPenStyle penStyle, BYTE penAlpha, BYTE brushAlpha);

private:
    GpGraphics* graphics_ = nullptr;
};

// The process's shared paint canvas.
TdxGPPaintCanvas& dxGPPaintCanvas();

// Squares of the size in the two colours, the first at the rectangle's top-left corner, both at the
// alpha.
void dxDrawCheckerboard(HDC dc, const TRect& rect, TColor color1, TColor color2, int squareSize, BYTE alpha);
