/*
 * Shows one caption on a gradient and fits the panel's width to it. A new caption or font is
 * measured at once and changes the width, even while updates are held back; BeginUpdate() and
 * EndUpdate() only hold back painting. Measuring and painting share the same font and text format,
 * so the height worked out for a caption matches the way it is drawn.
 */
#include "zk/controls/Zk_sum_panel.h"

#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_published.h"

ZK_sum_panel::ZK_sum_panel(TComponent* owner)
    : TPanel(owner), font_(std::make_unique<TFont>()), colors_(std::make_unique<ZK_Colors>()) {
    Alignment = taCenter;
    BevelOuter = bvRaised;
    BevelInner = bvNone;
    SetColor(clBtnFace);
    // The handler captures this; the panel owns colors_, and a palette that outlived the panel
    // would call into a destroyed object.
    colors_->OnChange = [this](TObject*) {
        Invalidate();
    };
}

ZK_sum_panel::~ZK_sum_panel() = default;

void ZK_sum_panel::set_caption(const UnicodeString& caption) {
    caption_ = caption;
    update_width();
}

void ZK_sum_panel::set_font(const TFont* font) {
    // A font changed in place through PanelFont() is not measured here, so update_width() has to
    // be called after it.
    font_->Assign(font);
    update_width();
}

void ZK_sum_panel::set_colors(const ZK_Colors* colors) {
    colors_->Assign(colors);
}

void ZK_sum_panel::update_width() {
    // A memory DC needs no window, so the width can be set before the panel has a handle.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_->Handle());
    UnicodeString text = caption_ + u"  ";
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), text.Length(), &size);
    // The old font goes back first, because a DC should not be deleted with a foreign font
    // selected in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    // A text 80 pixels wide with a BorderWidth of 3 gives 86; with a MinWidth of 100 the panel
    // stays at 100.
    SetWidth(std::max(MinWidth, int(size.cx) + 2 * BorderWidth));
    Invalidate();
}

void ZK_sum_panel::EndUpdate() {
    // Only the outermost call repaints, and a surplus call is ignored, so the count does not fall
    // below 0. The repaint is needed because WndProc() validated the window while updates were
    // held.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Invalidate();
}

UINT ZK_sum_panel::captionFormat() const {
    UINT align = Alignment == taLeftJustify ? DT_LEFT : Alignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    return align | DT_VCENTER | DT_WORDBREAK | DT_EXPANDTABS;
}

int ZK_sum_panel::GetPanelTextSize(ZK_sum_panel* panel) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, panel->font_->Handle());
    TRect r = panel->ClientRect();
    // The width left inside the borders decides where lines wrap, so the panel needs its final
    // width before this call. DT_CALCRECT measures without drawing.
    r.Inflate(-panel->BorderWidth, -panel->BorderWidth);
    int height = draw_cell_text(dc, 4, panel->font_->Color(), panel->captionFormat() | DT_CALCRECT,
                                panel->caption_, r);
    SelectObject(dc, old);
    DeleteDC(dc);
    return height + 2 * panel->BevelWidth;
}

void ZK_sum_panel::WndProc(TMessage& message) {
    if (message.Msg == WM_PAINT && updateCount_ > 0) {
        // Held back, but validated: an unvalidated window would be asked to paint again and again.
        ValidateRect(Handle(), nullptr);
        message.Result = 0;
        return;
    }
    TPanel::WndProc(message);
}

void ZK_sum_panel::Paint() {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    zk_frame_bevel(dc, r, BevelOuter, BevelWidth, colors_->BorderLo(), colors_->BorderHi());
    zk_frame_bevel(dc, r, BevelInner, BevelWidth, colors_->BorderLo(), colors_->BorderHi());
    // The lower part takes the odd pixel: from 1 to 30 the middle is 15, giving parts of 14 and 15
    // pixels.
    int middle = (r.top + r.bottom) / 2;
    fill_gradient_v(dc, TRect(r.left, r.top, r.right, middle), colors_->color(ZKC_SEL_GRADIENT_HI),
                    colors_->color(ZKC_SEL_GRADIENT_LO));
    fill_gradient_v(dc, TRect(r.left, middle, r.right, r.bottom), colors_->color(ZKC_SEL_GRADIENT_MID),
                    colors_->color(ZKC_SEL_GRADIENT_LO));
    // Starts again from the client area, so the caption gets the same rectangle that
    // GetPanelTextSize() measures.
    TRect text = ClientRect();
    text.Inflate(-BorderWidth, -BorderWidth);
    HGDIOBJ old = SelectObject(dc, font_->Handle());
    draw_cell_text(dc, 4, font_->Color(), captionFormat(), caption_, text);
    SelectObject(dc, old);
}

const TClassInfo& ZK_sum_panel::StaticClassInfo() {
    using P = ZK_sum_panel;
    static const TClassInfo info("ZK_sum_panel", &TPanel::StaticClassInfo(),
                                 {Published<P>::Integer("MinWidth", &P::MinWidth, 0),
                                  Published<P>::Boolean("HilightBackground", &P::HilightBackground, true)});
    return info;
}
