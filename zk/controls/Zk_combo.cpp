/*
 * Gives a combo box separate colours with and without the focus, detects edits between entry and
 * exit, and draws its own items. DoEnter applies the active pair and saves the contents; DoExit
 * restores the normal pair and compares the text with what was saved. Keys pass through the
 * inherited handler first and then to capability_, which also hears of the exit.
 */
#include "zk/controls/Zk_combo.h"

#include "zk/util/Zk_published.h"

ZK_combo::ZK_combo(TComponent* owner) : TComboBox(owner), capability_(this, true) {
    TabStop = true;
    // The inherited event is taken to route drawing into DrawItem. A user's handler belongs in
    // this class's own OnDrawItem, which DrawItem calls.
    TComboBox::OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        DrawItem(index, rect, state);
    };
}

void ZK_combo::set_color(int index, TColor color) {
    // Even indexes are text colours and odd ones backgrounds: 0 and 1 without the focus, 2 and 3
    // with it.
    if (index < 0 || index >= 4)
        return;
    colors_[index] = color;
    // The pair in force now takes the change at once, not at the next entry or exit.
    bool active = Focused();
    SetColor(colors_[active ? 3 : 1]);
    Font()->SetColor(colors_[active ? 2 : 0]);
}

void ZK_combo::set_combo_height(int height) {
    comboHeight_ = height;
    // The default of 15 gives a control 21 high.
    SetHeight(height + 6);
}

void ZK_combo::SetDropdownMinWidth(int width) {
    // A combo already wide enough keeps its DroppedWidth: a minimum of 150 acts at width 100, not
    // at 200.
    if (Width() < width)
        DroppedWidth = width;
}

void ZK_combo::DoEnter() {
    SetColor(colors_[3]);
    Font()->SetColor(colors_[2]);
    save_contents();
    TComboBox::DoEnter();
}

void ZK_combo::DoExit() {
    SetColor(colors_[1]);
    Font()->SetColor(colors_[0]);
    // Set before the inherited exit, so code run from there can read it. Text changed and typed
    // back counts as unmodified.
    modified_ = Text() != saved_;
    TComboBox::DoExit();
    capability_.do_exit();
}

void ZK_combo::KeyDown(WORD& key, TShiftState shift) {
    if ((key == VK_UP || key == VK_DOWN) && AutoDropDown && !DroppedDown())
        SetDroppedDown(true);
    TComboBox::KeyDown(key, shift);
    if (key == VK_ESCAPE)
        return_contents();
    // Read after Escape has put the contents back, so the restored choice is the one kept. The
    // calls below may move the selection; the last lines set it again, unless it was -1, where
    // free text must stay.
    int index = ItemIndex();
    if (key != VK_UP && key != VK_DOWN && key != 0) {
        bool taken = capability_.key_down(key, shift);
        if (key == VK_RETURN && !taken) {
            select_next();
            // A zero key counts as handled, so Return goes no further.
            key = 0;
        }
    }
    if (index >= 0)
        SetItemIndex(index);
}

void ZK_combo::KeyPress(char16_t& key) {
    // The caret of the combo's edit part always stands at the end, where overwrite typing inserts.
    TComboBox::KeyPress(key);
    capability_.key_press(key);
}

void ZK_combo::PaintControl(HDC dc) {
    // Every style draws its items through DrawItem, as a combo box with variable owner-drawn items does.
    TComboBoxStyle style = Style;
    if (style == csDropDownList)
        Style = csOwnerDrawVariable;
    TComboBox::PaintControl(dc);
    Style = style;
}

void ZK_combo::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    // A handler replaces the default drawing entirely, background included.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(rect);
    TRect text(rect.left + 3, rect.top, rect.right, rect.bottom);
    // An index outside the list, such as -1 for no selection, draws just the background.
    UnicodeString item = index >= 0 && index < Items()->Count() ? Items()->Get(index) : UnicodeString();
    c->Brush()->SetStyle(bsClear);
    DrawTextW(c->Handle(), item.c_str(), item.Length(), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Solid again, because the next FillRect on this canvas needs a filling brush.
    c->Brush()->SetStyle(bsSolid);
}

const TClassInfo& ZK_combo::StaticClassInfo() {
    using C = ZK_combo;
    // The numbers after the colour names are the indexes set_color takes.
    static const TClassInfo info(
        "ZK_combo", &TComboBox::StaticClassInfo(),
        {zk_color<C>("ColorNormFrgr", 0, clWindowText), zk_color<C>("ColorNormBkgr", 1, clWindow),
         zk_color<C>("ColorActvFrgr", 2, clWindowText), zk_color<C>("ColorActvBkgr", 3, clWindow),
         zk_bool<C>(
             "InsertMode", true, [](const C& c) { return c.InsertMode(); },
             [](C& c, bool v) { c.set_insert_mode(v); }),
         Published<C>::Boolean("AutoSelect", &C::AutoSelect, true),
         zk_int<C>(
             "ComboHeight", 15, [](const C& c) { return c.ComboHeight(); },
             [](C& c, int v) { c.set_combo_height(v); })});
    return info;
}
