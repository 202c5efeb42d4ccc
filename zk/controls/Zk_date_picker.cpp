/*
 * Adds focus colours, an undo of the edited text and use in a grid to the platform's date picker.
 * Entry takes the snapshot, Esc in KeyDown brings it back, and exit ends with the grid capability.
 * Keys pass the inherited handling first and reach the capability after it.
 */
#include "zk/controls/Zk_date_picker.h"

#include "zk/util/Zk_published.h"

ZK_date_picker::ZK_date_picker(TComponent* owner) : TDateTimePicker(owner), capability_(this) {}

void ZK_date_picker::set_color(int index, TColor color) {
    if (index >= 0 && index < 4)
        colors_[index] = color;
}

// The control is 6 pixels higher than the selection field: 15 gives 21.
void ZK_date_picker::set_combo_height(int height) {
    comboHeight_ = height;
    SetHeight(height + 6);
}

void ZK_date_picker::DoEnter() {
    aborted_ = false;
    SetColor(colors_[3]);
    Font()->SetColor(colors_[2]);
    // Taken before the inherited call, so Esc also undoes what an entry handler changes.
    save_contents();
    TDateTimePicker::DoEnter();
}

void ZK_date_picker::DoExit() {
    SetColor(colors_[1]);
    Font()->SetColor(colors_[0]);
    TDateTimePicker::DoExit();
    capability_.do_exit();
}

void ZK_date_picker::KeyDown(WORD& key, TShiftState shift) {
    lastKey_ = key;
    TDateTimePicker::KeyDown(key, shift);
    if (key == VK_ESCAPE) {
        return_contents();
        aborted_ = true;
    }
    // Up and Down stay with the picker and never reach the grid; 0 means the key is used up.
    if (key == 0 || key == VK_UP || key == VK_DOWN)
        return;
    bool taken = capability_.key_down(key, shift);
    // The grid has the first claim on Enter; only an Enter it leaves moves to the next control.
    if (key == VK_RETURN && !taken) {
        select_next();
        key = 0;
    }
}

void ZK_date_picker::KeyPress(char16_t& key) {
    TDateTimePicker::KeyPress(key);
    capability_.key_press(key);
}

const TClassInfo& ZK_date_picker::StaticClassInfo() {
    using D = ZK_date_picker;
    static const TClassInfo info(
        "ZK_date_picker", &TDateTimePicker::StaticClassInfo(),
        {zk_color<D>("ColorNormFrgr", 0, clWindowText), zk_color<D>("ColorNormBkgr", 1, clWindow),
         zk_color<D>("ColorActvFrgr", 2, clWindowText), zk_color<D>("ColorActvBkgr", 3, clWindow),
         zk_bool<D>(
             "InsertMode", true, [](const D& d) { return d.InsertMode(); },
             [](D& d, bool v) { d.set_insert_mode(v); }),
         zk_int<D>(
             "ComboHeight", 15, [](const D& d) { return d.ComboHeight(); },
             [](D& d, int v) { d.set_combo_height(v); })});
    return info;
}
