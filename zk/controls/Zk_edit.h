// The in-house single-line edits: ZK_standard_edit (two colour pairs, insert/overwrite typing, a
// character range, a button at the right edge, a snapshot restored by Esc and an exit its owner may
// refuse), ZK_line_edit (the published text edit), ZK_number_edit (a range-checked number) and
// ZK_edit_button, the small button these edits show.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "zk/controls/Zk_grid_capability.h"
#include "zk/util/Winlibzk.h"

enum EDIT_BUTTON_type { EBT_COMBO = 0, EBT_IMAGE = 1 };

// An exit its owner may refuse by setting allow to false.
using ZK_exit_event = std::function<void(TObject* sender, bool& allow)>;

// The button at the right edge of an edit: a combo arrow or an image of a list.
class ZK_edit_button : public TSpeedButton {
public:
    // The owner control is also the parent.
    explicit ZK_edit_button(TWinControl* owner);
    ~ZK_edit_button() override;

    EDIT_BUTTON_type Type() const { return type_; }
    void set_type(EDIT_BUTTON_type type);
    TImageList* Images() const { return images_; }
    void set_images(TImageList* images);
    int ImageIndex() const { return imageIndex_; }
    void set_image_index(int index);
    // No theme library here: the buttons always draw the classic way.
    bool get_visual_styles_enabled() const { return false; }
    // The live buttons, which share the theme handles.
    static int ref_count() { return m_ref_count; }

    VCL_CLASS_INFO(ZK_edit_button, TSpeedButton)

protected:
    void Paint() override;
    void drawThemedButton(bool pressed);

private:
    static inline int m_ref_count = 0;
    EDIT_BUTTON_type type_ = EBT_COMBO;
    TImageList* images_ = nullptr;
    int imageIndex_ = 0;
};

enum ZK_edit_color {
    ZK_COLOR_NORM_FRGR = 0,
    ZK_COLOR_NORM_BKGR = 1,
    ZK_COLOR_ACTV_FRGR = 2,
    ZK_COLOR_ACTV_BKGR = 3,
    ZK_COLOR_NORM_BORDER = 4,
    ZK_COLOR_ACTV_BORDER = 5,
};

class ZK_standard_edit : public TCustomEdit, public ZK_insert_mode_control {
public:
    explicit ZK_standard_edit(TComponent* owner = nullptr);
    ~ZK_standard_edit() override;

    // Clears a typed character that the range does not allow (control characters always pass).
    virtual void check_char_range(char16_t& key);
    virtual void save_contents() {}
    virtual void return_contents() {}
    // Focuses the next tab stop of the form after this edit, wrapping.
    void select_next();

    TColor color(int index) const { return colors_[index]; }
    void set_color(int index, TColor color);
    bool InsertMode() const { return insertMode_; }
    void set_insert_mode(bool insertMode) override { insertMode_ = insertMode; }
    void set_show_button(bool show);
    bool get_show_button() const { return button_->Visible(); }
    ZK_edit_button* Button() const { return button_; }
    bool Aborted() const { return aborted_; }
    ZK_grid_capability& grid_capability() { return capability_; }
    // Places the button at the right edge.
    void SetEditRect();
    // Focuses the edit only when it can take the focus.
    void SetFocus() override;
    // The colour pair of the focus state (entry, exit and set_color run it).
    void UpdateColors(bool focused);
    void SetBounds(int left, int top, int width, int height) override;

    UnicodeString CharRange;
    bool DefaultPopup = false;
    // Enter moves the focus to the next control even in a dialog with a default button.
    bool EnterAsTab = false;
    ZK_exit_event OnExit;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void PaintControl(HDC dc) override;
    // The standard exit: asks OnExit; refused, the edit keeps the focus.
    void standard_exit();
    // Overwrite typing: the character replaces the one right of the caret (or the selection).
    bool overwrite(char16_t key);
    bool savePending_ = true;
    bool aborted_ = false;

private:
    ZK_edit_button* button_;
    bool insertMode_ = true;
    TColor colors_[6] = {clWindowText, clWindow, clWindowText, clWindow, cl3DDkShadow, cl3DDkShadow};
    ZK_grid_capability capability_;
};

class ZK_line_edit : public ZK_standard_edit {
public:
    using ZK_standard_edit::ZK_standard_edit;
    void save_contents() override { saved_ = Text(); }
    void return_contents() override { SetText(saved_); }
    const UnicodeString& get_old_text() const { return saved_; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoExit() override;

private:
    UnicodeString saved_;
};

using ZK_format_event = std::function<void(TObject* sender, double value, UnicodeString& text)>;
using ZK_check_event = std::function<void(TObject* sender, bool& checkIt, bool& checkResult)>;

class ZK_number_edit : public ZK_line_edit {
public:
    explicit ZK_number_edit(TComponent* owner = nullptr);

    double get_value();
    void set_value(double value);
    UnicodeString get_text() const { return Text(); }
    // Parses the text and shows the result formatted.
    void set_text(const UnicodeString& text);
    const UnicodeString& Format() const { return format_; }
    void set_format(const UnicodeString& format);
    bool is_format_stored() const { return format_ != u"0.########"; }
    double update_value(const UnicodeString& text);
    // The range check; out of range beyond the tolerance, the user is told and the answer is false.
    bool check_value();
    // Stores the range with its first comma (else point) made the locale's decimal separator.
    void set_char_range(const UnicodeString& range);
    const UnicodeString& char_range() const { return CharRange; }
    void check_char_range(char16_t& key) override;
    void set_alignment(TAlignment alignment) { alignment_ = alignment; }
    TAlignment Alignment() const { return alignment_; }
    // Keeps only the characters of the range; an integer edit drops the fraction first.
    void remove_empty_places(UnicodeString& text) const;
    static TRect fit_rect(const TRect& rect, bool shrink);

    double Min = 0, Max = 0;
    double Value = 0;
    bool ModifiedValue = false;
    ZK_format_event OnFormat;
    ZK_check_event OnPerformCheck;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    // Right-aligned or centred text, as the Alignment asks.
    void PaintControl(HDC dc) override;

private:
    double enterValue_ = 0;
    uint8_t enterDecimals_ = 0;
    uint8_t decimals_ = 0;
    UnicodeString format_ = u"0.########";
    TAlignment alignment_ = taRightJustify;
};

// Overwrite typing: the character replaces the selection, or the character right of the caret; false
// (nothing done) at the end of the text or before a line break.
bool overwrite_typing(TCustomEdit& edit, char16_t key);

// The keys that every in-house edit takes around its control's own handling (`control`): Insert
// switches overwriting, Ctrl+A selects everything, Escape brings the contents back and marks the edit
// aborted. Answers whether the key is left for the edit to handle.
template <class Edit, class Control>
bool edit_common_keys(Edit& edit, bool insertMode, bool& aborted, WORD& key, TShiftState shift,
                      Control control) {
    if (key == VK_INSERT && !(shift & (ssShift | ssCtrl | ssAlt)) && minus_key_filter(insertMode, key, shift))
        return false;
    if (key == 'A' && (shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl)
        edit.SelectAll();
    control();
    if (key == VK_ESCAPE) {
        edit.return_contents();
        edit.SelectAll();
        aborted = true;
    }
    return key != 0;
}

// Formats the number with a format of the form "0.00##" (at least the 0s, at most the 0s and #s of
// decimals), with the locale's decimal separator.
UnicodeString format_float(const UnicodeString& format, double value);
// The library's message format with its one %lf filled by the number (six decimals, point).
UnicodeString format_with_number(const std::u16string& format, double value);
