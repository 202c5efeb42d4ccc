/*
 * Provides edits with an optional button, colours that follow the focus, overwrite typing and use
 * in a grid, and builds a numeric edit on them. A typed character is checked against the permitted
 * range, then tried as overwriting, then left to the inherited handler and the grid. Entry takes a
 * snapshot only while savePending_ is set, and an accepted exit sets it again. The numeric edit
 * reads Value from its text in update_value, writes it back in set_value, and checks the limits
 * before it lets the focus go.
 */
#include "zk/controls/Zk_edit.h"

#include "platform/vcl/Forms.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Zk_localization.h"
#include "zk/util/Zk_published.h"
#include "zk/util/Zkstr.h"

#include <charconv>
#include <cmath>

namespace {

bool is_control_char(char16_t c) {
    return c < 32 || c == 127;
}

std::string ascii_of(const UnicodeString& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

} // namespace

// The fixed text of the value rounded to the decimals, a half away from zero as FormatFloat rounds:
// the shortest text that reads back as the value is rounded, so 2.5 gives 3 and 1.005 gives 1.01.
static std::string round_half_away(double value, int decimals) {
    // Room for the longest fixed text of a double: 309 digits before the point for the largest,
    // some 324 after it for the smallest.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return "0";
    std::string text(buffer, end);
    bool negative = text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    size_t dot = digits.find('.');
    if (dot == std::string::npos) {
        dot = digits.size();
        digits += '.';
    }
    // Pads with zeros until the digit after the last one kept exists, since the next line reads
    // it. For 2.5 without decimals that is the 5 at index 2.
    digits.resize(std::max(digits.size(), dot + 1 + size_t(decimals) + 1), '0');
    bool up = digits[dot + 1 + size_t(decimals)] >= '5';
    digits.resize(dot + 1 + size_t(decimals));
    // Carries to the left as long as nines turn into 0. For 9.96 with one decimal, 9.9 becomes 0.0
    // with up still set, and the 1 put in front gives 10.0.
    for (size_t i = digits.size(); up && i-- > 0;) {
        if (digits[i] == '.')
            continue;
        up = digits[i] == '9';
        digits[i] = up ? '0' : char(digits[i] + 1);
    }
    if (up)
        digits.insert(0, 1, '1');
    if (digits.back() == '.')
        digits.pop_back();
    return negative ? "-" + digits : digits;
}

// Only the part of the format after its first point counts: each 0 is a decimal that is shown in
// any case, each # one shown when needed. 0.0## gives least 1 and most 3.
UnicodeString format_float(const UnicodeString& format, double value) {
    int least = 0, most = 0;
    size_t point = format.find(u'.');
    if (point != UnicodeString::npos)
        for (size_t i = point + 1; i < format.size(); ++i) {
            if (format[i] == u'0')
                ++least, ++most;
            else if (format[i] == u'#')
                ++most;
        }
    std::string text = std::isfinite(value) ? round_half_away(value, most) : std::string("0");
    // Drops trailing zeros down to the least count. With 0.0## the value 2.5 arrives as 2.500 and
    // keep is 3, so 2.5 remains; with 0.## the value 3 loses its point as well.
    if (most > least) {
        size_t dot = text.find('.');
        size_t keep = dot + 1 + size_t(least);
        while (text.size() > keep && text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // With the format 0.00 the value -0.004 is rounded to -0.00 and shown as 0.00.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1); // no negative zero
    UnicodeString out;
    for (char c : text)
        out += c == '.' ? FormatSettings.DecimalSeparator : char16_t(c);
    return out;
}

// Replaces the marks by hand, so an unknown percent sign is simply copied and no argument is read
// for it. Six decimals and a point are fixed: 12.5 becomes 12.500000.
UnicodeString format_with_number(const std::u16string& format, double value) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    UnicodeString number;
    for (const char* p = buffer; ec == std::errc() && p != end; ++p)
        number += char16_t(*p);
    UnicodeString out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out += format[i];
        } else if (format.compare(i, 3, u"%lf") == 0) {
            out += number;
            i += 2;
        } else if (format.compare(i, 2, u"%f") == 0) {
            out += number;
            i += 1;
        } else if (format.compare(i, 2, u"%%") == 0) {
            out += u'%';
            i += 1;
        } else {
            out += u'%';
        }
    }
    return out;
}

