// The in-house summary panel: one caption on a two-part gradient, as wide as its caption needs (at least
// MinWidth), with updates that can be held back.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "zk/util/Cmpt_colors.h"

#include <memory>

class ZK_sum_panel : public TPanel {
public:
    explicit ZK_sum_panel(TComponent* owner = nullptr);
    ~ZK_sum_panel() override;
    const UnicodeString& caption() const { return caption_; }
    void set_caption(const UnicodeString& caption);
    TFont* PanelFont() const { return font_.get(); }
    void set_font(const TFont* font);
    ZK_Colors* Colors() const { return colors_.get(); }
    void set_colors(const ZK_Colors* colors);
    // Width = the caption and two blanks in the font, plus the borders; at least MinWidth.
    void update_width();
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // The height the panel's caption needs.
    static int GetPanelTextSize(ZK_sum_panel* panel);
    int MinWidth = 0;
    bool HilightBackground = true;
    int BorderWidth = 0;
    void WndProc(TMessage& message) override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    void EraseBackground(HDC) override {}

private:
    UINT captionFormat() const;
    int updateCount_ = 0;
    UnicodeString caption_;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<ZK_Colors> colors_;
};
