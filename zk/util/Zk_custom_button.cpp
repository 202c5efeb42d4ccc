/*
 * Draws and sizes a tool button made of an image, a caption and a drop-down zone, and opens its
 * menu. Setters, caption changes and font changes run through auto_size(), which measures the
 * content, and Invalidate() then leads to Paint(). The background comes from three routines shared
 * by all buttons, which a ZK_button_design installs and its destructor withdraws. A left press in
 * the zone goes through MouseDown() to DropDown(), which fills the pop-up menu from menuItem_, if
 * one is set, before showing it.
 */
#include "zk/util/Zk_custom_button.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"

// Shared by every button and empty until a design installs itself; with an empty routine the
// background is simply not painted.
ZK_button_routine ZK_custom_button::m_draw_normal, ZK_custom_button::m_draw_hover,
    ZK_custom_button::m_draw_down;

// Replaces whatever was installed before, whoever owned it. Existing buttons are not invalidated
// here, so they take on the new look at their next paint.
void ZK_custom_button::install_routines(const void* installer, ZK_button_draw normal, ZK_button_draw hover,
                                        ZK_button_draw down) {
    m_draw_normal = {std::move(normal), installer};
    m_draw_hover = {std::move(hover), installer};
    m_draw_down = {std::move(down), installer};
}

// Each slot is checked by its own installer, so when a second design has already taken over, the
// destruction of the first one leaves the new routines in place.
void ZK_custom_button::forget_routines(const void* installer) {
    for (ZK_button_routine* r : {&m_draw_normal, &m_draw_hover, &m_draw_down})
        if (r->installer == installer)
            *r = {};
}

// The lambdas hold a bare pointer to this object and reach the subclass through the virtual
// methods at paint time. The same pointer is passed as installer, which is how the destructor
// finds these routines again.
void ZK_button_design::install_button_routines() {
    ZK_custom_button::install_routines(
        this, [this](ZK_custom_button* b, TCanvas* c) { draw_normal(b, c); },
        [this](ZK_custom_button* b, TCanvas* c) { draw_hover(b, c); },
        [this](ZK_custom_button* b, TCanvas* c) { draw_down(b, c); });
}

ZK_custom_button::ZK_custom_button(TComponent* owner) : TSpeedButton(owner) {}

void ZK_custom_button::setImageList(TImageList* images) {
    images_ = images;
    auto_size();
    Invalidate();
}

void ZK_custom_button::setImageIndex(int index) {
    // The width depends on whether there is an image, not on which one: going from -1 to 3 resizes
    // the button, going from 3 to 5 only repaints it.
    bool kindChanged = (index < 0) != (imageIndex_ < 0);
    imageIndex_ = index;
    if (kindChanged)
        auto_size();
    Invalidate();
}

void ZK_custom_button::setSeparator(bool separator) {
    separator_ = separator;
    if (separator)
        SetWidth(8);
    else
        auto_size();
    Invalidate();
}

void ZK_custom_button::setShowCaption(bool show) {
    showCaption_ = show;
    auto_size();
    Invalidate();
}

void ZK_custom_button::set_selected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    Invalidate();
}

// Beside a caption the image gets a square as wide as the button is high, at the left edge.
// Without a caption it gets the whole client area less the drop-down zone.
TRect ZK_custom_button::getImageRect() const {
    TRect r = ClientRect();
    if (canDrawCaption())
        r.right = r.bottom;
    else if (PopupMenu)
        (Vertical ? r.bottom : r.right) -= DropDownWidth;
    return r;
}

TRect ZK_custom_button::getCaptionRect() const {
    TRect r = ClientRect();
    // The caption starts where the image's square from getImageRect() ends, so the two must change
    // together.
    if (hasAnyImage())
        r.left = r.bottom;
    if (PopupMenu)
        (Vertical ? r.bottom : r.right) -= DropDownWidth;
    return r;
}

void ZK_custom_button::auto_size() {
    if (!AutoSize())
        return;
    if (separator_) {
        SetWidth(8);
        return;
    }
    int width = 0;
    if (canDrawCaption()) {
        // A memory device context is enough for measuring text, so no window handle is needed.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, Caption().c_str(), Caption().Length(), &size);
        // The font goes back out before the context is deleted, since a GDI object should not stay
        // selected in a context that is going away.
        SelectObject(dc, old);
        DeleteDC(dc);
        width += size.cx;
    }
    // A 16 pixel image in a button 24 high takes 16 + 8 * 3 / 2 = 28. A 40 pixel caption makes
    // that 68; it is drawn from x = 24, which leaves 4 pixels at its right. Without an image, 12
    // pixels of padding are shared by both sides of the centred caption.
    width += hasAnyImage() ? images_->Width() + (ClientHeight() - images_->Width()) * 3 / 2 : 12;
    if (PopupMenu || WholeBtnDropDown)
        width += DropDownWidth + 2;
    SetWidth(width);
}

