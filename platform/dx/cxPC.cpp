#include "platform/dx/cxPC.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Std_paint.h"
#include "platform/win/Win_services.h"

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

// Where a tab lies: side by side from the left, each as wide as its caption with a margin.
TRect tab_rect(TCanvas* canvas, const std::vector<UnicodeString>& captions, int index, int height) {
    int x = 2;
    for (int i = 0; i < index; ++i)
        x += canvas->TextWidth(captions[size_t(i)]) + 16;
    return TRect(x, 2, x + canvas->TextWidth(captions[size_t(index)]) + 16, height);
}

// The tab under a point; -1 when none.
int tab_at(TCanvas* canvas, const std::vector<UnicodeString>& captions, int x, int y, int height) {
    for (int i = 0; i < int(captions.size()); ++i)
        if (tab_rect(canvas, captions, i, height).Contains(TPoint(x, y)))
            return i;
    return -1;
}

// The focus mark on the current tab while the tabs have the focus, so that the arrows' target shows.
void paint_tab_focus(TCanvas* canvas, TWinControl& control, const TcxLookAndFeel& lookAndFeel,
                     const std::vector<UnicodeString>& captions, int active, int height) {
    if (active < 0 || active >= int(captions.size()) || !control.Focused())
        return;
    TRect r = tab_rect(canvas, captions, active, height);
    std_paint::focusRing(canvas->Handle(), TRect(r.left + 3, r.top + 2, r.right - 3, r.bottom - 1),
                         cxSkinColors(lookAndFeel.SkinName).text);
}

bool is_tab_message(UINT message) {
    return message == TCM_GETITEMCOUNT || message == TCM_GETCURSEL || message == TCM_GETITEMW;
}

// A screen reader's questions to a tab control: how many tabs, which is current, a tab's text.
void answer_tab_message(TMessage& message, const std::vector<UnicodeString>& captions, int active) {
    switch (message.Msg) {
    case TCM_GETITEMCOUNT:
        message.Result = LRESULT(captions.size());
        return;
    case TCM_GETCURSEL:
        message.Result = active;
        return;
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(message.LParam);
        size_t index = size_t(message.WParam);
        message.Result = FALSE;
        if (!item || index >= captions.size())
            return;
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            size_t n = std::min(captions[index].size(), size_t(item->cchTextMax - 1));
            std::copy_n(captions[index].c_str(), n, item->pszText);
            item->pszText[n] = 0;
        }
        message.Result = TRUE;
        return;
    }
    default:
        return;
    }
}

// Where the arrows move over the tabs: +1 right or down, -1 left or up, 0 for any other key (or with Ctrl
// or Alt held).
int arrow_step(WORD key, TShiftState shift) {
    if (shift & (ssCtrl | ssAlt))
        return 0;
    return key == VK_RIGHT || key == VK_DOWN ? 1 : key == VK_LEFT || key == VK_UP ? -1 : 0;
}

// Whether a page key turns forward: Ctrl+Tab and Ctrl+PgDn do, Ctrl+Shift+Tab and Ctrl+PgUp back.
bool page_key_forward(WORD key, TShiftState shift) {
    return key == VK_NEXT || (key == VK_TAB && !(shift & ssShift));
}

std::vector<UnicodeString> captions_of(const std::vector<TcxTabSheet*>& pages) {
    std::vector<UnicodeString> captions;
    for (TcxTabSheet* p : pages)
        captions.push_back(p->Caption());
    return captions;
}

int index_of(const std::vector<TcxTabSheet*>& pages, TcxTabSheet* page) {
    auto at = std::find(pages.begin(), pages.end(), page);
    return at == pages.end() ? -1 : int(at - pages.begin());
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
    // A reader on the tabs hears the new one.
    if (page && Focused()) {
        std::vector<TcxTabSheet*> shown = shownPages();
        if (int at = index_of(shown, page); at >= 0) {
            NotifyWinEvent(EVENT_OBJECT_SELECTION, Handle(), OBJID_CLIENT, at + 1);
            NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, at + 1);
        }
    }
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

