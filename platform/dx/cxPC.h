// DevExpress page and tab controls: TcxPageControl with its TcxTabSheet pages and TcxTabControl with a
// list of tab captions, both with a look-and-feel that names their skin.
#pragma once

#include "platform/vcl/Controls.h"

#include <memory>

// The skin a DevExpress control paints with.
struct TcxLookAndFeel {
    UnicodeString SkinName;
    bool NativeStyle = false;
};

// The colours a skin paints page and tab controls in: the face of the strip and the sheets, the current
// tab, the tabs' frames and their captions. A skin this layer does not know paints as the light ones.
struct TcxSkinColors {
    TColor face, activeTab, border, text;
};
const TcxSkinColors& cxSkinColors(const UnicodeString& skinName);

class TcxPageControl;

class TcxTabSheet : public TWinControl {
public:
    explicit TcxTabSheet(TComponent* owner = nullptr);
    ~TcxTabSheet() override;
    TcxPageControl* PageControl() const { return pageControl_; }
    // Moves the sheet into the page control (null takes it out).
    void SetPageControl(TcxPageControl* pageControl);
    bool TabVisible = true;
    VCL_CLASS_INFO(TcxTabSheet, TWinControl)

private:
    friend class TcxPageControl;
    void leavePageControl();
    TcxPageControl* pageControl_ = nullptr;
};

class TcxPageControl : public TCustomControl {
public:
    explicit TcxPageControl(TComponent* owner = nullptr);
    ~TcxPageControl() override;
    int PageCount() const { return int(pages_.size()); }
    TcxTabSheet* Pages(int index) const { return pages_[size_t(index)]; }
    TcxTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TcxTabSheet* page);
    TcxLookAndFeel LookAndFeel;
    // The sheets take the face of the skin now named, as DevExpress's look-and-feel tells its control
    // of a change; called after LookAndFeel is changed.
    void LookAndFeelChanged();
    TNotifyEvent OnChange;
    static constexpr int TabHeight = 22;
    // Activates the next (or previous) page whose tab shows, wrapping round; false when there is none.
    bool SelectNextPage(bool goForward, bool wrap = true);
    VCL_CLASS_INFO(TcxPageControl, TCustomControl)

protected:
    void Paint() override;
    void AlignControls(TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // The arrows turn the pages while the tabs have the focus; the page keys wherever it is inside.
    UINT DialogCode() const override { return DLGC_WANTARROWS; }
    void KeyDown(WORD& key, TShiftState shift) override;
    void WndProc(TMessage& message) override;

private:
    friend class TcxTabSheet;
    std::vector<TcxTabSheet*> shownPages() const;
    std::vector<TcxTabSheet*> pages_;
    TcxTabSheet* active_ = nullptr;
};

class TcxTabControl : public TCustomControl {
public:
    explicit TcxTabControl(TComponent* owner = nullptr);
    TStrings* Tabs() const { return tabs_.get(); }
    int TabIndex = -1;
    TcxLookAndFeel LookAndFeel;
    TNotifyEvent OnChange;
    VCL_CLASS_INFO(TcxTabControl, TCustomControl)

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    UINT DialogCode() const override { return DLGC_WANTARROWS; }
    void KeyDown(WORD& key, TShiftState shift) override;
    void WndProc(TMessage& message) override;

private:
    std::vector<UnicodeString> captions() const;
    void selectTab(int index);
    std::unique_ptr<TStringList> tabs_;
};
