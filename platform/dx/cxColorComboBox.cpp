/*
 * Paints a bordered field filled with ColorValue; Items plays no part in the painting.
 */
#include "platform/dx/cxColorComboBox.h"

TcxColorComboBox::TcxColorComboBox(TComponent* owner) : TCustomControl(owner) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

void TcxColorComboBox::Paint() {
    TCanvas* c = Canvas();
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetColor(clWindow);
    c->Rectangle(0, 0, Width(), Height());
    c->Brush()->SetColor(ColorValue);
    // Up to a width of 23 the swatch is empty, not reversed.
    c->FillRect(TRect(3, 3, std::max(3, Width() - 20), Height() - 3));
}
