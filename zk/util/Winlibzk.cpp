/*
 * Offers a key press to the application's message hook, passes an insert mode down a tree of
 * controls, and reads the state of the Ctrl key.
 */
#include "zk/util/Winlibzk.h"

bool minus_key_filter(bool insertMode, WORD& key, TShiftState shift) {
    if (key != 0x2D || (shift & (ssShift | ssAlt | ssCtrl)))
        return false;
    if (!Application || !Application->OnMessage)
        return false;
    MSG message{nullptr, ZK_MSG_INSERT_KEY, WPARAM(insertMode ? 0 : 1), 0};
    bool handled = false;
    Application->OnMessage(message, handled);
    if (!handled)
        return false;
    key = 0;
    return true;
}

void set_insert_mode_all(TWinControl* control, bool insertMode) {
    if (!control)
        return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* child = control->Controls(i);
        // The two casts are independent: a windowed control can also be an insert-mode edit, and
        // then it is both descended into and set.
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            set_insert_mode_all(windowed, insertMode);
        if (auto* edit = dynamic_cast<ZK_insert_mode_control*>(child))
            edit->set_insert_mode(insertMode);
    }
}

bool is_ctrl_down() {
    // GetKeyState sets the high bit of its signed 16-bit result while the key is down, which makes
    // it negative.
    return GetKeyState(VK_CONTROL) < 0;
}