// True means the key is already in the text; the caller must then drop it, or it would be inserted
// a second time.
bool overwrite_typing(TCustomEdit& edit, char16_t key) {
    if (is_control_char(key) || edit.ReadOnly)
        return false;
    UnicodeString text = edit.Text();
    int caret = edit.SelStart();
    // At the end of the text or before a line break there is nothing to overwrite, so the key is
    // left to normal insertion.
    if (caret >= text.Length() || is_control_char(text[size_t(caret)]))
        return false;
    // A selection is replaced as a whole by the one character: abcd with bc selected and x typed
    // gives axd, with the caret at 2.
    int removed = std::max(edit.SelLength(), 1);
    text.replace(size_t(caret), size_t(removed), 1, key);
    edit.SetText(text);
    edit.SetSelStart(caret + 1);
    edit.Modified = true;
    return true;
}

// ---- ZK_edit_button

ZK_edit_button::ZK_edit_button(TWinControl* owner) : TSpeedButton(owner) {
    ++m_ref_count;
    Cursor = crArrow;
    SetParent(owner);
    SetWidth(GetSystemMetrics(SM_CXVSCROLL));
    set_type(EBT_COMBO);
}

ZK_edit_button::~ZK_edit_button() {
    --m_ref_count;
}

// Other types leave the hint as it was. The F4 named in it is handled by
// ZK_standard_edit::KeyDown.
void ZK_edit_button::set_type(EDIT_BUTTON_type type) {
    type_ = type;
    if (type == EBT_COMBO)
        Hint = UnicodeString(library_text(49)) + u" (F4)";
}

void ZK_edit_button::set_images(TImageList* images) {
    images_ = images;
    Invalidate();
}

void ZK_edit_button::set_image_index(int index) {
    imageIndex_ = index;
    Invalidate();
}

void ZK_edit_button::Paint() {
    bool pressed = Down() || pressed_;
    if (Flat)
        TSpeedButton::Paint();
    else
        drawThemedButton(pressed);
    if (type_ == EBT_IMAGE && images_) {
        // Centred, and one pixel further right and down while pressed: an image 16 wide on a
        // button 18 wide stands at 1, pressed at 2.
        int x = (Width() - images_->Width()) / 2 + (pressed ? 1 : 0);
        int y = (Height() - images_->Height()) / 2 + (pressed ? 1 : 0);
        images_->Draw(Canvas(), x, y, imageIndex_, Enabled());
    }
}

void ZK_edit_button::drawThemedButton(bool pressed) {
    // The classic look: a push-button face, with the combo arrow for EBT_COMBO.
    TCanvas* c = Canvas();
    TRect r(0, 0, Width(), Height());
    fill_rect(c, r, clBtnFace);
    HDC dc = c->Handle();
    // Swapping the two edge colours makes the pressed face look sunken.
    TColor light = pressed ? clBtnShadow : clBtnHighlight, dark = pressed ? clBtnHighlight : clBtnShadow;
    draw_hline(dc, r.left, r.top, r.right, light);
    draw_vline(dc, r.left, r.top, r.bottom, light);
    draw_hline(dc, r.left, r.bottom - 1, r.right, dark);
    draw_vline(dc, r.right - 1, r.top, r.bottom, dark);
    if (type_ != EBT_COMBO)
        return;
    int cx = r.Width() / 2 + (pressed ? 1 : 0), cy = r.Height() / 2 + (pressed ? 1 : 0);
    TColor arrow = Enabled() ? clBtnText : clGrayText;
    // Four lines, from cx - 3 to cx + 4 at the top down to cx to cx + 1, form a triangle pointing
    // down.
    for (int i = 0; i < 4; ++i)
        draw_hline(dc, cx - 3 + i, cy - 2 + i, cx + 4 - i, arrow);
}

// ---- ZK_standard_edit

