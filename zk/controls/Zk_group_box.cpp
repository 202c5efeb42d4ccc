/*
 * Draws a group box whose caption interrupts the frame, and gives item groups their shared
 * triggers for layout. Item changes and resizes call the derived group's layout, while a font
 * change goes to its font handler. Layout stores the content height in the collection and
 * CanAutoSize reads it from there, so the automatic height is only as current as the last layout.
 */
#include "zk/controls/Zk_group_box.h"

#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_published.h"

ZK_GroupBox::ZK_GroupBox(TComponent* owner) : TGroupBox(owner) {}

void ZK_GroupBox::setColors(int index, TColor color) {
    (index == 0 ? borderLo_ : borderHi_) = color;
    Invalidate();
}

void ZK_GroupBox::setShowBorder(bool show) {
    if (show == showBorder_)
        return;
    showBorder_ = show;
    Invalidate();
}

void ZK_GroupBox::Paint() {
    TCanvas* c = Canvas();
    fill_rect(c, ClientRect(), Color());
    if (!showBorder_)
        return;
    int h = c->TextHeight(u"0");
    // The top line runs near the middle of the caption's height: with h = 13 the frame starts at y
    // = 5.
    TRect frame(0, h / 2 - 1, Width(), Height());
    HDC dc = c->Handle();
    // Etched: the outer line dark at the top-left, the inner one light there.
    zk_frame_bevel(dc, frame, bvLowered, 1, borderLo_, borderHi_);
    zk_frame_bevel(dc, frame, bvRaised, 1, borderLo_, borderHi_);
    if (Caption().empty())
        return;
    // Leaves 8 pixels at each side, and the cleared strip stops there too: at Width 100 a 40-pixel
    // caption clears 8 to 48, a 200-pixel one 8 to 92.
    TRect text(8, 0, Width() - 8, h);
    // On the group's colour, so that the caption interrupts the frame's top line.
    fill_rect(c, TRect(text.left, text.top, std::min(text.left + c->TextWidth(Caption()), text.right), h),
              Color());
    DrawControlText(dc, *this, Caption(), text, DT_SINGLELINE | DT_NOPREFIX,
                    Enabled() ? Font()->Color() : clGrayText);
}

void ZK_group_items::Update(TCollectionItem*) {
    // Null once forget_group has run, so items removed during the group's destruction do not call
    // layout on it.
    if (group_)
        group_->layout();
}

void ZK_items_group::WndProc(TMessage& message) {
    ZK_GroupBox::WndProc(message);
    if (message.Msg == CM_FONTCHANGED)
        fontChangedHandler();
}

void ZK_items_group::Resize() {
    ZK_GroupBox::Resize();
    layout();
}

bool ZK_items_group::CanAutoSize(int&, int& height) {
    // Only the height is answered; the width stays as the caller passed it.
    height = items().ContentHeight();
    return true;
}

const TClassInfo& ZK_GroupBox::StaticClassInfo() {
    using G = ZK_GroupBox;
    static const TClassInfo info("ZK_GroupBox", &TGroupBox::StaticClassInfo(),
                                 {zk_color<G>("ColorBorderLo", 0, clBtnShadow),
                                  zk_color<G>("ColorBorderHi", 1, clBtnHighlight),
                                  zk_bool<G>(
                                      "ShowBorder", true, [](const G& g) { return g.ShowBorder(); },
                                      [](G& g, bool v) { g.setShowBorder(v); }),
                                  zk_bool<G>(
                                      "AutoSize", false, [](const G& g) { return g.AutoSize(); },
                                      [](G& g, bool v) { g.SetAutoSize(v); })});
    return info;
}
