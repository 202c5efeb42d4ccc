#include "zk/controls/Zk_check_box.h"

void ZK_check_box::WndProc(TMessage& message) {
    if (message.Msg != WM_CTLCOLORSTATIC) {
        TCheckBox::WndProc(message);
        return;
    }
    auto dc = reinterpret_cast<HDC>(message.WParam);
    // Disabled, the text greys on whatever lies under it, as the standard check box's does.
    TColor background = Parent() ? Parent()->Color() : Color();
    SetTextColor(dc, COLORREF(ColorToRGB(Enabled() ? Font()->Color() : DisabledTextColor(background))));
    SetBkMode(dc, TRANSPARENT);
    message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}
