/*
 * Draws a button with an optional drop-down arrow and routes input to its menu. A press on the
 * arrow part, a click on a whole drop-down button and the opening keys all end in DropDown, which
 * shows the menu. Kind and DropDownMenu are read afresh at each call, and a standard button never
 * opens its menu.
 */
#include "platform/dx/cxButtons.h"

#include "platform/vcl/Std_paint.h"
#include "platform/win/Win_accessibility.h"

using namespace std_paint;

TcxButton::TcxButton(TComponent* owner) : TButton(owner) {}

void TcxButton::DropDown() {
    if (!DropDownMenu || Kind == cxbkStandard)
        return;
    TPoint below = ClientToScreen(TPoint(0, Height()));
    DropDownMenu->PopupComponent = this;
    DropDownMenu->Popup(below.x, below.y);
    Invalidate();
}

bool TcxButton::DroppedDown() const {
    return DropDownMenu && DropDownMenu->MenuWindow();
}

void TcxButton::Click() {
    // Without a menu a whole drop-down button does nothing here: DropDown returns early and the
    // command is not run either.
    if (Kind == cxbkDropDown)
        DropDown();
    else
        TButton::Click();
}

void TcxButton::KeyDown(WORD& key, TShiftState shift) {
    TButton::KeyDown(key, shift);
    if (OpensDropDown(key, shift) && Kind != cxbkStandard && DropDownMenu) {
        // Cleared before the menu opens, so that the caller finds the key used up.
        key = 0;
        DropDown();
    }
}

void TcxButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A press on the arrow part opens the menu at once, and its release runs no command.
    bool arrow = button == mbLeft && inArrow(x);
    clickOnMouseUp_ = !arrow;
    if (arrow)
        DropDown();
    TButton::MouseDown(button, shift, x, y);
}

int32_t TcxButton::AccessibleRole() const {
    if (!DropDownMenu || Kind == cxbkStandard)
        return TButton::AccessibleRole();
    return Kind == cxbkDropDownButton ? ROLE_SYSTEM_SPLITBUTTON : ROLE_SYSTEM_BUTTONMENU;
}

int32_t TcxButton::AccessibleState() const {
    return TButton::AccessibleState() | (DropDownMenu && Kind != cxbkStandard ? STATE_SYSTEM_HASPOPUP : 0);
}

TRect TcxButton::ContentRect() const {
    TRect r = ClientRect();
    if (Kind != cxbkStandard)
        r.right -= ArrowWidth - 2;
    return r;
}

void TcxButton::PaintControl(HDC dc) {
    TButton::PaintControl(dc);
    if (Kind == cxbkStandard)
        return;
    // The arrow in the text's ink; a split button's arrow part set off by a line.
    TRect r = ClientRect();
    TColor ink = Enabled() ? Font()->Color() : DisabledTextColor(Color());
    int right = r.right - 2;
    if (Kind == cxbkDropDownButton) {
        // With control and client area both 100 wide, right is 98 and the line fills x 84, the
        // first column inArrow counts.
        fill(dc, TRect(right - ArrowWidth + 2, r.top + 4, right - ArrowWidth + 3, r.bottom - 4),
             TColorOf(0x7A7A7A));
    }
    arrow(dc, right - ArrowWidth / 2 + 1, (r.top + r.bottom) / 2 - 1, 3, false, ink);
}
