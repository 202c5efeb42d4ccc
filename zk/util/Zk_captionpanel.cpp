/*
 * Draws two kinds of panel directly on the canvas and keeps their children clear of the painted
 * parts. Setters store a value and ask for a repaint, while AlignControls reserves the space that
 * Paint fills with bevels, frame or caption bar, so a size changed in one must change in the
 * other. In the second panel a click on the bar leads to set_expanded, which asks a handler,
 * resizes the panel, hides or shows the children and remembers the old height for the way back.
 */
#include "zk/util/Zk_captionpanel.h"

#include "platform/vcl/StdCtrls.h"

// Each pass draws one ring and moves the rectangle in by a pixel, so a width of 2 turns (0, 0,
// 100, 50) into (2, 2, 98, 48). The bottom and right lines come last and take the corners they
// share with the other two. Other cuts leave the rectangle as it was.
void zk_frame_bevel(HDC dc, TRect& rect, TBevelCut cut, int width, TColor lo, TColor hi) {
    if (cut != bvLowered && cut != bvRaised)
        return;
    TColor topLeft = cut == bvLowered ? lo : hi, bottomRight = cut == bvLowered ? hi : lo;
    for (int i = 0; i < width; ++i) {
        draw_hline(dc, rect.left, rect.top, rect.right, topLeft);
        draw_vline(dc, rect.left, rect.top, rect.bottom, topLeft);
        draw_hline(dc, rect.left, rect.bottom - 1, rect.right, bottomRight);
        draw_vline(dc, rect.right - 1, rect.top, rect.bottom, bottomRight);
        rect.Inflate(-1, -1);
    }
}

// ---- ZK_Panel

ZK_Panel::ZK_Panel(TComponent* owner) : TPanel(owner) {}

