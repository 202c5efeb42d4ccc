/*
 * Guards one editing session of a memo, from entry to an accepted exit. Entry takes a snapshot of
 * the text, Escape puts it back, and exit compares against it to set Modified before the owner may
 * refuse to let the focus go. A refused exit returns the focus without a new snapshot, so entered_
 * and savePending_ have to change together. Keys pass through the shared edit keys first, then to
 * the grid capability or the memo, depending on WantReturns and Ctrl.
 */
#include "zk/controls/Zk_multi_edit.h"

#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_published.h"

ZK_multi_edit::ZK_multi_edit(TComponent* owner)
    : TMemo(owner), button_(new ZK_edit_button(this)), capability_(this) {
    TabStop = true;
    button_->SetWidth(18);
    button_->Hide();
}

void ZK_multi_edit::flush_return(UnicodeString& text) {
    UnicodeString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            // Skips the rest of the run, so "a\r\n\r\nb" becomes "a b". Blanks typed around a
            // break stay, and only those at the end of the text are removed below.
            while (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n'))
                ++i;
            out += u' ';
        } else {
            out += text[i];
        }
    }
    while (!out.empty() && out.back() <= u' ')
        out.pop_back();
    text = out;
}

UnicodeString ZK_multi_edit::getText() const {
    UnicodeString text = Text();
    // Flushed on reading too, since the user can type line breaks after setText() has removed
    // them.
    if (flushReturns_)
        flush_return(text);
    return text;
}

void ZK_multi_edit::setText(const UnicodeString& text) {
    UnicodeString t = text;
    if (flushReturns_)
        flush_return(t);
    SetText(t);
}

void ZK_multi_edit::set_flush_ret(bool flush) {
    flushReturns_ = flush;
    // Rewrites the text already present. Turning the flag off later does not bring the breaks
    // back.
    if (flush)
        setText(Text());
}

void ZK_multi_edit::set_color(int index, TColor color) {
    if (index < 0 || index > 5)
        return;
    colors_[index] = color;
    UpdateColors(Focused());
}

void ZK_multi_edit::UpdateColors(bool focused) {
    TColor fore = colors_[focused ? 2 : 0], back = colors_[focused ? 3 : 1];
    // Compared first, so that an unchanged colour does not set off a font or colour change.
    if (Font()->Color() != fore)
        Font()->SetColor(fore);
    // Setting a colour of its own would end the control's use of its parent's colour, so the
    // background is left alone while ParentColor holds.
    if (!ParentColor() && Color() != back)
        SetColor(back);
    Invalidate();
}

void ZK_multi_edit::set_show_button(bool show) {
    button_->SetVisible(show);
    SetEditRect();
}

void ZK_multi_edit::SetEditRect() {
    // With a client width of 200 and a button 18 wide, the left edge is 200 - 18 - 1 = 181. The
    // client width leaves out a vertical scroll bar, so the button stands beside it.
    if (button_->Visible())
        button_->SetBounds(ClientWidth() - button_->Width() - 1, 1, button_->Width(),
                           std::max(0, Height() - 2));
}

void ZK_multi_edit::SetBounds(int left, int top, int width, int height) {
    TMemo::SetBounds(left, top, width, height);
    if (button_)
        SetEditRect();
}

UINT ZK_multi_edit::DialogCode() const {
    UINT code = TMemo::DialogCode();
    // Without this flag a dialog would keep Enter and Tab for itself, and KeyDown could neither
    // pass them to the grid nor move to the next control.
    if (capability_.bound() || !WantReturns)
        code |= DLGC_WANTALLKEYS;
    return code;
}

void ZK_multi_edit::DoEnter() {
    entered_ = true;
    UpdateColors(true);
    aborted_ = false;
    Change();
    if (AutoSelect)
        SelectAll();
    TWinControl::DoEnter();
    // Taken after the base's enter handling, so a text set by an enter handler belongs to the
    // snapshot. The flag is true at first and after an accepted exit; after a refused one it is
    // false, and the older snapshot survives.
    if (savePending_) {
        save_contents();
        savePending_ = false;
    }
    if (!AutoSelect && capability_.bound())
        SetSelStart(Text().Length());
}

