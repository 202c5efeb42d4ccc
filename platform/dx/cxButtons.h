// The component pack's button, which may drop down a menu: a split button (its arrow part at the right
// opens the menu, the rest runs the button's command) or a button that opens the menu as a whole. The
// keyboard opens the menu as a combo box's list opens: Alt+Down or F4; a whole drop-down button also on
// Space and Enter, which press it.
#pragma once

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

enum TcxButtonKind { cxbkStandard, cxbkDropDown, cxbkDropDownButton };

class TcxButton : public TButton {
public:
    explicit TcxButton(TComponent* owner = nullptr);
    TcxButtonKind Kind = cxbkStandard;
    TPopupMenu* DropDownMenu = nullptr;
    // The width of the arrow part of a split button.
    static constexpr int ArrowWidth = 16;
    // Opens the menu under the button; nothing without a menu.
    void DropDown();
    bool DroppedDown() const;
    // A whole drop-down button opens its menu instead of running a command.
    void Click() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // With a menu, read as a split button or a button menu that has a popup.
    int32_t AccessibleRole() const override;
    int32_t AccessibleState() const override;
    VCL_CLASS_INFO(TcxButton, TButton)

protected:
    void PaintControl(HDC dc) override;
    TRect ContentRect() const override;

private:
    bool inArrow(int x) const { return Kind == cxbkDropDownButton && x >= Width() - ArrowWidth; }
};
