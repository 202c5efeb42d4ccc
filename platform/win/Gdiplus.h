// The few calls of the GDI+ flat interface that the system paints with: a graphics object on a device
// context, solid and horizontal linear-gradient brushes with preset blends, pens, and filled and
// outlined rectangles, all with alpha, over cairo. Colours are ARGB words (0xAARRGGBB). Painting is
// not antialiased, as GDI+ paints by default: a pixel is painted when its centre lies inside.
#pragma once

#include "platform/win/Gdi.h"

using ARGB = uint32_t;
using REAL = float;
using INT = int;

enum GpStatus { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3 };
enum GpWrapMode { WrapModeTile = 0, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
enum LinearGradientMode {
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical,
    LinearGradientModeForwardDiagonal,
    LinearGradientModeBackwardDiagonal
};
enum GpUnit { UnitWorld = 0, UnitDisplay, UnitPixel };

struct GpRect {
    INT X, Y, Width, Height;
};

#include <vector>

typedef struct _cairo cairo_t;

struct GpGraphics {
    HDC dc;
};

// Brushes convert to GpBrush, as every brush call takes them.
struct GpBrush {
    virtual ~GpBrush() = default;
    // Sets the brush as the context's source.
    virtual void apply(cairo_t* cr) const = 0;
};

struct GpSolidFill : GpBrush {
    explicit GpSolidFill(ARGB color) : color(color) {}
    void apply(cairo_t* cr) const override;
    ARGB color;
};

struct GpLineGradient : GpBrush {
    void apply(cairo_t* cr) const override;
    GpRect rect{};
    GpWrapMode wrap = WrapModeTile;
    std::vector<ARGB> colors;
    std::vector<REAL> positions;
    bool gamma = false;
};

struct GpPen {
    ARGB color;
    REAL width;
};

WIN_EXPORT GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
WIN_EXPORT GpStatus GdipDeleteGraphics(GpGraphics* graphics);

WIN_EXPORT GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
// Only the horizontal mode is painted; the other modes answer InvalidParameter.
WIN_EXPORT GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2,
                                                 LinearGradientMode mode, GpWrapMode wrap,
                                                 GpLineGradient** brush);
// Colours at positions 0..1 along the brush; replaces its two end colours.
WIN_EXPORT GpStatus GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions,
                                           INT count);
// With gamma correction the colours between the stops are mixed in linear light, not in sRGB.
WIN_EXPORT GpStatus GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL useGammaCorrection);
// Every brush kind: GpSolidFill* and GpLineGradient* convert to GpBrush*.
WIN_EXPORT GpStatus GdipDeleteBrush(GpBrush* brush);
WIN_EXPORT GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                                      REAL height);
WIN_EXPORT GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                                       INT height);

WIN_EXPORT GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
WIN_EXPORT GpStatus GdipDeletePen(GpPen* pen);
// The outline is centred on the rectangle's edges, so it covers width + 1 by height + 1 pixels.
WIN_EXPORT GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width,
                                      REAL height);
