// The in-house combo box: the library's colour pair, insert mode, a snapshot of its text restored by Esc,
// Enter to the next tab stop, items it draws itself, and use as an in-cell editor of a grid.
#pragma once

#include "platform/vcl/StdCtrls.h"
#include "zk/controls/Zk_grid_capability.h"
#include "zk/util/Winlibzk.h"

class ZK_combo : public TComboBox, public ZK_insert_mode_control {
public:
    explicit ZK_combo(TComponent* owner = nullptr);

    virtual void save_contents() { saved_ = Text(); }
    virtual void return_contents() { SetText(saved_); }
    // Index 0..3: ColorNormFrgr, ColorNormBkgr, ColorActvFrgr, ColorActvBkgr; applied on entry and exit.
    void set_color(int index, TColor color);
    TColor color(int index) const { return colors_[index]; }
    bool InsertMode() const { return insertMode_; }
    void set_insert_mode(bool insertMode) override { insertMode_ = insertMode; }
    void select_next() { select_next_control(this); }
    // The height of the selection field.
    void set_combo_height(int height);
    int ComboHeight() const { return comboHeight_; }
    // The drop-down list is at least this wide.
    void SetDropdownMinWidth(int width);
    // The text on the last exit differed from the one on entry.
    bool modified() const { return modified_; }
    ZK_grid_capability& grid_capability() { return capability_; }

    bool AutoSelect = true;
    bool AutoDropDown = false;
    // Draws an item alone when set.
    TDrawItemEvent OnDrawItem;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void PaintControl(HDC dc) override;
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);

private:
    UnicodeString saved_;
    int comboHeight_ = 15;
    bool modified_ = false;
    TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
    bool insertMode_ = true;
    ZK_grid_capability capability_;
};
