// The in-house multi-line edit: the single-line edit's colours, insert mode, button, snapshot and
// refusable exit on a memo, with line breaks that may be flushed into blanks and arrow keys that may
// leave it.
#pragma once

#include "zk/controls/Zk_edit.h"

class ZK_multi_edit : public TMemo, public ZK_insert_mode_control {
public:
    explicit ZK_multi_edit(TComponent* owner = nullptr);

    virtual void save_contents() { saved_ = getText(); }
    virtual void return_contents() { setText(saved_); }
    virtual void select_next() { select_next_control(this); }
    // The text, flushed when FlushReturns is set.
    UnicodeString getText() const;
    void setText(const UnicodeString& text);
    // Every run of line breaks becomes one blank; trailing blanks and control characters go.
    static void flush_return(UnicodeString& text);
    bool FlushReturns() const { return flushReturns_; }
    void set_flush_ret(bool flush);
    void set_color(int index, TColor color);
    TColor color(int index) const { return colors_[index]; }
    bool InsertMode() const { return insertMode_; }
    void set_insert_mode(bool insertMode) override { insertMode_ = insertMode; }
    void set_show_button(bool show);
    bool get_show_button() const { return button_->Visible(); }
    ZK_edit_button* Button() const { return button_; }
    bool Aborted() const { return aborted_; }
    // Places the button at the right edge.
    void SetEditRect();
    void SetBounds(int left, int top, int width, int height) override;
    void UpdateColors(bool focused);
    ZK_grid_capability& grid_capability() { return capability_; }
    UINT DialogCode() const override;

    bool DefaultPopup = false;
    bool ArrowGoToNextCtrl = false;
    ZK_exit_event OnExit;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void Change() override;
    void PaintControl(HDC dc) override;

private:
    bool entered_ = false;
    UnicodeString saved_;
    ZK_edit_button* button_;
    TColor colors_[6] = {clWindowText, clWindow, clWindowText, clWindow, cl3DDkShadow, cl3DDkShadow};
    bool flushReturns_ = false;
    bool insertMode_ = true;
    bool savePending_ = true;
    bool aborted_ = false;
    ZK_grid_capability capability_;
};
