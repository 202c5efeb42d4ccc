/*
 * Keeps the button's look as plain values and draws them in Paint: a setter stores its value and
 * asks for a repaint, and so does a change in the ZK_Colors object the button owns. A mouse press
 * goes through set_checked, which also clears the siblings under the same parent. The two image
 * lists are borrowed, so Notification must empty a slot when its list is destroyed, or Paint would
 * draw through a dead pointer.
 */
#include "zk/controls/Zk_button.h"

#include "platform/vcl/StdCtrls.h"

#include "zk/util/Sizeform.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_published.h"

ZK_Button::ZK_Button(TComponent* owner) : TPanel(owner), colors_(std::make_unique<ZK_Colors>()) {
    colors_->OnChange = [this](TObject* sender) {
        change_colors(sender);
    };
}

ZK_Button::~ZK_Button() = default; // the lists forget this button as it goes (free notification)

// The recursion is one level deep: a sibling is only ever told false, and a call with false skips
// the loop. With A checked and B pressed, B takes the mark, A clears and repaints, and an
// unchecked C returns at the first test. Without a parent only this button changes.
void ZK_Button::set_checked(bool checked) {
    if (checked == checked_)
        return;
    checked_ = checked;
    if (checked && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<ZK_Button*>(Parent()->Controls(i)); other && other != this)
                other->set_checked(false);
    Invalidate();
}

void ZK_Button::set_type(BUTTON_TYPE type) {
    type_ = type;
    Invalidate();
}

void ZK_Button::set_image_align(ALIGN_TYPE align) {
    imageAlign_ = align;
    Invalidate();
}

// The old notice is dropped before the new one is asked for, so setting the same list again leaves
// it registered. One notice covers the whole button, not one slot: if both slots hold the list,
// dropping it here would leave the other slot unwarned.
void ZK_Button::set_list(TCustomImageList*& slot, TCustomImageList* other, TCustomImageList* list) {
    if (slot && slot != other)
        RemoveFreeNotification(slot);
    slot = list;
    FreeNotification(list);
    Invalidate();
}

void ZK_Button::set_img_list(TCustomImageList* list) {
    set_list(imageList_, iconList_, list);
}

void ZK_Button::set_icon_list(TCustomImageList* list) {
    set_list(iconList_, imageList_, list);
}

void ZK_Button::Notification(TComponent* component, TOperation operation) {
    TPanel::Notification(component, operation);
    if (operation != opRemove)
        return;
    // Both slots are tested separately, because one list may fill both.
    if (component == imageList_)
        imageList_ = nullptr;
    if (component == iconList_)
        iconList_ = nullptr;
}

void ZK_Button::set_img_i(int index) {
    imageIndex_ = index;
    Invalidate();
}

void ZK_Button::set_check_i(int index) {
    imageCheckIndex_ = index;
    Invalidate();
}

void ZK_Button::set_icon_i(int index) {
    iconIndex_ = index;
    Invalidate();
}

void ZK_Button::set_enabled(bool enabled) {
    SetEnabled(enabled);
    Invalidate();
}

int ZK_Button::get_btn_state(const ZK_Button* button) {
    // Disabled is tested last and so overrides the mouse: a disabled, checked button with the
    // mouse inside goes from 2 to 4, then to 8.
    int state = button->mouseInside_ ? 2 : 1;
    if (!button->Enabled())
        state = 4;
    return button->checked_ ? state + 4 : state;
}

void ZK_Button::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TPanel::MouseDown(button, shift, x, y);
    // A press with any mouse button checks, and a second press never unchecks. set_checked would
    // return without repainting a button already checked, hence the direct Invalidate.
    if (checked_)
        Invalidate();
    else
        set_checked(true);
}

void ZK_Button::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TPanel::MouseUp(button, shift, x, y);
    Invalidate();
}

void ZK_Button::MouseEnter() {
    // The flag changes before the inherited call, so code run from there already sees the new
    // state. Paint does not read it, so no repaint is asked for.
    mouseInside_ = true;
    TPanel::MouseEnter();
}

void ZK_Button::MouseLeave() {
    mouseInside_ = false;
    TPanel::MouseLeave();
}

void ZK_Button::EraseBackground(HDC dc) {
    if (!zk_moving_or_sizing())
        PaintControl(dc);
}