ZK_standard_edit::ZK_standard_edit(TComponent* owner)
    : TCustomEdit(owner), button_(new ZK_edit_button(this)), capability_(this) {
    TabStop = true;
    button_->SetWidth(18);
    button_->Hide();
}

ZK_standard_edit::~ZK_standard_edit() = default; // the button is owned; the capability unbinds itself

// An empty CharRange permits everything. ASCII control characters pass in any case, so Backspace
// and Enter keep working; a refused key becomes 0.
void ZK_standard_edit::check_char_range(char16_t& key) {
    if (!CharRange.empty() && !(key < 128 && is_control_char(key)) &&
        CharRange.find(key) == UnicodeString::npos)
        key = 0;
}

void ZK_standard_edit::select_next() {
    select_next_control(this);
}

void ZK_standard_edit::set_color(int index, TColor color) {
    if (index < 0 || index > 5)
        return;
    colors_[index] = color;
    UpdateColors(Focused());
}

void ZK_standard_edit::set_show_button(bool show) {
    button_->SetVisible(show);
    // Comes after the change of visibility, because SetEditRect does nothing for a hidden button.
    SetEditRect();
}

void ZK_standard_edit::SetEditRect() {
    if (!button_->Visible())
        return;
    int h = Height();
    // In a client area 100 wide, a button of 18 starts at 81 and leaves one pixel free at the
    // right.
    button_->SetBounds(ClientWidth() - button_->Width() - 1, 1, button_->Width(), std::max(0, h - 2));
}

void ZK_standard_edit::SetBounds(int left, int top, int width, int height) {
    TCustomEdit::SetBounds(left, top, width, height);
    // SetEditRect uses the button without a check, so the check has to be here.
    if (button_)
        SetEditRect();
}

void ZK_standard_edit::SetFocus() {
    // The VCL raises an exception when the focus is set to a control that cannot take it.
    if (CanFocus())
        TCustomEdit::SetFocus();
}

void ZK_standard_edit::UpdateColors(bool focused) {
    // With ParentColor the background is left alone, because setting Color would end the link to
    // the parent; the text then has its normal colour with and without the focus.
    if (ParentColor()) {
        if (Font()->Color() != colors_[ZK_COLOR_NORM_FRGR])
            Font()->SetColor(colors_[ZK_COLOR_NORM_FRGR]);
    } else {
        TColor fore = colors_[focused ? ZK_COLOR_ACTV_FRGR : ZK_COLOR_NORM_FRGR];
        TColor back = colors_[focused ? ZK_COLOR_ACTV_BKGR : ZK_COLOR_NORM_BKGR];
        if (Font()->Color() != fore)
            Font()->SetColor(fore);
        if (Color() != back)
            SetColor(back);
    }
    // PaintControl picks the border colour by the focus, so a repaint is needed even when neither
    // colour above changed.
    Invalidate();
}

void ZK_standard_edit::DoEnter() {
    UpdateColors(true);
    aborted_ = false;
    TCustomEdit::DoEnter();
    // When a refused exit brings the focus back, the flag is still false and the snapshot of the
    // first entry stays the one to return to.
    if (savePending_) {
        save_contents();
        savePending_ = false;
    }
}

void ZK_standard_edit::DoExit() {
    standard_exit();
}

// OnExit can refuse through allow. Only an accepted exit reaches the grid; a refused one takes the
// focus back, and a numeric edit also gets its snapshot back.
void ZK_standard_edit::standard_exit() {
    UpdateColors(false);
    bool allow = true;
    if (OnExit)
        OnExit(this, allow);
    if (allow) {
        capability_.do_exit();
        savePending_ = true;
        return;
    }
    if (!Visible())
        Show();
    if (dynamic_cast<ZK_number_edit*>(this))
        return_contents();
    SetFocus();
    UpdateColors(Focused());
}

void ZK_standard_edit::KeyDown(WORD& key, TShiftState shift) {
    if (!edit_common_keys(*this, insertMode_, aborted_, key, shift,
                          [&] { TCustomEdit::KeyDown(key, shift); }))
        return;
    bool taken = capability_.key_down(key, shift);
    if (key == VK_RETURN && !taken) {
        // In a dialog with a default button Enter presses it, as users expect; the edit moves on to the
        // next control only where the window asks for that or has no such button.
        TCustomForm* form = ParentForm();
        if (!EnterAsTab && form && form->DefaultButton())
            return;
        select_next();
        key = 0; // the form's default button does not see it too
        return;
    }
    // F4 works like a click on the button, provided it is visible and has a handler.
    if (key == VK_F1 + 3 && button_->Visible() && button_->OnClick)
        button_->OnClick(button_);
}

