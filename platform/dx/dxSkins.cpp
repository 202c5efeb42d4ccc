/*
 * Paints ribbon button parts in the colours that each concrete skin supplies through palette().
 * The public Draw methods for buttons pass a part name to paint(), which picks a face colour by
 * state, while separators and arrows are drawn on their own. Each drawing call also adds a line to
 * the painted list, even when it has no canvas. The unit loader calls at the end just count into
 * one shared record.
 */
#include "platform/dx/dxSkins.h"

int TdxCustomRibbonSkin::liveCount = 0;

TdxCustomRibbonSkin::TdxCustomRibbonSkin() {
    ++liveCount;
}

TdxCustomRibbonSkin::~TdxCustomRibbonSkin() {
    --liveCount;
}

void TdxCustomRibbonSkin::paint(const char* part, TCanvas* canvas, const TRect& rect, int state) {
    // Recorded before the canvas and the rectangle are tested, so a call with a null canvas or an
    // empty rectangle still leaves its line.
    painted.push_back(std::string(part) + " " + std::to_string(state) + " " + std::to_string(rect.left) +
                      "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
                      std::to_string(rect.bottom));
    if (!canvas || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Palette p = palette();
    // States other than 3, 4, 6 and 7 keep the normal face; of these only state 2 goes without a
    // frame.
    TColor face = p.normal;
    if (state == 3)
        face = p.hot;
    else if (state == 4 || state == 7)
        face = p.pressed;
    else if (state == 6)
        face = p.checked;
    canvas->Brush()->SetColor(face);
    canvas->Pen()->SetColor(p.frame);
    // A normal part shows the background only; the others are framed faces.
    if (state == 2) {
        canvas->FillRect(rect);
        return;
    }
    canvas->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
}

void TdxCustomRibbonSkin::DrawSeparator(TCanvas* canvas, const TRect& rect) {
    painted.push_back("separator " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom));
    if (!canvas)
        return;
    canvas->Pen()->SetColor(palette().frame);
    // Across the shorter side: a vertical line in a wide rectangle, a horizontal one in a tall one.
    if (rect.right - rect.left >= rect.bottom - rect.top) {
        // Taken when the rectangle is at least as wide as it is high: for 0,0,40,3 the line runs
        // from x 0 to 40 at y 1.
        int y = (rect.top + rect.bottom) / 2;
        canvas->MoveTo(rect.left, y);
        canvas->LineTo(rect.right, y);
    } else {
        int x = (rect.left + rect.right) / 2;
        canvas->MoveTo(x, rect.top);
        canvas->LineTo(x, rect.bottom);
    }
}

void TdxCustomRibbonSkin::DrawLargeButton(TCanvas* canvas, const TRect& rect, int state) {
    paint("large-button", canvas, rect, state);
}
void TdxCustomRibbonSkin::DrawLargeButtonGlyph(TCanvas* canvas, const TRect& rect, int state) {
    paint("large-button-main", canvas, rect, state);
}
void TdxCustomRibbonSkin::DrawLargeButtonDropButton(TCanvas* canvas, const TRect& rect, int state) {
    paint("large-button-drop", canvas, rect, state);
}
void TdxCustomRibbonSkin::DrawSmallButton(TCanvas* canvas, const TRect& rect, int state) {
    paint("small-button", canvas, rect, state);
}
void TdxCustomRibbonSkin::DrawSmallButtonGlyph(TCanvas* canvas, const TRect& rect, int state) {
    paint("small-button-main", canvas, rect, state);
}
void TdxCustomRibbonSkin::DrawSmallButtonDropButton(TCanvas* canvas, const TRect& rect, int state) {
    paint("small-button-drop", canvas, rect, state);
}

void TdxCustomRibbonSkin::DrawArrowDown(TCanvas* canvas, const TRect& rect, int state) {
    painted.push_back("arrow " + std::to_string(state) + " " + std::to_string(rect.left) + "," +
                      std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
                      std::to_string(rect.bottom));
    if (!canvas)
        return;
    TColor color = state == 4 ? palette().pressed : palette().frame;
    canvas->Brush()->SetColor(color);
    canvas->Pen()->SetColor(color);
    // The right edge is exclusive, hence the - 1: for left 0 and right 9 the top side runs from 0
    // to 8 and the tip is at 4.
    int middle = (rect.left + rect.right - 1) / 2;
    canvas->Polygon(
        {TPoint(rect.left, rect.top), TPoint(rect.right - 1, rect.top), TPoint(middle, rect.bottom - 1)});
}

TdxCustomRibbonSkin::Palette TdxWhiteRibbon2013Skin::palette() const {
    // The order is that of Palette: normal, hot, pressed, checked, frame. A TColor holds blue in
    // the high byte and red in the low one, so 0xF7E6CD is red CD, green E6, blue F7.
    return {TColor(0xFFFFFF), TColor(0xF7E6CD), TColor(0xE5C291), TColor(0xF1D5B0), TColor(0xABABAB)};
}

TdxCustomRibbonSkin::Palette TdxBlueRibbonSkin::palette() const {
    return {TColor(0xFFEBDA), TColor(0x9DE4FF), TColor(0x4BB0FB), TColor(0x78C8FD), TColor(0xA0785A)};
}

TdxCustomRibbonSkin::Palette TdxBlackRibbon2010Skin::palette() const {
    return {TColor(0x3C3C3C), TColor(0x6E6E6E), TColor(0x8C8C8C), TColor(0x7A7A7A), TColor(0xC8C8C8)};
}

DxUnitLoaderCounts& dxUnitLoaderCounts() {
    // Made at the first call, so it can be counted into whatever the order in which static objects
    // are set up.
    static DxUnitLoaderCounts counts;
    return counts;
}

void dxInitialize() {
    ++dxUnitLoaderCounts().initialized;
}

void dxFinalize() {
    ++dxUnitLoaderCounts().finalized;
}