void ZK_custom_button::TextChanged() {
    TSpeedButton::TextChanged();
    auto_size();
}

void ZK_custom_button::FontChanged() {
    TSpeedButton::FontChanged();
    auto_size();
}

// The order of the tests decides: a press wins over hover, and a selected button looks hovered
// without the mouse. A disabled button gets a background here only while it is held down and
// DownWhenDisabled is set.
void ZK_custom_button::paintBackground(TCanvas* canvas) {
    const ZK_button_routine* routine = nullptr;
    if (pressed_ && Enabled())
        routine = &m_draw_down;
    else if (Enabled() && (MouseInClient || selected_))
        routine = &m_draw_hover;
    else if (Enabled() || (Down() && DownWhenDisabled))
        routine = &m_draw_normal;
    if (routine && routine->draw)
        routine->draw(this, canvas);
}

void ZK_custom_button::Paint() {
    TCanvas* c = Canvas();
    paintBackground(c);
    if (!separator_) {
        if (hasAnyImage()) {
            TRect r = getImageRect();
            images_->Draw(c, r.left + (r.Width() - images_->Width()) / 2,
                          r.top + (r.Height() - images_->Height()) / 2, imageIndex_, Enabled());
        }
        if (canDrawCaption()) {
            TRect r = getCaptionRect();
            // DT_NOPREFIX draws an ampersand as a character, which matches how auto_size()
            // measured the caption.
            UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (hasAnyImage() ? DT_LEFT : DT_CENTER);
            DrawControlText(c->Handle(), *this, Caption(), r, format,
                            Enabled() ? Font()->Color() : clGrayText);
        }
    }
    // For this disabled state paintBackground() chose no routine; the normal one runs here
    // instead, after the image and the caption.
    if (!Enabled() && !(Down() && DownWhenDisabled) && m_draw_normal.draw)
        m_draw_normal.draw(this, c);
}

void ZK_custom_button::MouseMove(TShiftState shift, int x, int y) {
    TSpeedButton::MouseMove(shift, x, y);
    if (!PopupMenu || WholeBtnDropDown)
        return;
    bool inZone = Vertical ? y >= Height() - DropDownWidth : x >= Width() - DropDownWidth;
    // Repaints only when the mouse crosses the zone's border, not at every move; a drawing routine
    // can read the new state through in_drop_down_zone().
    if (inZone != inZone_) {
        inZone_ = inZone;
        Repaint();
    }
}

void ZK_custom_button::MouseEnter() {
    TSpeedButton::MouseEnter();
    Invalidate();
}

void ZK_custom_button::MouseLeave() {
    TSpeedButton::MouseLeave();
    Invalidate();
}

void ZK_custom_button::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    bool inZone = Vertical ? y >= Height() - DropDownWidth : x >= Width() - DropDownWidth;
    if (button != mbLeft || !PopupMenu || !(inZone || WholeBtnDropDown)) {
        TSpeedButton::MouseDown(button, shift, x, y);
        return;
    }
    // The inherited handling comes first because DropDown() afterwards resets the pressed and down
    // state.
    TSpeedButton::MouseDown(button, shift, x, y);
    DropDown();
}

int32_t ZK_custom_button::AccessibleRole() const {
    if (!PopupMenu)
        return TSpeedButton::AccessibleRole();
    return WholeBtnDropDown ? ROLE_SYSTEM_BUTTONMENU : ROLE_SYSTEM_SPLITBUTTON;
}

int32_t ZK_custom_button::AccessibleState() const {
    return TSpeedButton::AccessibleState() | (PopupMenu ? STATE_SYSTEM_HASPOPUP : 0);
}

void ZK_custom_button::DropDown() {
    if (!PopupMenu)
        return;
    // The items are rebuilt from menuItem_ at each opening, so changes to the source show up next
    // time. Without a menuItem_ the pop-up menu is shown with its own items.
    if (menuItem_) {
        TMenuItem* items = PopupMenu->Items();
        items->Clear();
        for (int i = 0; i < menuItem_->Count(); ++i) {
            TMenuItem* source = menuItem_->Items(i);
            auto* copy = new TMenuItem(PopupMenu);
            copy->Caption = source->Caption;
            copy->Action = source->Action;
            copy->Checked = source->Checked;
            copy->GroupIndex = source->GroupIndex;
            copy->Enabled = source->Enabled;
            copy->Hint = source->Hint;
            copy->Tag = source->Tag;
            copy->ImageIndex = source->ImageIndex;
            copy->RadioItem = source->RadioItem;
            copy->Visible = source->Visible;
            copy->OnClick = source->OnClick;
            items->Add(copy);
        }
    }
    Application->CancelHint();
    TPoint below = ClientToScreen(TPoint(0, Height()));
    PopupMenu->PopupComponent = this;
    PopupMenu->Popup(below.x, below.y);
    // The press ends here: the release that follows is no click.
    pressed_ = false;
    SetDown(false);
    Invalidate();
}
