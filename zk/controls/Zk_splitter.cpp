/*
 * Draws a splitter in one of four bevel types from the base colour and two border colours. The
 * setters store a changed value and go through update(), which redraws the small stripe bitmap
 * when that look is chosen and then asks for a repaint. Paint() picks the drawing method by type
 * and tiles the prepared bitmap for stripes, so a new setting that affects the stripes has to pass
 * through update() too.
 */
#include "zk/controls/Zk_splitter.h"

#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_published.h"

ZK_splitter::ZK_splitter(TComponent* owner) : TSplitter(owner), pattern_(std::make_unique<TBitmap>()) {
    // The size of one tile; createStripesPattern() and the steps of 4 in drawStripes() depend on
    // it.
    pattern_->SetSize(4, 4);
}

ZK_splitter::~ZK_splitter() = default;

void ZK_splitter::setBevelType(uint8_t type) {
    // A value above bvtDots is dropped, so that the switch in Paint() has a case for each type
    // stored.
    if (type > bvtDots || type == bevelType_)
        return;
    bevelType_ = TBevelType(type);
    update();
}

void ZK_splitter::setDotCount(int count) {
    if (count == dotCount_)
        return;
    dotCount_ = count;
    update();
}

void ZK_splitter::setColorBorderLo(TColor color) {
    if (color == borderLo_)
        return;
    borderLo_ = color;
    update();
}

void ZK_splitter::setColorBorderHi(TColor color) {
    if (color == borderHi_)
        return;
    borderHi_ = color;
    update();
}

void ZK_splitter::update() {
    // The other looks read the colours while painting; only the stripes have them fixed in a
    // bitmap beforehand.
    if (bevelType_ == bvtStripes)
        createStripesPattern();
    Invalidate();
}

void ZK_splitter::createStripesPattern() {
    TCanvas* c = pattern_->Canvas();
    fill_rect(c, TRect(0, 0, 4, 4), Color());
    c->Pen()->SetColor(borderLo_);
    // LineTo leaves out its end point, so this line covers (0,0), (1,1), (2,2) and (3,3), the full
    // diagonal of the tile.
    c->MoveTo(0, 0);
    c->LineTo(4, 4);
    c->Pen()->SetColor(borderHi_);
    c->MoveTo(1, 0);
    c->LineTo(4, 3);
    // Sets the single pixel (0,3). The light diagonal (1,0), (2,1), (3,2) leaves the tile at the
    // right, and this pixel carries it on to (1,0) of the tile below, so the stripes join without
    // gaps.
    c->MoveTo(0, 3);
    c->LineTo(1, 4);
}

void ZK_splitter::Paint() {
    if (Beveled) {
        switch (bevelType_) {
        case bvtLowered:
        case bvtRaised:
            drawBeveled();
            break;
        case bvtStripes:
            drawStripes();
            break;
        case bvtDots:
            drawDots();
            break;
        }
    }
    // Called last and also when Beveled is false, so a handler can draw over the look or supply
    // all of it.
    if (OnPaint)
        OnPaint(this);
}

void ZK_splitter::drawFrameRect(const TRect& rect, TColor color) {
    draw_frame_rect(Canvas()->Handle(), rect, color);
}

void ZK_splitter::drawBeveled() {
    TRect r = ClientRect();
    fill_rect(Canvas(), r, Color());
    // The short ends are pushed 2 pixels outside the client area, so they stay hidden after the
    // shift by 1 below. A vertical splitter of 6 by 100 gives (1, -2, 5, 102), and its frames
    // start at y = -1 and -3, leaving just the long edges visible.
    if (vertical())
        r = TRect(r.left + 1, r.top - 2, r.right - 1, r.bottom + 2);
    else
        r = TRect(r.left - 2, r.top + 1, r.right + 2, r.bottom - 1);
    // The frame moved down and right takes the light colour when lowered and the dark one when
    // raised; the other frame takes the opposite.
    TColor a = bevelType_ == bvtLowered ? borderHi_ : borderLo_;
    TColor b = bevelType_ == bvtLowered ? borderLo_ : borderHi_;
    drawFrameRect(TRect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1), a);
    drawFrameRect(TRect(r.left - 1, r.top - 1, r.right - 1, r.bottom - 1), b);
}

void ZK_splitter::drawStripes() {
    if (!pattern_)
        return;
    TCanvas* c = Canvas();
    // Tiles start at the top left corner, and the last ones are clipped: a width of 6 needs tiles
    // at x = 0 and 4.
    for (int y = 0; y < Height(); y += 4)
        for (int x = 0; x < Width(); x += 4)
            c->Draw(x, y, pattern_.get());
}

void ZK_splitter::drawDots() {
    TRect r = ClientRect();
    fill_rect(Canvas(), r, Color());
    // The 2 is the size of a dot, taken off so that the dots sit in the middle across the
    // splitter.
    int cx = (Width() - 2) / 2, cy = (Height() - 2) / 2;
    for (int i = 0; i < dotCount_; ++i) {
        int x = vertical() ? cx : cx - 2 * dotCount_ + 4 * i;
        // Dots of 2 pixels are 4 apart. With a height of 102 and 5 dots, cy is 50 and they start
        // at y = 40, 44, 48, 52 and 56. A count of 0 or less draws the background alone.
        int y = vertical() ? cy - 2 * dotCount_ + 4 * i : cy;
        fill_rect(Canvas(), TRect(x, y, x + 2, y + 2), borderLo_);
    }
}

const TClassInfo& ZK_splitter::StaticClassInfo() {
    using S = ZK_splitter;
    // The names must stand in the order of the enum's values, since bvtLowered is 0 and bvtDots is
    // 3.
    static const TTypeInfo bevelType(tkEnumeration, "TBevelType",
                                     {"bvtLowered", "bvtRaised", "bvtStripes", "bvtDots"});
    static const TClassInfo info(
        "ZK_splitter", &TSplitter::StaticClassInfo(),
        {zk_ordinal<S>(
             "BevelType", &bevelType, bvtLowered, [](const S& s) { return int64_t(s.BevelType()); },
             [](S& s, int64_t v) { s.setBevelType(uint8_t(v)); }),
         zk_ordinal<S>(
             "ColorBorderHi", &TypeInfoTColor, int32_t(clBtnHighlight),
             [](const S& s) { return int64_t(s.ColorBorderHi()); },
             [](S& s, int64_t v) { s.setColorBorderHi(TColor(int32_t(v))); }),
         zk_ordinal<S>(
             "ColorBorderLo", &TypeInfoTColor, int32_t(clBtnShadow),
             [](const S& s) { return int64_t(s.ColorBorderLo()); },
             [](S& s, int64_t v) { s.setColorBorderLo(TColor(int32_t(v))); }),
         zk_int<S>(
             "DotCount", 5, [](const S& s) { return s.DotCount(); }, [](S& s, int v) { s.setDotCount(v); })});
    return info;
}
