#include "platform/dx/cxSpinEdit.h"

#include "platform/vcl/Std_paint.h"
#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_accessibility.h"

#include <algorithm>
#include <limits>
#include <string_view>

using namespace std_paint;

namespace {

// The text read as a whole number: digits after an optional minus.
struct Typed {
    bool number = false; // false: empty, a lone sign or other characters
    bool beyond = false; // past the integer's ends; the value is the nearer end
    int value = 0;
};

// A number of more digits than the integer holds lies beyond its ends whatever follows: skimming leaves
// the rest unread then, since typing asks at each key and a long number would be read again and again.
Typed readNumber(std::u16string_view text, bool skimming) {
    constexpr long long Beyond = 1LL << 32; // past both ends
    bool negative = !text.empty() && text[0] == u'-';
    size_t i = negative ? 1 : 0;
    if (i == text.size())
        return {};
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return {};
        magnitude = std::min(Beyond, magnitude * 10 + (text[i] - u'0'));
        if (magnitude == Beyond && skimming)
            break;
    }
    long long value = negative ? -magnitude : magnitude;
    long long nearest =
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return Typed{true, nearest != value, int(nearest)};
}

} // namespace

TcxSpinEdit::TcxSpinEdit(TComponent* owner) : TCustomEdit(owner) {
    SetText(u"0");
}

int32_t TcxSpinEdit::AccessibleRole() const {
    return ROLE_SYSTEM_SPINBUTTON;
}

int TcxSpinEdit::clamped(int value) const {
    if (Properties.MaxValue <= Properties.MinValue)
        return value;
    return std::clamp(value, Properties.MinValue, Properties.MaxValue);
}

void TcxSpinEdit::SetValue(int value) {
    setValue(clamped(value), true);
}

void TcxSpinEdit::setValue(int value, bool showText) {
    bool changed = value != value_;
    value_ = value;
    if (showText) {
        showing_ = true;
        SetText(IntToStr(value_));
        showing_ = false;
        SelectAll();
    }
    if (changed && Properties.OnChange)
        Properties.OnChange(this);
}

void TcxSpinEdit::step(int by) {
    if (ReadOnly)
        return;
    // Saturating, so that a step near the integer's ends does not wrap.
    long long next = static_cast<long long>(value_) + by;
    next = std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SetValue(int(next));
}

void TcxSpinEdit::validate() {
    // Any number, however long, is put back within the bounds.
    Typed typed = readNumber(Caption(), false);
    setValue(typed.number ? clamped(typed.value) : value_, true);
}

void TcxSpinEdit::Change() {
    // Typing counts at once when it gives a number within the bounds; the rest waits for validation.
    if (!showing_) {
        Typed typed = readNumber(Caption(), true);
        if (typed.number && !typed.beyond && typed.value == clamped(typed.value))
            setValue(typed.value, false);
    }
    TCustomEdit::Change();
}

void TcxSpinEdit::DoExit() {
    validate();
    TCustomEdit::DoExit();
}

void TcxSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // Enter takes the typed number before it goes on to the form (its default button).
    if (key == VK_RETURN)
        validate();
}

void TcxSpinEdit::DefaultKeyDown(WORD key, TShiftState shift) {
    switch (key) {
    case VK_UP:
        step(Properties.Increment);
        break;
    case VK_DOWN:
        step(-Properties.Increment);
        break;
    case VK_PRIOR:
        step(Properties.LargeIncrement);
        break;
    case VK_NEXT:
        step(-Properties.LargeIncrement);
        break;
    default:
        TCustomEdit::DefaultKeyDown(key, shift);
        break;
    }
}

void TcxSpinEdit::DefaultKeyPress(char16_t key) {
    // Digits, a minus where the bounds allow one, and the edit's control characters; nothing else.
    bool digit = key >= u'0' && key <= u'9';
    bool minus = key == u'-' && (Properties.MaxValue <= Properties.MinValue || Properties.MinValue < 0);
    if (digit || minus || key < 32)
        TCustomEdit::DefaultKeyPress(key);
}

void TcxSpinEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomEdit::MouseDown(button, shift, x, y);
    if (button != mbLeft || x < Width() - ButtonWidth)
        return;
    validate();
    step(y < Height() / 2 ? Properties.Increment : -Properties.Increment);
}

void TcxSpinEdit::PaintControl(HDC dc) {
    TCustomEdit::PaintControl(dc);
    // The two arrow buttons take the field's colours, as the combo box's drop-down button does, so that
    // they follow the theme; the arrows in the text's ink.
    TColor ink = Enabled() ? Font()->Color() : DisabledTextColor(Color());
    TRect buttons = fieldButton(dc, *this, ButtonWidth);
    int middle = (buttons.top + buttons.bottom) / 2;
    fill(dc, TRect(buttons.left, middle, buttons.right, middle + 1), TColorOf(0x7A7A7A));
    int cx = (buttons.left + buttons.right) / 2;
    arrow(dc, cx, (buttons.top + middle) / 2 - 1, 3, true, ink);
    arrow(dc, cx, (middle + 1 + buttons.bottom) / 2 - 1, 3, false, ink);
}
