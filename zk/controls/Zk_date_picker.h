// The in-house date picker: the library's colour pair, a snapshot of its text restored by Esc, Enter to
// the next tab stop, and use as an in-cell editor of a grid.
#pragma once

#include "platform/vcl/ComCtrls.h"
#include "zk/controls/Zk_grid_capability.h"

class ZK_date_picker : public TDateTimePicker {
public:
    explicit ZK_date_picker(TComponent* owner = nullptr);
    virtual void save_contents() { saved_ = Text(); }
    virtual void return_contents() { SetText(saved_); }
    // Index 0..3: ColorNormFrgr, ColorNormBkgr, ColorActvFrgr, ColorActvBkgr; applied on entry and exit.
    void set_color(int index, TColor color);
    TColor color(int index) const { return colors_[index]; }
    // Kept for the library's insert-mode switch only: a date has no overwrite typing.
    void set_insert_mode(bool insertMode) { insertMode_ = insertMode; }
    bool InsertMode() const { return insertMode_; }
    void select_next() { select_next_control(this); }
    void set_combo_height(int height);
    int ComboHeight() const { return comboHeight_; }
    bool Aborted() const { return aborted_; }
    ZK_grid_capability& grid_capability() { return capability_; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;

private:
    UnicodeString saved_;
    int comboHeight_ = 15;
    WORD lastKey_ = 0;
    bool aborted_ = false;
    TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
    bool insertMode_ = true;
    ZK_grid_capability capability_;
};
