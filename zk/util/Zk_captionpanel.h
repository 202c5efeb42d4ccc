// The library's panels: ZK_Panel (own bevel colours, an optional vertical gradient, a transparent mode)
// and ZK_CaptionPanel (a painted caption bar that collapses the panel to it when clicked).
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "zk/util/Cmpt_colors.h"

// Draws a bevel frame of the width (light top-left for raised) and shrinks the rectangle by it.
void zk_frame_bevel(HDC dc, TRect& rect, TBevelCut cut, int width, TColor lo, TColor hi);

class ZK_Panel : public TPanel {
public:
    explicit ZK_Panel(TComponent* owner = nullptr);
    // Index 0 the dark (Lo) colour, 1 the light (Hi) one.
    void set_colors(int index, TColor color);
    void set_grad(int index, TColor color);
    void set_transparent(bool transparent);
    TColor ColorBorderLo() const { return borderLo_; }
    TColor ColorBorderHi() const { return borderHi_; }
    TColor ColorGradientLo() const { return gradLo_; }
    TColor ColorGradientHi() const { return gradHi_; }
    bool Transparent() const { return transparent_; }
    // The frame in the panel's colour between the bevels; children keep inside it.
    int BorderWidth = 0;
    VCL_CLASS_INFO(ZK_Panel, TPanel)

protected:
    void Paint() override;
    void EraseBackground(HDC) override {} // Paint covers the whole client area
    void AlignControls(TRect& rect) override;

private:
    TColor borderLo_ = clBtnShadow, borderHi_ = clBtnHighlight;
    TColor gradLo_ = TColor(0), gradHi_ = TColor(0);
    bool transparent_ = false;
};

// A named panel without bevel or caption, aligned in its parent: the building block of the library's dialogs.
ZK_Panel* make_panel(TComponent* owner, TWinControl* parent, const char16_t* name, TAlign align);

// Asked before the panel collapses or expands; allow false cancels.
using ZK_allow_event = std::function<void(TObject* sender, bool& allow)>;

class ZK_CaptionPanel : public TPanel {
public:
    explicit ZK_CaptionPanel(TComponent* owner = nullptr);
    int CaptionHeight() const { return captionHeight_; }
    void set_caption_height(int height);
    TColor CaptionColor() const { return captionColor_; }
    void set_caption_color(TColor color);
    TFont* CaptionFont() const { return captionFont_.get(); }
    void set_caption_font(const TFont* font);
    bool Expanded() const { return expanded_; }
    void set_expanded(bool expanded);
    TImageList* Images() const { return images_; }
    void set_images(TImageList* images);
    // Index 0 the collapsed image, 1 the expanded one.
    void set_image(int index, int image);
    ZK_Colors* Colors() const { return colors_.get(); }
    void set_colors(const ZK_Colors* colors);
    bool QuickRepaint = true;
    ZK_allow_event OnExpand, OnCollapse;
    void Click() override;
    VCL_CLASS_INFO(ZK_CaptionPanel, TPanel)

protected:
    void Paint() override;
    void EraseBackground(HDC) override {}
    void AlignControls(TRect& rect) override;

private:
    int captionHeight_ = 22;
    TColor captionColor_ = clActiveCaption;
    std::unique_ptr<TFont> captionFont_;
    std::unique_ptr<ZK_Colors> colors_;
    bool expanded_ = true;
    TImageList* images_ = nullptr;
    int images2_[2] = {-1, -1};
    int keptHeight_ = 0;
    bool keptAutoSize_ = false;
};
