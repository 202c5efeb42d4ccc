// Keyboard and edit helpers of the in-house library: the Insert-mode key offered to the application's
// message hook, the insert mode set on every in-house edit of a window, and the Ctrl key test.
#pragma once

#include "platform/vcl/Controls.h"

// What the in-house line and multi-line edits and combo boxes have in common for the form base: their
// insert mode (true insert, false overwrite).
class ZK_insert_mode_control {
public:
    virtual ~ZK_insert_mode_control() = default;
    virtual void set_insert_mode(bool insertMode) = 0;
};

// The message through which the library asks the application about a key that toggles insert mode.
inline constexpr UINT ZK_MSG_INSERT_KEY = 5032;

// Offers the key 0x2D without Shift, Alt and Ctrl to the application's OnMessage hook; when the hook
// handles it, the key is cleared and the answer is true.
bool minus_key_filter(bool insertMode, WORD& key, TShiftState shift);
// Sets the insert mode of every in-house edit and combo box inside the control, at any depth.
void set_insert_mode_all(TWinControl* control, bool insertMode);
bool is_ctrl_down();