bool ZK_standard_edit::overwrite(char16_t key) {
    return !insertMode_ && overwrite_typing(*this, key);
}

// The order matters: a character outside the range is 0 before overwrite sees it, and one that
// overwrite has written is 0 before the inherited handler could insert it again.
void ZK_standard_edit::KeyPress(char16_t& key) {
    check_char_range(key);
    if (key && overwrite(key))
        key = 0;
    TCustomEdit::KeyPress(key);
    capability_.key_press(key);
}

void ZK_standard_edit::PaintControl(HDC dc) {
    TCustomEdit::PaintControl(dc);
    RECT r{0, 0, Width(), Height()};
    draw_frame_rect(dc, r, colors_[Focused() ? ZK_COLOR_ACTV_BORDER : ZK_COLOR_NORM_BORDER]);
}

// ---- ZK_line_edit

void ZK_line_edit::DoExit() {
    // Set before the exit runs, so that an OnExit handler can already read it.
    Modified = Text() != saved_;
    ZK_standard_edit::DoExit();
}

// ---- ZK_number_edit

ZK_number_edit::ZK_number_edit(TComponent* owner) : ZK_line_edit(owner) {
    // Without the decimal separator in the range only whole numbers can be typed; set_char_range
    // can add it.
    CharRange = u"0123456789-";
    set_text(u"0");
}

void ZK_number_edit::remove_empty_places(UnicodeString& text) const {
    char16_t sep = FormatSettings.DecimalSeparator;
    // For whole numbers the fraction is cut off first, or 12.75 would turn into 1275. A comma is
    // looked for before a point, so 1.234,5 is cut to 1.234, which the last step makes 1234.
    if (CharRange.find(sep) == UnicodeString::npos) {
        size_t mark = text.find(u',');
        if (mark == UnicodeString::npos)
            mark = text.find(u'.');
        if (mark == UnicodeString::npos)
            mark = text.find(sep);
        if (mark != UnicodeString::npos)
            text.erase(mark);
    }
    std::erase_if(text, [this](char16_t c) { return CharRange.find(c) == UnicodeString::npos; });
}

// Cleans the text, shows the cleaned text in the edit and reads the number from it, so even
// get_value can change what is displayed.
double ZK_number_edit::update_value(const UnicodeString& source) {
    UnicodeString text = source;
    remove_empty_places(text);
    if (text != Text()) {
        // Cleaning the text is no edit by the user, so Modified keeps its state.
        bool modified = Modified;
        SetText(text);
        Modified = modified;
    }
    if (text.empty()) {
        // With the decimals of the entry, a field that held 0 and was emptied counts as unchanged
        // in DoExit.
        decimals_ = enterDecimals_;
        Value = 0;
        return 0;
    }
    // CharRange may permit spaces, for example between groups of digits, but from_chars stops at
    // them.
    std::erase_if(text, [](char16_t c) { return c == u' ' || c == u'\u00A0'; });
    decimals_ = uint8_t(count_decimal_places(text));
    size_t sep = text.find(FormatSettings.DecimalSeparator);
    if (sep != UnicodeString::npos)
        text[sep] = u'.';
    std::string ascii = ascii_of(text);
    const char* first = ascii.c_str();
    // from_chars accepts a minus sign but no plus sign.
    if (*first == '+')
        ++first;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, ascii.c_str() + ascii.size(), value);
    // A lone minus or a number too large for a double counts as 0. For 12-3 the parser stops at
    // the minus and gives 12.
    if (ec != std::errc() || !std::isfinite(value))
        value = 0;
    Value = value;
    return value;
}

double ZK_number_edit::get_value() {
    return update_value(Text());
}

