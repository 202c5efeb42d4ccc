#include "platform/dx/cxPC.h"

#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <utility>

const TcxSkinColors& cxSkinColors(const UnicodeString& skinName) {
    static const TcxSkinColors light{clBtnFace, clWindow, clBtnShadow, clWindowText};
    static const TcxSkinColors blue{TColor(0xF7E9DB), clWindow, TColor(0xC9A37E), clWindowText};
    static const TcxSkinColors dark{TColor(0x4A4A4A), TColor(0x5E5E5E), TColor(0x2A2A2A), TColor(0xF0F0F0)};
    if (skinName == u"Office2013DarkGray" || skinName == u"Office2010Black")
        return dark;
    if (skinName == u"Office2007Blue")
        return blue;
    return light;
}

namespace {

// Tabs side by side from the left, each as wide as its caption with a margin, on a strip across the whole
// control in the skin's face: the control's own colour is no part of the skin and stays light in a dark one.
void paint_tabs(TCanvas* canvas, TControl& control, const TcxLookAndFeel& lookAndFeel,
                const std::vector<UnicodeString>& captions, int active, int height) {
    HDC dc = canvas->Handle();
    const TcxSkinColors& skin = cxSkinColors(lookAndFeel.SkinName);
    canvas->Brush()->SetColor(skin.face);
    canvas->FillRect(TRect(0, 0, control.Width(), height));
    int x = 2;
    for (size_t i = 0; i < captions.size(); ++i) {
        int w = canvas->TextWidth(captions[i]) + 16;
        canvas->Brush()->SetColor(int(i) == active ? skin.activeTab : skin.face);
        canvas->Pen()->SetColor(skin.border);
        canvas->Rectangle(x, 2, x + w, height + 1);
        DrawControlText(dc, control, captions[i], TRect(x, 2, x + w, height),
                        DT_SINGLELINE | DT_VCENTER | DT_CENTER, skin.text);
        x += w;
    }
}

} // namespace

TcxTabSheet::TcxTabSheet(TComponent* owner) : TWinControl(owner) {}

// A sheet freed before its page control (an owner frees its components in turn) must not stay among the
// control's pages.
TcxTabSheet::~TcxTabSheet() {
    leavePageControl();
}

void TcxTabSheet::leavePageControl() {
    TcxPageControl* control = std::exchange(pageControl_, nullptr);
    if (!control)
        return;
    std::erase(control->pages_, this);
    if (control->active_ == this)
        control->SetActivePage(control->pages_.empty() ? nullptr : control->pages_.front());
}

void TcxTabSheet::SetPageControl(TcxPageControl* pageControl) {
    if (pageControl_ == pageControl)
        return;
    leavePageControl();
    pageControl_ = pageControl;
    if (!pageControl) {
        SetParent(nullptr);
        return;
    }
    pageControl->pages_.push_back(this);
    SetParent(pageControl);
    SetAlign(alClient);
    if (!pageControl->active_)
        pageControl->SetActivePage(this);
    else
        Hide();
}

TcxPageControl::TcxPageControl(TComponent* owner) : TCustomControl(owner) {
    TabStop = true;
}

TcxPageControl::~TcxPageControl() {
    for (TcxTabSheet* page : pages_)
        page->pageControl_ = nullptr;
}

void TcxPageControl::SetActivePage(TcxTabSheet* page) {
    if (page && page->pageControl_ != this)
        return;
    // The focus inside a page that goes would stay on a hidden control, where keys reach nothing the user
    // sees: it moves to the first control of the new page in tab order, else to the page control.
    TcxTabSheet* leaving = active_ != page ? active_ : nullptr;
    HWND focus = GetFocus();
    bool focusLeaves = leaving && leaving->HandleAllocated() && focus &&
                       (focus == leaving->Handle() || IsChild(leaving->Handle(), focus));
    active_ = page;
    for (TcxTabSheet* p : pages_)
        p->SetVisible(p == page);
    if (focusLeaves) {
        if (TWinControl* first = page ? page->FindNextControl(nullptr, true, true, false) : nullptr)
            first->SetFocus();
        else if (CanFocus())
            SetFocus();
    }
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TcxPageControl::LookAndFeelChanged() {
    TColor face = cxSkinColors(LookAndFeel.SkinName).face;
    for (TcxTabSheet* page : pages_)
        page->SetColor(face);
    Invalidate();
}

void TcxPageControl::AlignControls(TRect& rect) {
    rect.top += TabHeight;
    TCustomControl::AlignControls(rect);
}

void TcxPageControl::Paint() {
    std::vector<UnicodeString> captions;
    int active = -1;
    for (TcxTabSheet* p : pages_) {
        if (p == active_)
            active = int(captions.size());
        if (p->TabVisible)
            captions.push_back(p->Caption());
    }
    paint_tabs(Canvas(), *this, LookAndFeel, captions, active, TabHeight);
}

void TcxPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || y >= TabHeight)
        return;
    int left = 2;
    for (TcxTabSheet* p : pages_) {
        if (!p->TabVisible)
            continue;
        int w = Canvas()->TextWidth(p->Caption()) + 16;
        if (x >= left && x < left + w) {
            SetActivePage(p);
            return;
        }
        left += w;
    }
}

TcxTabControl::TcxTabControl(TComponent* owner)
    : TCustomControl(owner), tabs_(std::make_unique<TStringList>()) {
    TabStop = true;
}

void TcxTabControl::Paint() {
    std::vector<UnicodeString> captions;
    for (int i = 0; i < tabs_->Count(); ++i)
        captions.push_back(tabs_->Get(i));
    paint_tabs(Canvas(), *this, LookAndFeel, captions, TabIndex, TcxPageControl::TabHeight);
}
