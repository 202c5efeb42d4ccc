/*
 * Carries an in-cell editor's side of the exchange with its grid. An ending key is remembered by
 * key_down, which takes it from the control and only posts a message to the grid. When the control
 * is later exited, do_exit hides it and hands the remembered key to the grid, which moves on by
 * it. A separate function walks the form's tab order.
 */
#include "zk/controls/Zk_grid_capability.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Win_services.h"

#include <algorithm>

bool ZK_grid_capability::BeepOnEnter = false;

ZK_grid_capability::~ZK_grid_capability() {
    if (grid_)
        grid_->RemoveEditor(control_);
}

void ZK_grid_capability::set_grid(ZK_editor_host* grid) {
    grid_ = grid;
    if (!grid)
        return;
    TWinControl* gridControl = grid->grid_control();
    control_->SetParent(parentIsGridParent_ && gridControl->Parent() ? gridControl->Parent() : gridControl);
    control_->TabStop = false;
}

bool ZK_grid_capability::key_down(WORD& key, TShiftState shift) {
    if (!grid_) {
        key_ = 0;
        return false;
    }
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && key != VK_UP && key != VK_DOWN)
        return false;
    key_ = key;
    shift_ = shift;
    // Posted rather than sent, so this key handler finishes before the grid acts on the message.
    if (TWinControl* g = grid_->grid_control())
        PostMessageW(g->Handle(), ZK_MSG_END_EDITING, 0, 0);
    key = 0;
    return true;
}

void ZK_grid_capability::key_press(char16_t& key) {
    if (key != 13)
        return;
    key = 0;
    if (BeepOnEnter)
        MessageBeep(MB_OK);
}

void ZK_grid_capability::do_exit() {
    // Copied and cleared first, so a later exit without an ending key reports 0 instead of this
    // one.
    WORD key = key_;
    TShiftState shift = shift_;
    key_ = 0;
    shift_ = 0;
    if (!grid_)
        return;
    control_->Hide();
    grid_->editor_exit(key, shift);
    grid_->update_current_row_height();
}

void select_next_control(TWinControl* control) {
    TCustomForm* form = GetParentForm(control);
    if (!form)
        return;
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    auto at = std::find(list.begin(), list.end(), control);
    if (at == list.end())
        return;
    size_t start = size_t(at - list.begin());
    // The count includes list.size(), so the control itself is tried last: from index 2 of 3 the
    // order is 0, 1, 2.
    for (size_t step = 1; step <= list.size(); ++step) {
        TWinControl* c = list[(start + step) % list.size()];
        if (c->TabStop && c->CanFocus() && c->Visible() && c->Enabled()) {
            c->SetFocus();
            return;
        }
    }
}