// Value keeps the full number while the text is rounded: with the format 0.00, 1.005 is shown as
// 1.01, and the next get_value reads Value anew from that text.
void ZK_number_edit::set_value(double value) {
    UnicodeString text = format_float(format_, value);
    if (OnFormat)
        OnFormat(this, value, text);
    Value = value;
    SetText(text);
}

void ZK_number_edit::set_text(const UnicodeString& text) {
    set_value(update_value(text));
}

void ZK_number_edit::set_format(const UnicodeString& format) {
    format_ = format;
    set_value(Value);
}

// Only the first comma, or the first point if there is no comma, becomes the current separator:
// where that is a comma, 0123456789.- turns into 0123456789,-.
void ZK_number_edit::set_char_range(const UnicodeString& range) {
    CharRange = range;
    size_t at = CharRange.find(u',');
    if (at == UnicodeString::npos)
        at = CharRange.find(u'.');
    if (at != UnicodeString::npos)
        CharRange[at] = FormatSettings.DecimalSeparator;
}

void ZK_number_edit::check_char_range(char16_t& key) {
    char16_t sep = FormatSettings.DecimalSeparator;
    // Either key gives the separator, so the user can type a point where the settings ask for a
    // comma.
    if (key == u'.' || key == u',')
        key = sep;
    ZK_standard_edit::check_char_range(key);
    if (key == sep && Text().find(sep) != UnicodeString::npos)
        key = 0;
}

TRect ZK_number_edit::fit_rect(const TRect& rect, bool shrink) {
    return shrink ? TRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1) : rect;
}

bool ZK_number_edit::check_value() {
    bool checkIt = true, result = true;
    if (OnPerformCheck)
        OnPerformCheck(this, checkIt, result);
    // A handler that clears checkIt decides alone; the limits are then not looked at.
    if (!checkIt)
        return result;
    // Both limits at 0 stand for no limits.
    if (Min == 0 && Max == 0)
        return true;
    double value = get_value();
    auto refuse = [](int textNumber, double limit) {
        show_message_dialog(format_with_number(library_format(textNumber), limit),
                            library_text(LT_WARNING_ERROR), MB_OK);
        return false;
    };
    if (value > Max) {
        // A tiny excess is set to the limit without a message: with Max 100, values up to
        // 100.00000000001 become 100, while 101 is refused.
        if (value > Max * 1.0000000000001)
            return refuse(LT_EDITOR_TOO_HIGH, Max);
        set_value(Max);
    } else if (value < Min) {
        // The same tolerance downwards: with Min 10, the value 9.9999999999995 becomes 10.
        if (value * 1.0000000000001 < Min)
            return refuse(LT_EDITOR_TOO_LOW, Min);
        set_value(Min);
    }
    return result;
}

void ZK_number_edit::DoEnter() {
    bool modified = Modified;
    UnicodeString text = Text();
    remove_empty_places(text);
    SetText(text);
    // The values to compare with on exit are taken only for a new visit, and before the inherited
    // call, which clears savePending_. The decimals come first because update_value uses them for
    // an empty text.
    if (savePending_) {
        enterDecimals_ = uint8_t(count_decimal_places(text));
        enterValue_ = get_value();
    }
    Modified = modified;
    ZK_line_edit::ZK_standard_edit::DoEnter();
}

void ZK_number_edit::DoExit() {
    // An aborted edit skips the check, so it can be left whatever the limits say.
    if (aborted_ || check_value()) {
        set_value(get_value());
        // Going from 1.5 to 1.50 changes only the decimals: Modified becomes true and
        // ModifiedValue stays false.
        Modified = !(Value == enterValue_ && decimals_ == enterDecimals_);
        ModifiedValue = Value != enterValue_;
        // Goes past ZK_line_edit::DoExit, which would set Modified again by comparing the texts.
        standard_exit();
        return;
    }
    UpdateColors(false);
    if (!Visible())
        Show();
    // Entering again leaves enterValue_ alone, as savePending_ is still false, so the last line
    // can restore it.
    SetFocus();
    UpdateColors(Focused());
    return_contents();
    set_value(enterValue_);
}