std::vector<TcxTabSheet*> TcxPageControl::shownPages() const {
    std::vector<TcxTabSheet*> shown;
    for (TcxTabSheet* p : pages_)
        if (p->TabVisible)
            shown.push_back(p);
    return shown;
}

void TcxPageControl::Paint() {
    std::vector<TcxTabSheet*> shown = shownPages();
    std::vector<UnicodeString> captions = captions_of(shown);
    int active = index_of(shown, active_);
    paint_tabs(Canvas(), *this, LookAndFeel, captions, active, TabHeight);
    paint_tab_focus(Canvas(), *this, LookAndFeel, captions, active, TabHeight);
}

void TcxPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    std::vector<TcxTabSheet*> shown = shownPages();
    if (int at = tab_at(Canvas(), captions_of(shown), x, y, TabHeight); at >= 0)
        SetActivePage(shown[size_t(at)]);
}

bool TcxPageControl::SelectNextPage(bool goForward, bool wrap) {
    std::vector<TcxTabSheet*> shown = shownPages();
    int n = int(shown.size()), at = index_of(shown, active_);
    if (n == 0)
        return false;
    int next = at < 0 ? (goForward ? 0 : n - 1) : at + (goForward ? 1 : -1);
    if (wrap)
        next = (next + n) % n;
    if (next < 0 || next >= n || next == at)
        return false;
    SetActivePage(shown[size_t(next)]);
    return true;
}

void TcxPageControl::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (int step = key ? arrow_step(key, shift) : 0) {
        SelectNextPage(step > 0, false);
        key = 0;
    }
}

void TcxPageControl::WndProc(TMessage& message) {
    if (message.Msg == CM_DIALOGKEY) {
        auto key = WORD(message.WParam);
        auto shift = TShiftState(message.LParam);
        // A control with one page lets the key go on to the controls inside it.
        message.Result = IsPageKey(key, shift) && SelectNextPage(page_key_forward(key, shift)) ? 1 : 0;
        return;
    }
    if (is_tab_message(message.Msg)) {
        std::vector<TcxTabSheet*> shown = shownPages();
        answer_tab_message(message, captions_of(shown), index_of(shown, active_));
        return;
    }
    TCustomControl::WndProc(message);
}

TcxTabControl::TcxTabControl(TComponent* owner)
    : TCustomControl(owner), tabs_(std::make_unique<TStringList>()) {
    TabStop = true;
}

std::vector<UnicodeString> TcxTabControl::captions() const {
    std::vector<UnicodeString> captions;
    for (int i = 0; i < tabs_->Count(); ++i)
        captions.push_back(tabs_->Get(i));
    return captions;
}

void TcxTabControl::selectTab(int index) {
    if (index == TabIndex || index < 0 || index >= tabs_->Count())
        return;
    TabIndex = index;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TcxTabControl::Paint() {
    std::vector<UnicodeString> shown = captions();
    paint_tabs(Canvas(), *this, LookAndFeel, shown, TabIndex, TcxPageControl::TabHeight);
    paint_tab_focus(Canvas(), *this, LookAndFeel, shown, TabIndex, TcxPageControl::TabHeight);
}

void TcxTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button == mbLeft)
        selectTab(tab_at(Canvas(), captions(), x, y, TcxPageControl::TabHeight));
}

void TcxTabControl::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (int step = key ? arrow_step(key, shift) : 0) {
        selectTab(std::clamp(TabIndex + step, 0, tabs_->Count() - 1));
        key = 0;
    }
}

void TcxTabControl::WndProc(TMessage& message) {
    if (message.Msg == CM_DIALOGKEY) {
        auto key = WORD(message.WParam);
        auto shift = TShiftState(message.LParam);
        int n = tabs_->Count(), old = TabIndex;
        if (IsPageKey(key, shift) && n > 1) {
            bool forward = page_key_forward(key, shift);
            selectTab(((TabIndex < 0 ? (forward ? -1 : 0) : TabIndex) + (forward ? 1 : -1) + n) % n);
        }
        message.Result = TabIndex != old ? 1 : 0;
        return;
    }
    if (is_tab_message(message.Msg)) {
        answer_tab_message(message, captions(), TabIndex);
        return;
    }
    TCustomControl::WndProc(message);
}
