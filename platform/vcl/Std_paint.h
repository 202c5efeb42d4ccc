// The plain look the standard controls share: fills, frames, the sunken border, and the canvas bound to
// a painting context for owner-draw events. Internal to the standard controls.
#pragma once

#include "platform/vcl/Controls.h"

namespace std_paint {

void fill(HDC dc, const TRect& r, TColor color);
void frame(HDC dc, const TRect& r, TColor color);
// A sunken frame as the standard edit, list and combo boxes have.
void sunken(HDC dc, const TRect& r);
// The focus mark: a dotted frame in the given ink (the control's text colour, so that it stands out
// wherever the text does).
void focusRing(HDC dc, const TRect& r, TColor ink);
// The colour a share (0 to 1) of the way from one colour to another.
TColor blend(TColor from, TColor to, double share);
// A button's picture: the list's image centred in the rectangle, greyed when disabled. Answers whether
// it drew one.
bool buttonImage(HDC dc, TCustomImageList* images, int index, const TRect& r, bool enabled);
// The button at the right end of a field (a combo box's drop-down, a spin edit's arrows), in the field's
// colours so that it follows the theme: its face a shade towards the text, flat while disabled, set off
// by a line on its left. Answers the face's rectangle.
TRect fieldButton(HDC dc, const TControl& field, int width);
// A triangle of `rows` rows in the ink, centred on cx, its widest row 2 * rows - 1 pixels wide: pointing
// down, its widest row at `top`; pointing up, its tip there.
void arrow(HDC dc, int cx, int top, int rows, bool up, TColor ink);

// Binds the control's canvas to the painting context for the owner-draw events.
class CanvasScope {
public:
    CanvasScope(TCanvas& canvas, HDC dc, TControl& control) : canvas_(canvas) {
        canvas.SetHandle(dc);
        canvas.Font()->Assign(control.Font());
        canvas.Brush()->SetColor(control.Color());
    }
    ~CanvasScope() { canvas_.SetHandle(nullptr); }
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    TCanvas& canvas_;
};

} // namespace std_paint
