#include "zk/controls/Zk_check_box.h"

void ZK_check_box::WndProc(TMessage& message) {
    if (message.Msg != WM_CTLCOLORSTATIC) {
        TCheckBox::WndProc(message);
        return;
    }
    auto dc = reinterpret_cast<HDC>(message.WParam);
    SetTextColor(dc, COLORREF(ColorToRGB(Font()->Color())));
    SetBkMode(dc, TRANSPARENT);
    message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}