void ZK_Button::Paint() {
    TCanvas* c = Canvas();
    HDC dc = c->Handle();
    TRect r = ClientRect();
    zk_frame_bevel(dc, r, BevelOuter, BevelWidth, colors_->BorderLo(), colors_->BorderHi());
    for (int i = 0; i < BorderWidth; ++i) {
        draw_frame_rect(dc, r, Color());
        r.Inflate(-1, -1);
    }
    zk_frame_bevel(dc, r, BevelInner, BevelWidth, colors_->BorderLo(), colors_->BorderHi());
    // The face is inset by a fixed 2 pixels, independent of BorderWidth and BevelWidth.
    TRect inner(2, 2, Width() - 2, Height() - 2);
    fill_gradient_v(dc, inner, colors_->GradientHi(), colors_->GradientLo());
    // A disabled button shows no image at all, while the icon and check mark below are still
    // drawn, with the disabled state passed on.
    if (imageList_ && Enabled() && imageIndex_ >= 0) {
        int x = (Width() - imageList_->Width()) / 2;
        // In a button 100 high, an image 32 high starts at 2 for at_TOP, 34 for at_CENTER and 63
        // for at_BOTTOM.
        int y = imageAlign_ == at_TOP      ? inner.top
                : imageAlign_ == at_CENTER ? (Height() - imageList_->Height()) / 2
                                           : Height() - imageList_->Height() - 5;
        imageList_->Draw(c, x, y, imageIndex_, true);
    }
    if (iconList_ && iconIndex_ != -1)
        iconList_->Draw(c, 15, Height() - iconList_->Height() - 15, iconIndex_, Enabled());
    // The check mark comes from the icon list, not the image list, and is drawn after the icon so
    // that it lies on top where they overlap.
    if (type_ == bt_RADIO_BUTTON && iconList_ && checked_ && imageCheckIndex_ >= 0)
        iconList_->Draw(c, 10, 10, imageCheckIndex_, Enabled());
    if (!Caption().empty()) {
        TRect text = inner;
        // The caption takes one line at the top of the face, cut to the face's bottom in a very
        // low button.
        text.bottom = std::min(text.bottom, text.top + c->TextHeight(Caption()));
        DrawControlText(dc, *this, Caption(), text, DT_CENTER | DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX,
                        Enabled() ? Font()->Color() : clGrayText);
    }
}

const TClassInfo& ZK_Button::StaticClassInfo() {
    using B = ZK_Button;
    // Static, because the property entries are given the addresses of these types and the class
    // info outlives the call.
    static const TTypeInfo buttonType(tkEnumeration, "BUTTON_TYPE", {"bt_BUTTON", "bt_RADIO_BUTTON"});
    static const TTypeInfo alignType(tkEnumeration, "ALIGN_TYPE", {"at_TOP", "at_CENTER", "at_BOTTOM"});
    TPropInfo colors = Published<B>::Base("Colors", &TypeInfoClass);
    colors.GetObj = [](const TObject& o) -> TObject* {
        return static_cast<const B&>(o).Colors();
    };
    // Builds the entry of an index property, with -1, meaning no picture, as its default. The
    // ordinal setters below clamp what they are given, so an ImageAlign of 7 becomes at_BOTTOM.
    auto index = [](const char* name, int (B::*get)() const, void (B::*set)(int)) {
        return zk_int<B>(
            name, -1, [get](const B& b) { return (b.*get)(); }, [set](B& b, int v) { (b.*set)(v); });
    };
    // The stream default of ImageAlign is what the constructor sets, so every other value is stored.
    static const TClassInfo info(
        "ZK_Button", &TPanel::StaticClassInfo(),
        {colors,
         zk_bool<B>(
             "Checked", false, [](const B& b) { return b.Checked(); },
             [](B& b, bool v) { b.set_checked(v); }),
         zk_ordinal<B>(
             "Type", &buttonType, bt_BUTTON, [](const B& b) { return int64_t(b.Type()); },
             [](B& b, int64_t v) { b.set_type(BUTTON_TYPE(std::clamp<int64_t>(v, 0, 1))); }),
         zk_ordinal<B>(
             "ImageAlign", &alignType, at_CENTER, [](const B& b) { return int64_t(b.ImageAlign()); },
             [](B& b, int64_t v) { b.set_image_align(ALIGN_TYPE(std::clamp<int64_t>(v, 0, 2))); }),
         index("ImageIndex", &B::ImageIndex, &B::set_img_i),
         index("ImageCheckIndex", &B::ImageCheckIndex, &B::set_check_i),
         index("IconIndex", &B::IconIndex, &B::set_icon_i),
         zk_bool<B>(
             "Enabled", true, [](const B& b) { return b.get_enabled(); },
             [](B& b, bool v) { b.set_enabled(v); })});
    return info;
}
