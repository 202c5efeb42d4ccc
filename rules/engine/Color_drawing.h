// Painting gradients and colour words where the user sees them: a gradient as a bar, as a grid cell
// with a checker under transparent colours and a frame, and one colour as a small swatch; and picking a
// colour word.
#pragma once

#include "platform/vcl/Graphics.h"
#include "rules/model/Gradient.h"

namespace predicate {

// The stops' colours side by side: evenly spaced blends for a Continuous gradient whatever the
// values, equal blocks for the other kinds. A rectangle of zero width or height is left alone.
void drawGradientBar(TCanvas* canvas, const TRect& rect, const Gradient& gradient);
// The bar over a checker when some colour lets it through, in a grey frame.
void drawGradientCell(TCanvas* canvas, const TRect& rect, const Gradient& gradient);
// No stops, or a stop that is not opaque.
bool gradientNeedsHatch(const Gradient& gradient);
// A checker of 3-pixel squares aligned to the device context's origin; leaves the context's text and
// background colours at foreground and background.
void fillHatch(TCanvas* canvas, const TRect& rect, COLORREF background, COLORREF foreground);
// One colour word in a darker outline, over a checker unless opaque; faded when disabled. No colour
// shows the checker alone.
void drawColorSwatch(TCanvas* canvas, const TRect& rect, ColorWord colour, bool enabled);
// A colour word as a screen reader reads it: "#RRGGBB", with its opacity in percent when it lets the
// background through; "-" for no colour.
UnicodeString spokenColor(ColorWord colour);
// The stops' colours in order, as spokenColor reads each; "-" for no stops.
UnicodeString spokenGradient(const Gradient& gradient);
// Lets the user choose a colour word, with its opacity, in the colour dialog over the parent window
// (centred on it when given). The dialog opens at the colour, or at opaque grey for no colour; the custom
// colours, when given, go in and come back. True when the user chose one; cancelled, nothing changes.
bool pickColor(ColorWord& colour, TStrings* customColors, HWND parent);
// A rectangle filled and outlined with alpha.
void paintAlphaRectangle(TCanvas* canvas, const TRect& rect, COLORREF pen, COLORREF brush, int penWidth,
                         uint8_t penAlpha, uint8_t brushAlpha);

} // namespace predicate
