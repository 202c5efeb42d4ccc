// The in-house splitter with three looks of its own (bevelled, striped, dotted) in two border colours.
#pragma once

#include "platform/vcl/Splitter.h"

#include <memory>

enum TBevelType : uint8_t { bvtLowered = 0, bvtRaised = 1, bvtStripes = 2, bvtDots = 3 };

class ZK_splitter : public TSplitter {
public:
    explicit ZK_splitter(TComponent* owner = nullptr);
    ~ZK_splitter() override;
    // Each setter stores a changed value and redraws.
    void setBevelType(uint8_t type);
    void setDotCount(int count);
    void setColorBorderLo(TColor color);
    void setColorBorderHi(TColor color);
    TBevelType BevelType() const { return bevelType_; }
    int DotCount() const { return dotCount_; }
    TColor ColorBorderLo() const { return borderLo_; }
    TColor ColorBorderHi() const { return borderHi_; }
    // Rebuilds the stripe pattern (striped look) and repaints.
    void update();
    void Loaded() { update(); }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    void drawDots();
    void drawStripes();
    void drawBeveled();
    void drawFrameRect(const TRect& rect, TColor color);
    void createStripesPattern();

private:
    bool vertical() const { return Align() == alLeft || Align() == alRight; }
    TBevelType bevelType_ = bvtLowered;
    TColor borderHi_ = clBtnHighlight;
    TColor borderLo_ = clBtnShadow;
    int dotCount_ = 5;
    std::unique_ptr<TBitmap> pattern_;
};