void ZK_number_edit::PaintControl(HDC dc) {
    ZK_standard_edit::PaintControl(dc);
    if (alignment_ == taLeftJustify || (Focused() && SelLength()))
        return; // the selection is shown as the edit draws it
    int right = Width() - 3 - (get_show_button() ? Button()->Width() : 0);
    TRect inner(3, 2, right, Height() - 2);
    // Covers the text the edit has drawn before it is drawn again, centred or at the right and
    // clear of the button.
    fill_rect_color(dc, inner, Enabled() ? Color() : clBtnFace);
    DrawControlText(dc, *this, Text(), inner,
                    DT_SINGLELINE | DT_NOPREFIX | (alignment_ == taCenter ? DT_CENTER : DT_RIGHT),
                    Enabled() ? Font()->Color() : clGrayText);
}

// ---- Published properties

namespace {

template <class C> std::vector<TPropInfo> edit_colors(int count) {
    // Both tables follow the index order of set_color and hold six entries, so count must not
    // exceed 6.
    static const char* const names[] = {"ColorNormFrgr", "ColorNormBkgr",   "ColorActvFrgr",
                                        "ColorActvBkgr", "ColorNormBorder", "ColorActvBorder"};
    static const TColor defaults[] = {clWindowText, clWindow,     clWindowText,
                                      clWindow,     cl3DDkShadow, cl3DDkShadow};
    std::vector<TPropInfo> props;
    for (int i = 0; i < count; ++i)
        props.push_back(zk_color<C>(names[i], i, defaults[i]));
    return props;
}

} // namespace

const TClassInfo& ZK_standard_edit::StaticClassInfo() {
    using E = ZK_standard_edit;
    static const TClassInfo info("ZK_standard_edit", &TCustomEdit::StaticClassInfo(), [] {
        std::vector<TPropInfo> props = edit_colors<E>(6);
        props.push_back(zk_bool<E>(
            "InsertMode", true, [](const E& e) { return e.InsertMode(); },
            [](E& e, bool v) { e.set_insert_mode(v); }));
        props.push_back(Published<E>::Boolean("DefaultPopup", &E::DefaultPopup, false));
        props.push_back(zk_bool<E>(
            "ShowButton", false, [](const E& e) { return e.get_show_button(); },
            [](E& e, bool v) { e.set_show_button(v); }));
        return props;
    }());
    return info;
}

const TClassInfo& ZK_line_edit::StaticClassInfo() {
    static const TClassInfo info("ZK_line_edit", &ZK_standard_edit::StaticClassInfo(),
                                 {Published<ZK_line_edit>::String("CharRange", &ZK_line_edit::CharRange)});
    return info;
}

const TClassInfo& ZK_number_edit::StaticClassInfo() {
    using N = ZK_number_edit;
    // The format is stored only when it is not the default one: the default reads as an empty text.
    TPropInfo format = Published<N>::Base("Format", &TypeInfoUnicodeString);
    format.GetStr = [](const TObject& o) {
        const auto& n = static_cast<const N&>(o);
        return n.is_format_stored() ? n.Format() : UnicodeString();
    };
    // An empty text stands for the default format, so what GetStr returns for that format can be
    // read back.
    format.SetStr = [](TObject& o, const UnicodeString& v) {
        static_cast<N&>(o).set_format(v.empty() ? UnicodeString(u"0.########") : v);
    };
    TPropInfo range = Published<N>::Base("CharRange", &TypeInfoUnicodeString);
    range.GetStr = [](const TObject& o) {
        return static_cast<const N&>(o).char_range();
    };
    // Goes through set_char_range, so the point in a stored range becomes the current separator.
    range.SetStr = [](TObject& o, const UnicodeString& v) {
        static_cast<N&>(o).set_char_range(v);
    };
    static const TClassInfo info(
        "ZK_number_edit", &ZK_line_edit::StaticClassInfo(),
        {format, range, Published<N>::Float("Min", &N::Min), Published<N>::Float("Max", &N::Max),
         zk_int<N>(
             "Alignment", int32_t(taRightJustify), [](const N& n) { return int(n.Alignment()); },
             [](N& n, int v) { n.set_alignment(TAlignment(v)); })});
    return info;
}
