// ZK_GroupBox: a group box with an etched frame in two colours of its own, which can hide its frame and
// caption; the base of the check group and the label group.
#pragma once

#include "platform/vcl/StdCtrls.h"

class ZK_GroupBox : public TGroupBox {
public:
    explicit ZK_GroupBox(TComponent* owner = nullptr);
    // Index 0 ColorBorderLo, 1 ColorBorderHi.
    void setColors(int index, TColor color);
    TColor color(int index) const { return index == 0 ? borderLo_ : borderHi_; }
    void set_color(int index, TColor color) { setColors(index, color); }
    bool ShowBorder() const { return showBorder_; }
    void setShowBorder(bool show);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    // The painting fills the background itself.
    void EraseBackground(HDC) override {}

private:
    TColor borderLo_ = clBtnShadow, borderHi_ = clBtnHighlight;
    bool showBorder_ = true;
};
