// What an in-cell editor control carries so that an editors grid can use it: the bound grid, the key
// that ended the editing, and the steps (key down, key press, exit) through which the control tells it.
#pragma once

#include "platform/vcl/Controls.h"

// The message an in-cell editor posts its grid to end the editing.
inline constexpr UINT ZK_MSG_END_EDITING = WM_USER + 100;

// The side of an editors grid that its in-cell editors talk to; ZK_editors_grid implements it.
class ZK_editor_host {
public:
    virtual ~ZK_editor_host() = default;
    // The grid's own control (the parent of its editors, the receiver of the end-editing message).
    virtual TWinControl* grid_control() = 0;
    // Forgets an editor that is being destroyed.
    virtual void RemoveEditor(TWinControl* editor) = 0;
    // Ends editor mode and moves to the next cell by the key that ended the editing.
    virtual void editor_exit(WORD key, TShiftState shift) = 0;
    // Recomputes the height of the current row (a multi-line editor grows it).
    virtual void update_current_row_height() = 0;
};

class ZK_grid_capability {
public:
    explicit ZK_grid_capability(TWinControl* control, bool parentIsGridParent = false)
        : control_(control), parentIsGridParent_(parentIsGridParent) {}
    ~ZK_grid_capability();
    ZK_grid_capability(const ZK_grid_capability&) = delete;
    ZK_grid_capability& operator=(const ZK_grid_capability&) = delete;

    // Binds the control to a grid (null unbinds it): it moves into the grid and leaves the tab order.
    void set_grid(ZK_editor_host* grid);
    ZK_editor_host* grid() const { return grid_; }
    bool bound() const { return grid_ != nullptr; }

    // Bound: Tab, Enter, Esc, Up and Down are remembered and end the editing (true); the key goes no
    // further (the form does not take Tab or Enter as its own). Unbound: false.
    bool key_down(WORD& key, TShiftState shift);
    // Enter is never typed into the control.
    void key_press(char16_t& key);
    // Bound: hides the control and lets the grid end the editing with the remembered key.
    void do_exit();

    WORD last_key() const { return key_; }
    TShiftState last_shift() const { return shift_; }

    // Beeps on Enter in every in-cell editor.
    static bool BeepOnEnter;

private:
    ZK_editor_host* grid_ = nullptr;
    TWinControl* control_;
    bool parentIsGridParent_;
    WORD key_ = 0;
    TShiftState shift_ = 0;
};

// Focuses the next tab stop of the control's form after it, wrapping; nothing when it is not in the list.
void select_next_control(TWinControl* control);
