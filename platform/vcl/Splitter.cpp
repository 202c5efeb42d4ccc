/*
 * Resizes the sibling control that touches the splitter while the left button drags it. MouseDown
 * records the grab point, MouseMove looks up the neighbour afresh and applies the offset to it,
 * and MouseUp fires OnMoved and ends the drag. The alignment decides both which neighbour is taken
 * and whether its width or height changes.
 */
#include "platform/vcl/Splitter.h"

#include <algorithm>

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetAlign(alLeft);
    SetWidth(3);
    Cursor = crSizeWE;
}

void TSplitter::Paint() {
    if (Beveled) {
        TCanvas* c = Canvas();
        c->Brush()->SetColor(Color());
        c->FillRect(ClientRect());
    }
    if (OnPaint)
        OnPaint(this);
}

TControl* TSplitter::findControl() const {
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        // The edges must meet exactly: with alLeft, a control at left 0 with width 100 matches a
        // splitter at left 100, but not one at 101.
        bool adjacent = Align() == alLeft     ? c->Left() + c->Width() == Left()
                        : Align() == alRight  ? c->Left() == Left() + Width()
                        : Align() == alTop    ? c->Top() + c->Height() == Top()
                        : Align() == alBottom ? c->Top() == Top() + Height()
                                              : false;
        if (adjacent)
            return c;
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == mbLeft) {
        dragging_ = true;
        start_ = TPoint(x, y);
    }
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    TControl* c = findControl();
    if (!c)
        return;
    // Measured in the splitter's own coordinates; start_ can stay fixed because the splitter moves
    // along with the neighbour's edge.
    int dx = x - start_.x, dy = y - start_.y;
    switch (Align()) {
    case alLeft:
        c->SetWidth(std::max(MinSize, c->Width() + dx));
        break;
    case alRight:
        // This neighbour lies to the right, so dragging right shrinks it: width 100 with dx 10
        // gives 90, or MinSize if that is larger.
        c->SetWidth(std::max(MinSize, c->Width() - dx));
        break;
    case alTop:
        c->SetHeight(std::max(MinSize, c->Height() + dy));
        break;
    case alBottom:
        c->SetHeight(std::max(MinSize, c->Height() - dy));
        break;
    default:
        break;
    }
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (dragging_ && OnMoved)
        OnMoved(this);
    dragging_ = false;
}
