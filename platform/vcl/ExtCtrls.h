// The VCL's panels, speed buttons, timers and images.
#pragma once

#include "platform/vcl/Controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner = nullptr);
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;
    TAlignment Alignment = taCenter;
    bool ShowCaption = true;
    TRect ClientRect() const override { return TCustomControl::ClientRect(); }
    VCL_CLASS_INFO(TPanel, TCustomControl)

protected:
    void Paint() override;
};

// A flat button drawn on its parent; with a GroupIndex it stays down like a radio button.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner = nullptr);
    bool Down() const { return down_; }
    void SetDown(bool down);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Flat = false;
    // A button without caption shows this image of the list.
    TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    void Click() override;
    // Read as a push button of its parent, named by its caption or else its hint; a toggle reads
    // pressed while it is down.
    bool AccessibleElement() const override { return true; }
    UnicodeString AccessibleName() const override;
    int32_t AccessibleRole() const override;
    int32_t AccessibleState() const override;
    VCL_CLASS_INFO(TSpeedButton, TGraphicControl)

protected:
    void Paint() override;

private:
    bool down_ = false;
};

// Fires OnTimer every Interval milliseconds of the window system's clock while enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner = nullptr);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    UINT Interval() const { return interval_; }
    void SetInterval(UINT interval);
    TNotifyEvent OnTimer;
    VCL_CLASS_INFO(TTimer, TComponent)

private:
    void Update();
    static void TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    bool enabled_ = true;
    UINT interval_ = 1000;
    UINT_PTR id_ = 0;
};

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner = nullptr);
    TPicture* Picture() const { return picture_.get(); }
    bool Stretch = false;
    bool Center = false;
    VCL_CLASS_INFO(TImage, TGraphicControl)

protected:
    void Paint() override;

private:
    std::unique_ptr<TPicture> picture_;
};

// A control that its owner paints through OnPaint on the control's canvas.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* owner = nullptr);
    TNotifyEvent OnPaint;
    VCL_CLASS_INFO(TPaintBox, TGraphicControl)

protected:
    void Paint() override;
};
