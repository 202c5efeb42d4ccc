/*
 * Draws a family of standard controls with GDI and turns keys, mouse input and messages into
 * changes of their state. The helpers in std_paint lay down fills, frames, arrows and focus marks,
 * which the painting methods combine from the state they find. Keys and clicks mostly end in
 * setters such as SetState, SetChecked, SetSelection and SelectByUser, which keep the limits, ask
 * for a repaint and raise the events. An edit keeps its selection as a start, a length and a flag
 * for the caret's end, while a memo's lines are cut from its text on request. A combo box owns its
 * drop-down list, which reads items, heights and colours from it and hands the chosen index back.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Std_paint.h"
#include "platform/win/Gdi.h"
#include "platform/win/Win_accessibility.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace std_paint {

// The brush lives for this call alone, so callers have nothing to release. As with other GDI
// rectangles, the right column and bottom row lie outside the filled area.
void fill(HDC dc, const TRect& r, TColor color) {
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(color)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// FrameRect draws a border one pixel wide just inside the rectangle, so a second frame one pixel
// further in joins the first without a gap.
void frame(HDC dc, const TRect& r, TColor color) {
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(color)));
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void sunken(HDC dc, const TRect& r) {
    frame(dc, r, TColorOf(0x7A7A7A));
}

// The pen and the hollow brush must be swapped out again before the pen is deleted, because GDI
// does not free an object still selected into a context. The mask keeps the three colour bytes of
// the ink.
void focusRing(HDC dc, const TRect& r, TColor ink) {
    HPEN pen = CreatePen(PS_DOT, 1, COLORREF(ColorToRGB(ink)) & 0xFFFFFF);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The gaps between the dots show what lies below, not the context's (white) background colour.
    int mode = SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetBkMode(dc, mode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Mixes the red, green and blue bytes separately: share 0 gives from, share 1 gives to. White
// towards black at 0.12 gives 255 - 30.6 = 224.4, rounded to 224 in each channel. The share must
// stay within 0 to 1, since a channel outside 0 to 255 would spill into its neighbours.
TColor blend(TColor from, TColor to, double share) {
    auto a = uint32_t(ColorToRGB(from)), b = uint32_t(ColorToRGB(to));
    uint32_t mixed = 0;
    for (int shift : {0, 8, 16}) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        mixed |= uint32_t(std::lround(ca + (cb - ca) * share)) << shift;
    }
    return TColorOf(mixed);
}

// Answers whether an image was drawn, so that the caller can fall back to a caption. A missing
// list or an index outside it counts as no image.
bool buttonImage(HDC dc, TCustomImageList* images, int index, const TRect& r, bool enabled) {
    if (!images || index < 0 || index >= images->Count())
        return false;
    TCanvas canvas;
    canvas.SetHandle(dc);
    images->Draw(&canvas, r.left + (r.Width() - images->Width()) / 2,
                 r.top + (r.Height() - images->Height()) / 2, index, enabled);
    // The context belongs to the caller; the temporary canvas lets go of it before it is
    // destroyed.
    canvas.SetHandle(nullptr);
    return true;
}

// Paints the button at a field's right edge, inside the field's one-pixel frame, and returns its
// rectangle for the arrow. A field 145 x 21 with width 17 gives (128, 1) to (144, 20), whose first
// column is the dividing line.
TRect fieldButton(HDC dc, const TControl& field, int width) {
    TRect r = field.ClientRect();
    TRect button(r.right - width, r.top + 1, r.right - 1, r.bottom - 1);
    fill(dc, button, field.Enabled() ? blend(field.Color(), field.Font()->Color(), 0.12) : field.Color());
    fill(dc, TRect(button.left, button.top, button.left + 1, button.bottom), TColorOf(0x7A7A7A));
    return button;
}

// Builds the triangle from rows one pixel high, centred on cx. Four rows pointing down have half
// widths 3, 2, 1, 0 and so are 7, 5, 3 and 1 pixels wide; pointing up, the order is reversed.
void arrow(HDC dc, int cx, int top, int rows, bool up, TColor ink) {
    for (int i = 0; i < rows; ++i) {
        int half = up ? i : rows - 1 - i;
        fill(dc, TRect(cx - half, top + i, cx + half + 1, top + i + 1), ink);
    }
}

} // namespace std_paint

using namespace std_paint;

TColor DisabledTextColor(TColor background) {
    double luminance = win::relativeLuminance(COLORREF(ColorToRGB(background)));
    // 0x6D6D6D keeps 3:1 on every background lighter than mid grey, 0xA0A0A0 on every darker one.
    return luminance > 0.18 ? TColorOf(0x6D6D6D) : TColorOf(0xA0A0A0);
}

// Alt+Down or F4. F4 with Ctrl or Alt is left out because those combinations are the usual ones
// for closing a child window or the window itself.
bool OpensDropDown(WORD key, TShiftState shift) {
    return (key == VK_DOWN && (shift & ssAlt)) || (key == VK_F1 + 3 && !(shift & (ssCtrl | ssAlt)));
}

// The rectangle is taken by value because DrawTextW gets a writable pointer to it. The font and
// background mode are put back afterwards, but the text colour stays set in the context.
void DrawControlText(HDC dc, TControl& control, const UnicodeString& text, TRect rect, UINT format,
                     TColor color) {
    HGDIOBJ old = SelectObject(dc, control.Font()->Handle());
    SetTextColor(dc, COLORREF(ColorToRGB(color)));
    int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, format);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// ---- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetBounds(0, 0, 75, 25);
}

// The form's modal result is set first, so code run by the action or the click handler can still
// replace it. A button with an action executes that instead of the inherited click.
void TButton::Click() {
    if (ModalResult != mrNone)
        if (TCustomForm* form = ParentForm())
            form->SetModalResult(ModalResult);
    if (Action)
        Action->Execute();
    else
        TWinControl::Click();
}

void TButton::DefaultKeyPress(char16_t key) {
    if (key == u' ')
        Click();
}

// Decides which button Enter would press now. A focused button takes Enter itself; otherwise the
// Default button does, unless another button has the focus. With OK as Default, focus in an edit
// gives OK, and focus on Cancel gives Cancel.
bool TButton::PressedByEnter() const {
    if (!Enabled())
        return false;
    if (Focused())
        return true;
    if (!Default)
        return false;
    TCustomForm* form = const_cast<TButton*>(this)->ParentForm();
    // The form's active control may be remembered while it lacks the real focus, so a button found
    // there counts only when it is Focused.
    auto* focused = form ? dynamic_cast<TButton*>(form->ActiveControl()) : nullptr;
    return !focused || !focused->Focused();
}

// Appends the action's shortcut: the hint "Save" with Ctrl+S becomes "Save (Ctrl+S)". Without an
// action or a shortcut, or with HintShortCut set, the inherited text stands.
UnicodeString TButton::HintText() const {
    if (HintShortCut || !Action || Action->ShortCut == scNone)
        return TWinControl::HintText();
    return Hint + u" (" + ShortCutToText(Action->ShortCut) + u")";
}

// A button showing just an image has no caption to be read out, so its hint names it, and failing
// that its action's caption without the hotkey mark.
UnicodeString TButton::AccessibleName() const {
    if (!Caption().empty())
        return TWinControl::AccessibleName();
    if (!Hint.empty())
        return Hint;
    return Action ? StripHotkey(Action->Caption) : UnicodeString();
}

// Moving the focus to or from a button changes what PressedByEnter answers for Default buttons
// elsewhere on the form, so their accent frames must be redrawn along with this button.
void TButton::repaintDefaultButtons() {
    Invalidate();
    TCustomForm* form = ParentForm();
    if (!form)
        return;
    std::vector<TWinControl*> list;
    form->GetTabOrderList(list);
    for (TWinControl* c : list)
        if (auto* b = dynamic_cast<TButton*>(c); b && b != this && b->Default)
            b->Invalidate();
}

void TButton::DoEnter() {
    repaintDefaultButtons();
    TWinControl::DoEnter();
}

void TButton::DoExit() {
    repaintDefaultButtons();
    TWinControl::DoExit();
}

// Goes through the window message rather than setting the field, so that this call and a
// BCM_SETSHIELD sent from outside share the handling in WndProc.
void TButton::SetElevationRequired(bool required) {
    Perform(BCM_SETSHIELD, 0, required ? 1 : 0);
}

// Handles BCM_SETSHIELD here: a nonzero LParam turns the shield on, and the result 1 reports
// success as the native button does. Other messages pass to the base.
void TButton::WndProc(TMessage& message) {
    if (message.Msg == BCM_SETSHIELD) {
        shield_ = message.LParam != 0;
        Invalidate();
        message.Result = 1;
        return;
    }
    TWinControl::WndProc(message);
}

namespace {

// The elevation shield, 14 x 16 from the top left: a shield quartered blue and gold, framed.
void paintShield(HDC dc, int x, int y) {
    // Shifts the points to the shield's place and draws them with pen and brush of one colour, so
    // that the outline belongs to the filled shape. The old objects are selected back before the
    // new ones are deleted.
    auto polygon = [dc, x, y](std::initializer_list<POINT> points, TColor color) {
        std::vector<POINT> at;
        for (POINT p : points)
            at.push_back(POINT{x + p.x, y + p.y});
        HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(color)));
        HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(color)));
        HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
        Polygon(dc, at.data(), int(at.size()));
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    };
    // These numbers hold blue in the high byte and red in the low one: 0xC8641E is blue 0xC8,
    // green 0x64, red 0x1E.
    const TColor blue = TColorOf(0xC8641E), gold = TColorOf(0x1EC4F0), rim = TColorOf(0x5A3A10);
    // The rim is drawn first as the whole shield; the four quarters then cover its inside and
    // leave the outermost pixels as the frame.
    polygon({{0, 2}, {7, 0}, {14, 2}, {14, 9}, {7, 16}, {0, 9}}, rim);
    polygon({{1, 3}, {7, 1}, {7, 8}, {1, 8}}, blue);
    polygon({{7, 1}, {13, 3}, {13, 8}, {7, 8}}, gold);
    polygon({{1, 8}, {7, 8}, {7, 15}, {1, 9}}, gold);
    polygon({{7, 8}, {13, 8}, {13, 9}, {7, 15}}, blue);
}

} // namespace

void TButton::PaintControl(HDC dc) {
    TRect r = ClientRect();
    fill(dc, r, Color());
    // The button that Enter presses has a double frame in the accent colour; the focused one also the
    // dotted focus mark inside it.
    if (PressedByEnter()) {
        frame(dc, r, TColorOf(0xD77800));
        frame(dc, TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), TColorOf(0xD77800));
    } else {
        frame(dc, r, TColorOf(0x7A7A7A));
    }
    TColor ink = Enabled() ? Font()->Color() : clGrayText;
    // The double frame takes pixels 0 and 1, so an inset of 3 leaves one clear pixel between it
    // and the dots.
    if (Focused())
        focusRing(dc, TRect(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3), ink);
    TRect content = ContentRect();
    // An image is used in place of a caption, not beside one, and it goes before the shield. When
    // no image can be drawn, painting carries on below.
    if (Caption().empty() && buttonImage(dc, Images, ImageIndex, content, Enabled()))
        return;
    if (shield_) {
        // The shield and the caption are centred together.
        RECT measured{0, 0, 0, 0};
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        // DT_CALCRECT measures without drawing. The hotkey mark is treated as in the drawing call,
        // since neither passes DT_NOPREFIX, so the measured width fits what is shown.
        DrawTextW(dc, Caption().c_str(), int(Caption().size()), &measured, DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        // At least 4 pixels are kept on the left, so a caption too wide for the button is cut on
        // its right and the shield stays in view.
        int left = content.left + std::max(4, (content.Width() - ShieldRoom - int(measured.right)) / 2);
        paintShield(dc, left, content.top + (content.Height() - 16) / 2);
        content.left = left + ShieldRoom;
        DrawControlText(dc, *this, Caption(), content, DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
        return;
    }
    DrawControlText(dc, *this, Caption(), content, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink);
}

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 13);
    SetAutoSize(true);
}

// The label asks to be told when the control it names is freed, and withdraws that request from
// the previous one. Notification then clears the pointer, which would otherwise dangle.
void TLabel::SetFocusControl(TWinControl* control) {
    if (focusControl_)
        focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control)
        control->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_)
        focusControl_ = nullptr;
}

namespace {

// A control that shows a text naming what is beside it: a label, or a panel that holds nothing but its
// caption (the in-house windows place such captions before their fields).
bool isLabel(const TControl* c) {
    if (dynamic_cast<const TLabel*>(c))
        return true;
    auto* panel = dynamic_cast<const TPanel*>(c);
    return panel && panel->ShowCaption && panel->ControlCount() == 0;
}

// Tries the certain answers before the likely one: a label whose FocusControl is the field, first
// among the owner's components, then among the siblings, and after that a guess by position. Null
// when nothing fits.
const TControl* labelOfField(const TWinControl& field) {
    // The label that says whom it names, among the owner's components or the field's neighbours.
    auto names = [&field](const TComponent* c) {
        auto* label = dynamic_cast<const TLabel*>(c);
        return label && label->FocusControl() == &field ? label : nullptr;
    };
    if (const TComponent* owner = field.Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (const TLabel* label = names(owner->Components(i)))
                return label;
    const TWinControl* parent = field.Parent();
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (const TLabel* label = names(parent->Controls(i)))
            return label;
    // Else the nearest shown label before it: close on its left on the same line, or just above it.
    const TControl *left = nullptr, *above = nullptr;
    TRect f = field.BoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        const TControl* label = parent->Controls(i);
        if (!isLabel(label) || !label->Visible() || label->Caption().empty())
            continue;
        TRect l = label->BoundsRect();
        // A label counts as on the same line when its vertical middle falls within the field. For
        // a field at left 100, top 50, bottom 71, a label ending at x 92 with top 54 and bottom 67
        // has its middle at 60 and a gap of 8, under the limit of 40. One with bottom 47 lies 3
        // above, under the limit of 24, and counts if it overlaps the field sideways. An overlap
        // of 2 pixels is tolerated in both cases.
        int middle = (l.top + l.bottom) / 2;
        if (middle >= f.top && middle < f.bottom && l.right <= f.left + 2 && f.left - l.right < 40) {
            if (!left || l.right > left->BoundsRect().right)
                left = label;
        } else if (l.bottom <= f.top + 2 && f.top - l.bottom < 24 && l.left < f.right && l.right > f.left) {
            if (!above || l.bottom > above->BoundsRect().bottom)
                above = label;
        }
    }
    // A label on the left wins over one above, however near the latter is.
    return left ? left : above;
}

} // namespace

UnicodeString FieldLabelText(const TWinControl& field) {
    const TControl* label = labelOfField(field);
    if (!label)
        return UnicodeString();
    return win::labelName(label->Caption());
}

// Measures the caption in one line and answers false for wrapped text, whose size is not derived
// from the caption here.
bool TLabel::CanAutoSize(int& width, int& height) {
    if (WordWrap)
        return false;
    // A memory context compatible with the screen is enough for measuring, so this works before
    // there is anything to paint on.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    RECT r{0, 0, 0, 0};
    // An empty caption is measured as a space, which keeps the label one text line high instead of
    // letting it collapse to nothing.
    UnicodeString text = Caption().empty() ? UnicodeString(u" ") : Caption();
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteDC(dc);
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

// A transparent label skips the fill and so keeps what was painted below it.
void TLabel::Paint() {
    TRect r = ClientRect();
    HDC dc = Canvas()->Handle();
    if (!Transparent)
        fill(dc, r, Color());
    UINT format = WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    DrawControlText(dc, *this, Caption(), r, format, Enabled() ? Font()->Color() : clGrayText);
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetBounds(0, 0, 97, 17);
}

// Raises the click for a change made by code as well as by the user, and not for a state already
// set. It must call the inherited Click: this class's own would advance the state again and come
// back here.
void TCheckBox::SetState(TCheckBoxState state) {
    if (state == state_)
        return;
    state_ = state;
    Invalidate();
    TWinControl::Click();
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the box
// alternates between unchecked and checked. A box grayed by code goes to checked either way.
void TCheckBox::Click() {
    switch (state_) {
    case cbUnchecked:
        SetState(AllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    }
}

void TCheckBox::DefaultKeyPress(char16_t key) {
    if (key == u' ')
        Click();
}

// Answers BM_GETCHECK from the state kept here, so callers that ask by message get the same answer
// as callers of the class.
void TCheckBox::WndProc(TMessage& message) {
    if (message.Msg != BM_GETCHECK) {
        TWinControl::WndProc(message);
        return;
    }
    message.Result = state_ == cbChecked  ? BST_CHECKED
                     : state_ == cbGrayed ? BST_INDETERMINATE
                                          : BST_UNCHECKED;
}

DWORD TCheckBox::WindowStyle() const {
    return TWinControl::WindowStyle() | BS_3STATE;
}

namespace {

// As on Windows, the colours of a button's text come from WM_CTLCOLORSTATIC (reflected to the control):
// the text colour set in the context and the brush answered, none meaning the control's colour. Fills
// the background and answers the text colour.
TColor paintStaticBackground(TWinControl& control, HDC dc) {
    TRect all = control.ClientRect();
    // The colour goes into the context before the message is sent, since the handler may replace
    // it there; it is read back at the end for that reason.
    SetTextColor(dc, COLORREF(ColorToRGB(control.Enabled() ? control.Font()->Color()
                                                           : DisabledTextColor(control.Color()))));
    // The brush answered stays with whoever supplied it and is not deleted here. The stock null
    // brush means that the background is to be left as it is.
    auto brush = HBRUSH(control.Perform(WM_CTLCOLORSTATIC, WPARAM(dc), 0));
    if (!brush)
        fill(dc, all, control.Color());
    else if (brush != HBRUSH(GetStockObject(NULL_BRUSH)))
        FillRect(dc, &all, brush);
    return TColor(int32_t(GetTextColor(dc)));
}

// The caption right of a check box's or radio button's mark, and the focus mark around it.
void paintMarkCaption(TWinControl& control, HDC dc, TColor textColor) {
    // The mark is 13 pixels wide, so the caption starts 4 pixels after it.
    TRect r(17, 0, control.Width(), control.Height());
    DrawControlText(dc, control, control.Caption(), r, DT_VCENTER | DT_SINGLELINE, textColor);
    if (!control.Focused())
        return;
    HGDIOBJ old = SelectObject(dc, control.Font()->Handle());
    RECT size{0, 0, 0, 0};
    UnicodeString text = control.Caption().empty() ? UnicodeString(u" ") : control.Caption();
    DrawTextW(dc, text.c_str(), int(text.size()), &size, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    // With a height of 17 and text 13 high, top is 2 - 1 = 1 and the ring ends at 16. Sideways it
    // runs from 15 to 19 plus the text width, 2 pixels clear of the caption on both sides, and is
    // cut at the control's edges.
    int top = std::max(0, (control.Height() - int(size.bottom)) / 2 - 1);
    focusRing(dc,
              TRect(15, top, std::min(control.Width(), 19 + int(size.right)),
                    std::min(control.Height(), top + int(size.bottom) + 2)),
              textColor);
}

} // namespace

void TCheckBox::PaintControl(HDC dc) {
    TColor textColor = paintStaticBackground(*this, dc);
    // Centres the 13-pixel box vertically: in the default height of 17 it starts at 2. The tick
    // then runs from (3, 8) through (5, 11) towards (10, 5).
    int top = (Height() - 13) / 2;
    TRect box(0, top, 13, top + 13);
    // A disabled box is greyed, so that it does not read as one that can be ticked.
    COLORREF ink = Enabled() ? RGB(0x33, 0x33, 0x33) : RGB(0x80, 0x80, 0x80);
    // The grayed state is shown by a silver face without a tick; being disabled takes precedence
    // over it.
    fill(dc, box, !Enabled() ? TColorOf(0xC8C8C8) : state_ == cbGrayed ? clSilver : clWhite);
    frame(dc, box, TColor(int32_t(ink)));
    if (state_ == cbChecked) {
        HPEN pen = CreatePen(PS_SOLID, 2, ink);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 3, top + 6, nullptr);
        LineTo(dc, 5, top + 9);
        LineTo(dc, 10, top + 3);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    paintMarkCaption(*this, dc, textColor);
}

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetBounds(0, 0, 113, 17);
}

// Checking one button unchecks its siblings of the same parent, hidden or disabled ones included.
// The nested calls pass false and return before the loop, so the recursion stops after one level
// and the unchecked buttons raise no click.
void TRadioButton::SetChecked(bool checked) {
    if (checked == checked_)
        return;
    // Stored before the siblings are visited and the click is raised, so handlers find this button
    // already checked.
    checked_ = checked;
    Invalidate();
    if (!checked)
        return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
                other->SetChecked(false);
    TWinControl::Click();
}

// Clicking a button that is checked already changes nothing and raises no further click, because
// SetChecked returns early.
void TRadioButton::Click() {
    SetChecked(true);
}

void TRadioButton::DefaultKeyPress(char16_t key) {
    if (key == u' ')
        Click();
}

void TRadioButton::WndProc(TMessage& message) {
    if (message.Msg == BM_GETCHECK) {
        message.Result = checked_ ? BST_CHECKED : BST_UNCHECKED;
        return;
    }
    TWinControl::WndProc(message);
}

// Lists the siblings that can take the focus, in tab order. The form's order also holds radio
// buttons nested in child containers; the comparison of parents drops those, which form groups of
// their own.
std::vector<TRadioButton*> TRadioButton::group() const {
    std::vector<TRadioButton*> radios;
    TWinControl* parent = Parent();
    if (!parent)
        return radios;
    std::vector<TWinControl*> list;
    parent->GetTabOrderList(list);
    for (TWinControl* c : list)
        if (auto* r = dynamic_cast<TRadioButton*>(c); r && r->Parent() == parent && r->CanFocus())
            radios.push_back(r);
    return radios;
}

// Makes the group a single stop for Tab: the checked button, or the first focusable one when none
// of those is checked. With A, B and C and B checked, Tab arrives at B, and from B it passes over
// A and C.
bool TRadioButton::TabStopFrom(const TWinControl* current) const {
    if (!TabStop)
        return false;
    auto radios = group();
    if (std::find(radios.begin(), radios.end(), current) != radios.end())
        return false; // Tab leaves the group
    if (checked_)
        return true;
    bool anyChecked = std::any_of(radios.begin(), radios.end(), [](TRadioButton* r) { return r->Checked(); });
    return !anyChecked && !radios.empty() && radios.front() == this;
}

// The arrow keys move within the group and check the button reached.
void TRadioButton::DefaultKeyDown(WORD key, TShiftState) {
    bool forward = key == VK_RIGHT || key == VK_DOWN;
    if (!forward && key != VK_LEFT && key != VK_UP)
        return;
    auto radios = group();
    auto at = std::find(radios.begin(), radios.end(), this);
    if (at == radios.end() || radios.size() < 2)
        return;
    int n = int(radios.size());
    // Adding n before the remainder keeps it from going negative: of three buttons, Left from
    // index 0 gives (0 - 1 + 3) % 3 = 2, the last one.
    int next = (int(at - radios.begin()) + (forward ? 1 : -1) + n) % n;
    TRadioButton* reached = radios[size_t(next)];
    // The focus moves first, so a click handler run by SetChecked finds it on the new button.
    reached->SetFocus();
    reached->SetChecked(true);
}

void TRadioButton::PaintControl(HDC dc) {
    TColor textColor = paintStaticBackground(*this, dc);
    int top = (Height() - 13) / 2;
    // A ring over the control's own background and a dot when checked, both in the text colour: a
    // light disc on a dark panel would read as the checked one.
    COLORREF ink = COLORREF(ColorToRGB(textColor));
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 0, top, 13, top + 13);
    HBRUSH dot = CreateSolidBrush(ink);
    // The dot spans pixels 3 to 10 of the 13-pixel ring, which leaves 3 on either side. Its brush
    // is freed below in both cases, after the old brush is back in the context.
    if (checked_) {
        SelectObject(dc, dot);
        Ellipse(dc, 3, top + 3, 10, top + 10);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(dot);
    paintMarkCaption(*this, dc, textColor);
}

// ---- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

// Text set by code is cut to MaxLength, drops the selection and clears Modified. OnChange is
// raised when the text really differs, and last, so that its handler sees the new text and a caret
// within it.
void TCustomEdit::SetText(const UnicodeString& text) {
    UnicodeString limited = MaxLength > 0 && text.Length() > MaxLength ? text.SubString(1, MaxLength) : text;
    bool changed = limited != Text();
    TWinControl::SetText(limited);
    selStart_ = std::min(selStart_, Text().Length());
    selLength_ = 0;
    Modified = false;
    if (changed)
        Change();
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::SetSelStart(int start) {
    SetSelection(start, start);
}

// The length is cut to what follows the start: 5 from position 7 in a text of 10 becomes 3. The
// caret goes to the selection's end.
void TCustomEdit::SetSelLength(int length) {
    selLength_ = std::clamp(length, 0, Text().Length() - selStart_);
    caretAtStart_ = false;
    Invalidate();
}

// Takes the two ends in the order they were made: anchor 8 and caret 3 store start 3, length 5 and
// the caret at the start. Ends outside the text are pulled in, so callers may pass -1 or one past
// the end.
void TCustomEdit::SetSelection(int anchor, int caret) {
    int length = Text().Length();
    anchor = std::clamp(anchor, 0, length);
    caret = std::clamp(caret, 0, length);
    selStart_ = std::min(anchor, caret);
    selLength_ = std::abs(caret - anchor);
    caretAtStart_ = caret < anchor;
    // A selection or caret moved is drawn at once, whatever moved it.
    Invalidate();
}

UnicodeString TCustomEdit::SelText() const {
    // SubString counts from 1, while the selection counts from 0.
    return Text().SubString(selStart_ + 1, selLength_);
}

// Puts the text in place of the selection and leaves the caret behind it. Modified and OnChange
// are left to the callers, because SetSelText and TypeText treat them differently.
void TCustomEdit::Replace(const UnicodeString& text) {
    std::u16string_view insert = text;
    if (MaxLength > 0) {
        // The selected text makes room, since it is about to go: MaxLength 10 with 9 characters, 2
        // of them selected, leaves room for 3. A text already over the limit gives a negative
        // room, so nothing is inserted and the selection is still removed.
        int room = MaxLength - (Text().Length() - selLength_);
        insert = insert.substr(0, size_t(std::clamp(room, 0, text.Length())));
    }
    // Replaced in one copy of the text, which a key typed into a long text makes once.
    UnicodeString t = Text();
    t.replace(size_t(selStart_), size_t(selLength_), insert);
    int caret = selStart_ + int(insert.size());
    // The inherited setter is used because this class's own would clear Modified and raise
    // OnChange.
    TWinControl::SetText(t);
    selStart_ = caret;
    selLength_ = 0;
    caretAtStart_ = false;
}

// Replaces by code: ReadOnly does not stop it, and Modified stays as it was.
void TCustomEdit::SetSelText(const UnicodeString& text) {
    Replace(text);
    Change();
}

void TCustomEdit::SelectAll() {
    SetSelection(0, Text().Length());
}

// The way in for the user's edits, deletions included: it honours ReadOnly and marks the text as
// modified.
void TCustomEdit::TypeText(const UnicodeString& text) {
    if (ReadOnly)
        return;
    Replace(text);
    Modified = true;
    Change();
}

int32_t TCustomEdit::AccessibleRole() const {
    return ROLE_SYSTEM_TEXT;
}

// A password is withheld from assistive programs: the answer is false and the value is left
// untouched.
bool TCustomEdit::AccessibleValue(UnicodeString& value) const {
    if (PasswordChar)
        return false;
    value = Text();
    return true;
}

// Selecting comes before the inherited call, so an OnEnter handler can still set a selection of
// its own.
void TCustomEdit::DoEnter() {
    if (AutoSelect && !Multiline())
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::DefaultKeyDown(WORD key, TShiftState shift) {
    int length = Text().Length();
    int caret = CaretPos();
    // With Shift the caret moves and the selection's other end stays; without, an arrow first collapses a
    // selection to its side.
    bool extend = shift & ssShift;
    // The anchor is the end opposite the caret. With 3 to 8 selected and the caret at 8,
    // Shift+Left gives anchor 3 and caret 7, while plain Left puts the caret at 3 with nothing
    // selected.
    int anchor = caretAtStart_ ? selStart_ + selLength_ : selStart_;
    auto moveTo = [&](int to) {
        SetSelection(extend ? anchor : to, to);
    };
    switch (key) {
    case VK_LEFT:
        moveTo(extend || !selLength_ ? caret - 1 : selStart_);
        break;
    case VK_RIGHT:
        moveTo(extend || !selLength_ ? caret + 1 : selStart_ + selLength_);
        break;
    case VK_HOME:
        moveTo(0);
        break;
    case VK_END:
        moveTo(length);
        break;
    // Without a selection the next character is selected first, so that typing an empty text
    // removes it. ReadOnly is tested before that, which keeps a read-only selection from growing.
    case VK_DELETE:
        if (ReadOnly)
            break;
        if (selLength_ == 0 && selStart_ < length)
            selLength_ = 1;
        if (selLength_)
            TypeText(u"");
        break;
    default:
        break;
    }
}

void TCustomEdit::DefaultKeyPress(char16_t key) {
    if (key == 1) { // Ctrl+A
        SelectAll();
        return;
    }
    // Backspace works as Delete does, but takes in the character before the caret. At position 0
    // with nothing selected it does nothing.
    if (key == 8) {
        if (ReadOnly)
            return;
        if (selLength_ == 0 && selStart_ > 0) {
            --selStart_;
            selLength_ = 1;
        }
        if (selLength_)
            TypeText(u"");
        return;
    }
    // Other control characters are dropped; a multiline edit lets Enter, line feed and Tab through
    // as text.
    if (key < 32 && !(Multiline() && (key == 13 || key == 10 || key == 9)))
        return;
    TypeText(UnicodeString(1, key));
}

namespace {

// The width of the text's first count units, or of as many as reach the room when that is less: what lies
// beyond the field's edge is not measured, so that painting a long text at each typed key stays short.
int shownWidth(HDC dc, const char16_t* text, int count, int room) {
    // Measures 64 characters, then 128, 256 and so on until the width reaches the room or the text
    // is used up. The result may thus exceed the room, and callers must cut it. A count of 0 gives
    // width 0.
    int measured = std::min(count, 64);
    for (;;) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text, measured, &size);
        if (measured == count || size.cx >= room)
            return int(size.cx);
        measured = std::min(count, measured * 2);
    }
}

} // namespace

void TCustomEdit::PaintControl(HDC dc) {
    TRect r = ClientRect();
    fill(dc, r, Color());
    sunken(dc, r);
    // A password is replaced by as many mask characters, so the selection's positions and the
    // measured widths fit what is shown.
    UnicodeString shown = PasswordChar ? UnicodeString(size_t(Text().Length()), PasswordChar) : Text();
    TRect inner(r.left + 3, r.top + 2, r.right - 3, r.bottom - 2);
    // DT_NOPREFIX shows an ampersand as typed instead of turning it into an underline.
    UINT format = Multiline() ? DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL : DT_SINGLELINE | DT_NOPREFIX;
    DrawControlText(dc, *this, shown, inner, format,
                    Enabled() ? Font()->Color() : DisabledTextColor(Color()));
    if (!Focused())
        return;
    // Measured only as far as the field shows: a long text costs no more than what fits.
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    int before = shownWidth(dc, shown.c_str(), selStart_, inner.Width());
    // When the text before the selection already fills the field, none of the selection can be
    // seen and it is not measured.
    int part = before >= inner.Width()
                   ? 0
                   : shownWidth(dc, shown.c_str() + selStart_, selLength_, inner.Width() - before);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    win::SelectionColors selection = win::selectionColors(COLORREF(ColorToRGB(Color())));
    if (selLength_) {
        // The selected text again in the selection's ink over its colour, clipped to the selection.
        TRect marked(inner.left + before, inner.top, inner.left + before + part, inner.bottom);
        fill(dc, marked, TColorOf(selection.back));
        // The whole text is drawn again from the same origin, so the letters land exactly on the
        // first drawing and the clip lets just the selected ones through. Restoring the context
        // removes the clip, which would otherwise cut off the caret.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, marked.left, marked.top, marked.right, marked.bottom);
        DrawControlText(dc, *this, shown, inner, format, TColorOf(selection.ink));
        RestoreDC(dc, saved);
    }
    // The caret of a single-line edit at the selection's moving end, in the ink of what it stands on.
    if (!Multiline()) {
        // With the text starting at 3, 40 pixels before the selection and 25 in it, the caret
        // stands at 68, or at 43 when it is at the selection's start. Beyond the field it is held
        // at the last inner column.
        int x = std::min(inner.left + before + (caretAtStart_ ? 0 : part), inner.right - 1);
        int height = std::min(int(metrics.tmHeight), inner.Height());
        // At the start the caret covers the selection's first column and needs the selection's
        // ink; at the end it stands just past the marked area.
        bool onSelection = selLength_ && caretAtStart_;
        fill(dc, TRect(x, inner.top, x + 1, inner.top + height),
             onSelection ? TColorOf(selection.ink) : Font()->Color());
    }
}

// ---- TMemo

std::vector<UnicodeString> TMemoStrings::lines() const {
    // Takes CR, LF and CR LF as one break apiece. "a\r\nb\r\n" gives a and b, "a\n\nb" gives a, an
    // empty line and b, and an empty text gives no lines.
    std::vector<UnicodeString> out;
    const UnicodeString& t = memo_.Text();
    if (t.empty())
        return out;
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == u'\r' || t[i] == u'\n') {
            out.push_back(t.substr(start, i - start));
            // Steps over the LF of a pair, which would otherwise count as a second break and add
            // an empty line.
            if (i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n')
                ++i;
            start = i + 1;
            if (i + 1 == t.size() && i < t.size())
                break; // a final line break ends the last line
        }
    }
    return out;
}

// Joins the lines with CR LF between them and none after the last. The memo's SetText then applies
// MaxLength, clears Modified and raises OnChange when the text differs.
void TMemoStrings::set(const std::vector<UnicodeString>& lines) {
    UnicodeString t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            t += u"\r\n";
        t += lines[i];
    }
    memo_.SetText(t);
}

// The lines are split from the text anew on each access, so there is no second copy to keep in
// step. Code that reads many of them pays for a full split every time.
int TMemoStrings::Count() const {
    return int(lines().size());
}
// An index outside the lines throws std::out_of_range, here and in Put.
UnicodeString TMemoStrings::Get(int index) const {
    return lines().at(size_t(index));
}
void TMemoStrings::Put(int index, const UnicodeString& text) {
    auto l = lines();
    l.at(size_t(index)) = text;
    set(l);
}
void TMemoStrings::Insert(int index, const UnicodeString& text) {
    auto l = lines();
    // An index outside the list is pulled to its nearer end, so a large one appends.
    l.insert(l.begin() + std::clamp(index, 0, int(l.size())), text);
    set(l);
}
void TMemoStrings::Delete(int index) {
    auto l = lines();
    // The index must name an existing line, as erase requires a valid position.
    l.erase(l.begin() + index);
    set(l);
}
void TMemoStrings::Clear() {
    memo_.SetText(u"");
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(*this) {
    SetBounds(0, 0, 185, 89);
}

// Tells dialog navigation which keys the memo keeps. Without WantReturns, Enter is left to the
// form and its default button; without WantTabs, Tab is left to move the focus.
UINT TMemo::DialogCode() const {
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (WantReturns)
        code |= DLGC_WANTALLKEYS;
    if (WantTabs)
        code |= DLGC_WANTTAB;
    return code;
}

// Enter is stored as CR LF, the break that set also writes. A Tab that still arrives without
// WantTabs is dropped here, because the inherited method would type it.
void TMemo::DefaultKeyPress(char16_t key) {
    if (key == 13) {
        if (WantReturns)
            TypeText(u"\r\n");
        return;
    }
    if (key == 10) { // Ctrl+Enter breaks the line even when Enter does not
        TypeText(u"\r\n");
        return;
    }
    if (key == 9 && !WantTabs)
        return;
    TCustomEdit::DefaultKeyPress(key);
}

void TMemo::PaintControl(HDC dc) {
    TCustomEdit::PaintControl(dc);
}

// ---- TComboList

// The open list of a combo box: a window over the combo box's form, never focused (the combo box keeps
// the keys), that shows DropDownCount items from the one scrolled to and chooses the item clicked.
class TComboList : public TWinControl {
public:
    explicit TComboList(TComboBox& combo) : combo_(combo) {
        TabStop = false;
        InitVisible(false);
    }

    // Shows the list over the form, below the combo box or above it where the form ends below.
    void Open() {
        // Climbs to the outermost parent, so that the list can extend beyond the panel that holds
        // the combo box.
        TControl* root = &combo_;
        while (root->Parent())
            root = root->Parent();
        auto* form = dynamic_cast<TWinControl*>(root);
        // Does nothing until both windows exist and the combo box can be seen, since the position
        // is worked out from them.
        if (!form || !form->HandleAllocated() || !combo_.HandleAllocated() ||
            !IsWindowVisible(combo_.Handle()))
            return;
        SetName(combo_.Name() + u"List");
        SetParentWindow(form->Handle());
        Font()->Assign(combo_.Font());
        SetColor(combo_.Color());
        int count = combo_.Items()->Count();
        // Leaves room for one item even when the list is empty or DropDownCount is below 1.
        int shown = std::clamp(count, 1, std::max(combo_.DropDownCount, 1));
        int height = 2;
        for (int i = 0; i < shown; ++i)
            height += combo_.ItemHeightOf(i);
        int width = std::max(combo_.Width(), combo_.DroppedWidth);
        TPoint at = form->ScreenToClient(combo_.ClientToScreen(TPoint(0, combo_.Height())));
        int room = form->ClientHeight();
        // In a form 300 high, a list of 130 starting at 250 would end at 380; above a combo box 21
        // high it starts at 250 - 21 - 130 = 99. If it fits on neither side it is pushed up to end
        // at the form's bottom, though not past its top.
        if (at.y + height > room && at.y - combo_.Height() - height >= 0)
            at.y -= combo_.Height() + height;
        at.y = std::max(0, std::min(at.y, room - height));
        at.x = std::max(0, std::min(at.x, form->ClientWidth() - width));
        SetBounds(at.x, at.y, width, height);
        // Must be set before Follow, which scrolls by these two values.
        shown_ = shown;
        top_ = 0;
        Follow(combo_.ItemIndex());
        SetVisible(true);
        // Above every control of the form, those made after the combo box too.
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Invalidate();
    }

    void Close() { SetVisible(false); }

    // Scrolls the list so that the item is shown, and marks it.
    void Follow(int index) {
        hot_ = index;
        // Scrolls as little as needed: with 8 items shown from 0, index 10 makes 3 the first item.
        // Index -1 clears the mark and leaves the scrolling alone.
        if (index >= 0) {
            if (index < top_)
                top_ = index;
            else if (index >= top_ + shown_)
                top_ = index - shown_ + 1;
        }
        Invalidate();
    }

    // Read as a list named as its combo box is.
    int32_t AccessibleRole() const override { return ROLE_SYSTEM_LIST; }
    // A name annotated on the combo box's window goes before the one it works out itself.
    UnicodeString AccessibleName() const override {
        if (combo_.HandleAllocated())
            if (std::optional<std::u16string> annotated = win::annotatedName(combo_.Handle()))
                return *annotated;
        return combo_.AccessibleName();
    }

    VCL_CLASS_INFO(TComboList, TWinControl)

protected:
    void PaintControl(HDC dc) override {
        TRect r = ClientRect();
        TColor back = combo_.Color(), ink = combo_.Font()->Color();
        fill(dc, r, back);
        frame(dc, r, TColorOf(0x7A7A7A));
        int count = combo_.Items()->Count();
        bool scrolls = count > shown_;
        // The items give up the scroll bar's width just when there are more of them than fit.
        int right = r.right - 1 - (scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        int y = r.top + 1;
        // The item the arrows or the mouse reach is marked as selected text is.
        win::SelectionColors selection = win::selectionColors(COLORREF(ColorToRGB(back)));
        for (int i = top_; i < count && y < r.bottom - 1; ++i) {
            // With items of unequal height the last one may not fit whole; it is cut at the frame.
            TRect item(r.left + 1, y, right, std::min<int>(y + combo_.ItemHeightOf(i), r.bottom - 1));
            bool hot = i == hot_;
            combo_.DrawListItem(dc, i, item, hot ? TOwnerDrawState(odSelected | odFocused) : 0u,
                                hot ? TColorOf(selection.back) : back, hot ? TColorOf(selection.ink) : ink);
            y = item.bottom;
        }
        // Where the shown items stand among all, in the field's colours: a thumb towards the text's ink,
        // which reads on the field.
        if (scrolls)
            DrawScrollBar(dc, TRect(right, r.top + 1, r.right - 1, r.bottom - 1), top_, shown_, count,
                          blend(back, ink, 0.12), blend(back, ink, 0.6));
    }

    void MouseMove(TShiftState shift, int x, int y) override {
        if (int i = ItemAt(x, y); i >= 0 && i != hot_) {
            hot_ = i;
            Invalidate();
        }
        TWinControl::MouseMove(shift, x, y);
    }

    // The choice is made on release, and before the list closes, so an OnCloseUp handler finds the
    // new item.
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
        TWinControl::MouseUp(button, shift, x, y);
        int i = ItemAt(x, y);
        if (button != mbLeft || i < 0)
            return;
        combo_.SelectByUser(i);
        combo_.SetDroppedDown(false);
    }

    bool DoMouseWheel(TShiftState, int delta, const TPoint&) override {
        int count = combo_.Items()->Count();
        // Three items per wheel notch: a delta of -120 moves down by 3, and less than a full notch
        // rounds to 0. With 20 items and 8 shown, the first item stops at 12.
        top_ = std::clamp(top_ - delta / WHEEL_DELTA * 3, 0, std::max(0, count - shown_));
        Invalidate();
        return true;
    }

private:
    // Walks the heights as PaintControl does, from the same first item and the same one-pixel
    // frame. The two must stay alike, or a click would choose another item than the one drawn
    // there.
    int ItemAt(int x, int y) const {
        if (x < 1 || x >= Width() - 1)
            return -1;
        int top = 1;
        for (int i = top_; i < combo_.Items()->Count() && top < Height() - 1; ++i) {
            int bottom = top + combo_.ItemHeightOf(i);
            if (y >= top && y < bottom)
                return i;
            top = bottom;
        }
        return -1;
    }

    // The combo box owns the list through list_, so it is there for as long as the list is.
    TComboBox& combo_;
    int shown_ = 1; // items the list has room for
    int top_ = 0;   // the first item shown
    int hot_ = -1;  // the item marked: the one chosen, or the one under the mouse
};

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TStringList>()), canvas_(std::make_unique<TCanvas>()) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 145, 21);
}

// Defined here, where TComboList is a complete type, as deleting it through list_ requires.
TComboBox::~TComboBox() = default;

int32_t TComboBox::AccessibleRole() const {
    return ROLE_SYSTEM_COMBOBOX;
}

bool TComboBox::AccessibleValue(UnicodeString& value) const {
    value = Text();
    return true;
}

// Selects by code without raising OnSelect or OnChange. An index out of range means no item: a
// list-only box is then emptied, while an editable one keeps its text.
void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= items_->Count())
        index = -1;
    itemIndex_ = index;
    if (list_ && droppedDown_)
        list_->Follow(index);
    // The inherited setter is used because this class's own looks the text up again, and for two
    // equal items would go back to the first.
    if (index >= 0)
        TWinControl::SetText(items_->Get(index));
    else if (ListOnly())
        TWinControl::SetText(u"");
    Invalidate();
}

// A list-only box ignores a text that is not among its items. An editable one takes it with index
// -1.
void TComboBox::SetText(const UnicodeString& text) {
    int found = items_->IndexOf(text);
    if (ListOnly() && found < 0)
        return;
    itemIndex_ = found;
    TWinControl::SetText(text);
}

// The path for choices by key or mouse: it raises OnSelect and then OnChange, and does nothing for
// the item already chosen.
void TComboBox::SelectByUser(int index) {
    if (index < 0 || index >= items_->Count() || index == itemIndex_)
        return;
    SetItemIndex(index);
    if (OnSelect)
        OnSelect(this);
    if (OnChange)
        OnChange(this);
}

// Gives the items the common height first; with the variable style the handler may then alter each
// entry.
void TComboBox::MeasureItems() {
    heights_.assign(size_t(items_->Count()), ItemHeight);
    if (Style == csOwnerDrawVariable && OnMeasureItem)
        for (int i = 0; i < items_->Count(); ++i)
            OnMeasureItem(this, i, heights_[size_t(i)]);
}

int TComboBox::ItemHeightOf(int index) const {
    if (index >= 0 && size_t(index) < heights_.size())
        return heights_[size_t(index)];
    return ItemHeight;
}

void TComboBox::SetDroppedDown(bool down) {
    if (down == droppedDown_)
        return;
    // Set before the events, so a handler that asks for the same state again returns at once
    // instead of opening or closing twice.
    droppedDown_ = down;
    if (down) {
        // Kept so that Esc can go back to it.
        openedWith_ = itemIndex_;
        MeasureItems();
        if (OnDropDown)
            OnDropDown(this);
        if (!list_)
            list_ = std::make_unique<TComboList>(*this);
        // Opened after OnDropDown, so items that the handler adds are counted. The list is made at
        // the first opening and kept for later ones.
        list_->Open();
    } else {
        if (list_)
            list_->Close();
        if (OnCloseUp)
            OnCloseUp(this);
    }
    Invalidate();
}

void TComboBox::WndProc(TMessage& message) {
    switch (message.Msg) {
    // The list must not stay open once the combo box has lost the keys that drive it. The message
    // still goes on to the base.
    case WM_KILLFOCUS:
    case CM_CANCELMODE:
        SetDroppedDown(false);
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

void TComboBox::VisibleChanged() {
    TWinControl::VisibleChanged();
    // The list is a child of the form, not of the combo box, so hiding the combo box would not
    // hide it.
    if (!Visible())
        SetDroppedDown(false);
}

// Draws one item of the open list. The canvas gets its colours before the handler runs, so an
// owner-draw handler starts from the right ones; it must paint the background itself, since the
// fill below is skipped.
void TComboBox::DrawListItem(HDC dc, int index, const TRect& rect, TOwnerDrawState state, TColor back,
                             TColor ink) {
    CanvasScope scope(*canvas_, dc, *this);
    canvas_->Brush()->SetStyle(bsSolid);
    canvas_->Brush()->SetColor(back);
    canvas_->Font()->SetColor(ink);
    if (OwnerDrawn() && OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    fill(dc, rect, back);
    UnicodeString text = index >= 0 && index < items_->Count() ? items_->Get(index) : UnicodeString();
    DrawControlText(dc, *this, text, TRect(rect.left + 2, rect.top, rect.right, rect.bottom),
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, ink);
}

void TComboBox::DefaultKeyDown(WORD key, TShiftState shift) {
    int count = items_->Count();
    // Up and Down stop at the ends rather than wrap, and with no item chosen both go to the first.
    // An empty list is left out, as there is nothing to choose.
    switch (key) {
    case VK_UP:
        if (shift & ssAlt)
            SetDroppedDown(!droppedDown_);
        else if (count)
            SelectByUser(itemIndex_ <= 0 ? 0 : itemIndex_ - 1);
        break;
    case VK_DOWN:
        if (shift & ssAlt)
            SetDroppedDown(!droppedDown_);
        else if (count)
            SelectByUser(itemIndex_ < 0 ? 0 : std::min(itemIndex_ + 1, count - 1));
        break;
    // With the style csDropDown, Home and End are not used to choose items.
    case VK_HOME:
        if (Style != csDropDown && count)
            SelectByUser(0);
        break;
    case VK_END:
        if (Style != csDropDown && count)
            SelectByUser(count - 1);
        break;
    case VK_F1 + 3: // F4 opens and closes the list
        SetDroppedDown(!droppedDown_);
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        // The open list's: they close it, Esc going back to the item it opened with.
        if (droppedDown_ && key == VK_ESCAPE && openedWith_ >= 0)
            SelectByUser(openedWith_);
        // Has no effect when the list is closed. After Esc it comes second, so OnCloseUp sees the
        // restored item.
        SetDroppedDown(false);
        break;
    default:
        break;
    }
}

void TComboBox::DefaultKeyPress(char16_t key) {
    // Typing works at the end of the text: a character is appended, Backspace takes the last one
    // off. The index follows the text, and is -1 when no item matches it.
    if (Style == csDropDown || Style == csSimple) {
        UnicodeString t = Text();
        if (key == 8) {
            if (!t.empty())
                t.pop_back();
        } else if (key >= 32) {
            t += key;
        } else {
            return;
        }
        itemIndex_ = items_->IndexOf(t);
        TWinControl::SetText(t);
        if (OnChange)
            OnChange(this);
        return;
    }
    // A list-only combo box selects the next item that starts with the character.
    if (key < 32)
        return;
    UnicodeString c = UnicodeString(1, key).UpperCase();
    int count = items_->Count();
    for (int step = 1; step <= count; ++step) {
        // The search starts after the current item and wraps: of 5 items with 3 chosen it tries 4,
        // 0, 1, 2 and then 3 itself. With none chosen it starts at 0. Repeating a key thus steps
        // through the items that share a first letter.
        int i = (std::max(itemIndex_, -1) + step) % count;
        if (items_->Get(i).SubString(1, 1).UpperCase() == c) {
            SelectByUser(i);
            return;
        }
    }
}

void TComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A list-only combo box is a button as a whole; an editable one opens from its arrow.
    if (button == mbLeft && (x >= Width() - 17 || ListOnly()))
        SetDroppedDown(!droppedDown_);
    TWinControl::MouseDown(button, shift, x, y);
}

void TComboBox::PaintControl(HDC dc) {
    CanvasScope scope(*canvas_, dc, *this);
    TRect r = ClientRect();
    // Disabled, the field keeps its colour (a dark one in a dark theme) and its text greys.
    fill(dc, r, Color());
    sunken(dc, r);
    // The drop-down button takes the field's colours, so that it follows the theme: its face a shade
    // towards the text (flat while disabled, where the greyed arrow keeps its 3:1 on the field itself),
    // its arrow in the text's ink, which reads on the field and so on the shade too.
    TColor ink = Enabled() ? Font()->Color() : DisabledTextColor(Color());
    TRect button = fieldButton(dc, *this, 17);
    // In the default size the button runs from (128, 1) to (144, 20), which puts the arrow's
    // centre at 136 and its four rows at 9 to 12.
    arrow(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2 - 1, 4, false, ink);
    TRect edit(r.left + 3, r.top + 2, button.left - 1, r.bottom - 2);
    if (OwnerDrawn() && OnDrawItem && itemIndex_ >= 0) {
        // The heights are measured again if the number of items has changed since the last time.
        if (heights_.size() != size_t(items_->Count()))
            MeasureItems();
        // The handler draws the chosen item in the field too, and odComboBoxEdit lets it tell this
        // from a row of the list.
        OnDrawItem(this, itemIndex_, edit, odComboBoxEdit | (Focused() ? odFocused | odSelected : 0));
    } else {
        DrawControlText(dc, *this, Text(), edit, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, ink);
    }
    // The focus mark around the edit part, in the text's ink as on the other controls.
    if (Focused())
        focusRing(dc, TRect(edit.left - 2, edit.top - 1, edit.right, edit.bottom + 1), ink);
}