ZK_Panel* make_panel(TComponent* owner, TWinControl* parent, const char16_t* name, TAlign align) {
    auto* panel = new ZK_Panel(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->BevelOuter = bvNone;
    panel->ShowCaption = false;
    panel->SetAlign(align);
    return panel;
}

void ZK_Panel::set_colors(int index, TColor color) {
    (index == 0 ? borderLo_ : borderHi_) = color;
    Invalidate();
}

// A non-zero colour at either end switches the gradient on in Paint; with both at 0 the panel is
// filled with its Color.
void ZK_Panel::set_grad(int index, TColor color) {
    (index == 0 ? gradLo_ : gradHi_) = color;
    Invalidate();
}

void ZK_Panel::set_transparent(bool transparent) {
    transparent_ = transparent;
    Invalidate();
}

// Must match the steps by which Paint shrinks its rectangle: a BorderWidth of 3 with two raised
// bevels of width 1 gives an inset of 5.
void ZK_Panel::AlignControls(TRect& rect) {
    int inset =
        BorderWidth + (BevelOuter != bvNone ? BevelWidth : 0) + (BevelInner != bvNone ? BevelWidth : 0);
    rect.Inflate(-inset, -inset);
    TPanel::AlignControls(rect);
}

void ZK_Panel::Paint() {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    bool bevelled = BevelOuter != bvNone || BevelInner != bvNone;
    // Transparency counts only without bevels. It ends the painting here, so the frame, the
    // gradient and the caption are left out as well.
    if (!bevelled && transparent_) {
        // The parent's background shows through.
        fill_rect_color(dc, r, Parent() ? Parent()->Color() : Color());
        return;
    }
    zk_frame_bevel(dc, r, BevelOuter, BevelWidth, borderLo_, borderHi_);
    for (int i = 0; i < BorderWidth; ++i) {
        draw_frame_rect(dc, r, Color());
        r.Inflate(-1, -1);
    }
    zk_frame_bevel(dc, r, BevelInner, BevelWidth, borderLo_, borderHi_);
    if (gradHi_ != TColor(0) || gradLo_ != TColor(0))
        fill_gradient_v(dc, r, gradHi_, gradLo_);
    else
        fill_rect_color(dc, r, Color());
    if (ShowCaption && !Caption().empty()) {
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
                      (Alignment == taCenter         ? DT_CENTER
                       : Alignment == taRightJustify ? DT_RIGHT
                                                     : DT_LEFT);
        DrawControlText(dc, *this, Caption(), r, format, Enabled() ? Font()->Color() : clGrayText);
    }
}

// ---- ZK_CaptionPanel

ZK_CaptionPanel::ZK_CaptionPanel(TComponent* owner)
    : TPanel(owner), captionFont_(std::make_unique<TFont>()), colors_(std::make_unique<ZK_Colors>()) {
    BevelOuter = bvNone;
    BevelInner = bvNone;
    // Both handlers make a change repaint the panel even when it is made directly on the object
    // returned by CaptionFont() or Colors().
    captionFont_->OnChange = [this](TObject*) {
        Invalidate();
    };
    colors_->OnChange = [this](TObject*) {
        Invalidate();
    };
}

void ZK_CaptionPanel::set_caption_height(int height) {
    captionHeight_ = height;
    Realign();
    Invalidate();
}

void ZK_CaptionPanel::set_caption_color(TColor color) {
    captionColor_ = color;
    Invalidate();
}

void ZK_CaptionPanel::set_caption_font(const TFont* font) {
    captionFont_->Assign(font);
}

// The list is not owned: Paint draws from this pointer, so it must stay valid until it is
// replaced.
void ZK_CaptionPanel::set_images(TImageList* images) {
    images_ = images;
    Invalidate();
}

void ZK_CaptionPanel::set_image(int index, int image) {
    images2_[index ? 1 : 0] = image;
    Invalidate();
}

void ZK_CaptionPanel::set_colors(const ZK_Colors* colors) {
    colors_->Assign(colors);
}

// With the default height of 22 the bar covers y 1 to 22, so children start at y 23; the other
// sides keep one pixel for the frame.
void ZK_CaptionPanel::AlignControls(TRect& rect) {
    rect = TRect(rect.left + 1, rect.top + captionHeight_ + 1, rect.right - 1, rect.bottom - 1);
    TPanel::AlignControls(rect);
}

// The event brings no position, so the cursor is asked for it. The base class is called after the
// toggle and sees the new state.
void ZK_CaptionPanel::Click() {
    TPoint p = ScreenToClient(TPoint(win::cursorPos().x, win::cursorPos().y));
    if (p.y < captionHeight_)
        set_expanded(!expanded_);
    TPanel::Click();
}

// Handlers run before anything changes and still see the old state in Expanded(), so a refusal
// needs no undoing.
void ZK_CaptionPanel::set_expanded(bool expanded) {
    if (expanded == expanded_)
        return;
    bool allow = true;
    if (expanded) {
        if (OnExpand)
            OnExpand(this, allow);
        if (!allow)
            return;
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->Show();
        Constraints()->MinHeight = 0;
        SetHeight(keptHeight_);
        SetAutoSize(keptAutoSize_);
        Resize();
    } else {
        if (OnCollapse)
            OnCollapse(this, allow);
        if (!allow)
            return;
        // Height and AutoSize must be kept before the next lines overwrite them. AutoSize goes off
        // first so that it cannot work against the new height: a panel 200 high with a caption of
        // 22 shrinks to 23 and later returns to 200.
        keptHeight_ = Height();
        keptAutoSize_ = AutoSize();
        SetAutoSize(false);
        SetHeight(captionHeight_ + 1);
        Constraints()->MinHeight = captionHeight_ + 1;
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->Hide();
    }
    expanded_ = expanded;
    Invalidate();
}

void ZK_CaptionPanel::Paint() {
    HDC dc = Canvas()->Handle();
    int w = Width(), h = Height();
    // The bar, inside the panel's 1-pixel frame.
    TRect bar(1, 1, std::max(2, w - 1), 1 + captionHeight_);
    draw_hline(dc, bar.left, bar.top, bar.right, colors_->BorderHi());
    draw_vline(dc, bar.left, bar.top, bar.bottom, colors_->BorderHi());
    draw_hline(dc, bar.left, bar.bottom - 1, bar.right, colors_->BorderLo());
    draw_vline(dc, bar.right - 1, bar.top, bar.bottom, colors_->BorderLo());
    TRect inner(bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1);
    // With a caption height of 22 the inner area runs from y 2 to 22, so the middle is 12 and each
    // gradient gets 10 rows.
    int middle = (inner.top + inner.bottom) / 2;
    fill_gradient_v(dc, TRect(inner.left, inner.top, inner.right, middle),
                    colors_->color(ZKC_SEL_GRADIENT_HI), colors_->color(ZKC_SEL_GRADIENT_LO));
    fill_gradient_v(dc, TRect(inner.left, middle, inner.right, inner.bottom),
                    colors_->color(ZKC_SEL_GRADIENT_MID), colors_->color(ZKC_SEL_GRADIENT_LO));
    int textLeft = inner.left + 2;
    if (images_) {
        int index = images2_[expanded_ ? 1 : 0];
        if (index >= 0)
            images_->Draw(Canvas(), bar.left + 2, bar.top + (captionHeight_ - images_->Height()) / 2, index);
        textLeft += images_->Width();
    }
    TCanvas* c = Canvas();
    c->Font()->Assign(captionFont_.get());
    c->Brush()->SetStyle(bsClear);
    TRect text(textLeft, inner.top, inner.right, inner.bottom);
    DrawTextW(dc, Caption().c_str(), Caption().Length(), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    TRect frame(0, 0, w, h);
    if (!QuickRepaint && expanded_)
        fill_rect_color(dc, TRect(1, bar.bottom, w - 1, h - 1), Color());
    // The frame is drawn last: on a collapsed panel, 23 high, its bottom line at y 22 replaces
    // that of the bar.
    draw_hline(dc, 0, 0, w, colors_->BorderLo());
    draw_vline(dc, 0, 0, h, colors_->BorderLo());
    draw_hline(dc, 0, h - 1, w, colors_->BorderHi());
    draw_vline(dc, w - 1, 0, h, colors_->BorderHi());
}
