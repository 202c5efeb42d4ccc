// The VCL's splitter: a bar aligned beside a control, dragged to resize it; with Beveled it draws a
// bevelled look, and OnPaint may draw over it.
#pragma once

#include "platform/vcl/Controls.h"

class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* owner = nullptr);
    bool Beveled = false;
    int MinSize = 30;
    TNotifyEvent OnPaint, OnMoved;
    // Dragging moves the splitter and resizes the control it is aligned against.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    VCL_CLASS_INFO(TSplitter, TGraphicControl)

protected:
    void Paint() override;
    // The control on the splitter's aligned side, next to it; null when none.
    TControl* findControl() const;

private:
    bool dragging_ = false;
    TPoint start_;
};