void ZK_multi_edit::DoExit() {
    UpdateColors(false);
    // Set before the base's exit handling, so that exit handlers already see whether the text
    // differs from the snapshot.
    Modified = getText() != saved_;
    TMemo::DoExit();
    // An exit without a matching entry, or a second one after an accepted exit, does not ask
    // OnExit again.
    if (!entered_)
        return;
    bool allow = true;
    if (OnExit)
        OnExit(this, allow);
    if (allow) {
        capability_.do_exit();
        savePending_ = true;
        entered_ = false;
        return;
    }
    // A hidden control cannot take the focus, so it is shown before the focus is brought back.
    if (!Visible())
        Show();
    if (CanFocus())
        SetFocus();
}

void ZK_multi_edit::KeyDown(WORD& key, TShiftState shift) {
    if (!edit_common_keys(*this, insertMode_, aborted_, key, shift, [&] { TMemo::KeyDown(key, shift); }))
        return;
    bool ctrl = shift & ssCtrl;
    if (key == VK_UP || key == VK_DOWN) {
        // Ctrl reverses the setting: with ArrowGoToNextCtrl off, Up moves the caret and Ctrl+Up
        // goes to the capability; with it on, the other way round. Ctrl is removed so that the
        // capability sees a plain arrow.
        if (ArrowGoToNextCtrl != ctrl)
            capability_.key_down(key, shift & ~ssCtrl);
        return;
    }
    bool taken = false;
    // Enter is held back from the capability when it is meant as a line break, that is with
    // WantReturns or Ctrl.
    if (key != VK_RETURN || (!WantReturns && !ctrl))
        taken = capability_.key_down(key, shift);
    if (key == VK_RETURN && !WantReturns && !ctrl && !taken) {
        select_next();
        key = 0;
        return;
    }
    // VK_F1 + 3 is F4, which works as a click while the button is visible and has a handler.
    if (key == VK_F1 + 3 && button_->Visible() && button_->OnClick)
        button_->OnClick(button_);
}

void ZK_multi_edit::KeyPress(char16_t& key) {
    bool ctrl = KeyboardShiftState() & ssCtrl;
    if (key == 10 && !ctrl && !WantReturns)
        key = 0;
    // The overwritten character is already in the text, so the key is cleared to keep the memo
    // from inserting it again.
    if (key && !insertMode_ && overwrite_typing(*this, key))
        key = 0;
    TMemo::KeyPress(key);
    if (!WantReturns)
        capability_.key_press(key);
    if (key == 27) {
        return_contents();
        SelectAll();
    }
}

void ZK_multi_edit::Change() {
    TMemo::Change();
    // DoEnter() calls this as well, so the grid row fits the text on entry and not only after
    // typing.
    if (capability_.bound() && Visible())
        capability_.grid()->update_current_row_height();
}

void ZK_multi_edit::PaintControl(HDC dc) {
    TMemo::PaintControl(dc);
    RECT r{0, 0, Width(), Height()};
    // Drawn after the memo has painted, so that the border lies on top.
    draw_frame_rect(dc, r, colors_[Focused() ? 5 : 4]);
}

const TClassInfo& ZK_multi_edit::StaticClassInfo() {
    using M = ZK_multi_edit;
    static const TClassInfo info(
        "ZK_multi_edit", &TMemo::StaticClassInfo(),
        {zk_color<M>("ColorNormFrgr", 0, clWindowText), zk_color<M>("ColorNormBkgr", 1, clWindow),
         zk_color<M>("ColorActvFrgr", 2, clWindowText), zk_color<M>("ColorActvBkgr", 3, clWindow),
         zk_color<M>("ColorNormBorder", 4, cl3DDkShadow), zk_color<M>("ColorActvBorder", 5, cl3DDkShadow),
         zk_bool<M>(
             "InsertMode", true, [](const M& m) { return m.InsertMode(); },
             [](M& m, bool v) { m.set_insert_mode(v); }),
         Published<M>::Boolean("DefaultPopup", &M::DefaultPopup, false),
         zk_bool<M>(
             "ShowButton", false, [](const M& m) { return m.get_show_button(); },
             [](M& m, bool v) { m.set_show_button(v); }),
         zk_bool<M>(
             "FlushReturns", false, [](const M& m) { return m.FlushReturns(); },
             [](M& m, bool v) { m.set_flush_ret(v); }),
         Published<M>::Boolean("ArrowGoToNextCtrl", &M::ArrowGoToNextCtrl, false)});
    return info;
}
