/*
 * Draws panels, speed buttons, images and paint boxes through their canvases, and runs timers on
 * the window system's clock. Timers share one map from system timer id to object, because the
 * callback is a static function that receives the id. Speed buttons with the same parent and the
 * same non-zero GroupIndex release one another when one goes down. Panels and buttons share the
 * bevel routine.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Std_paint.h"
#include "platform/win/Win_accessibility.h"

#include <map>

namespace {

std::map<UINT_PTR, TTimer*>& timers() {
    // Built on first use, so a timer created during static initialisation finds it ready. The map
    // holds plain pointers, so a timer must leave it before it dies.
    static std::map<UINT_PTR, TTimer*> all;
    return all;
}

void bevel(HDC dc, TRect r, TBevelCut cut) {
    if (cut == bvNone || cut == bvSpace)
        return;
    COLORREF light = COLORREF(ColorToRGB(clBtnHighlight)), dark = COLORREF(ColorToRGB(clBtnShadow));
    COLORREF topLeft = cut == bvRaised ? light : dark, bottomRight = cut == bvRaised ? dark : light;
    HPEN a = CreatePen(PS_SOLID, 1, topLeft), b = CreatePen(PS_SOLID, 1, bottomRight);
    HGDIOBJ old = SelectObject(dc, a);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, b);
    LineTo(dc, r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, hence the stop at left - 1. In a 10 by 10 rectangle this
    // pen covers column 9 and row 9, including the corner at (0, 9).
    LineTo(dc, r.left - 1, r.bottom - 1);
    // The pens must leave the context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(a);
    DeleteObject(b);
}

} // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::Paint() {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    bevel(dc, r, BevelOuter);
    // BevelWidth sets the inset of the inner bevel and the caption; the bevel lines themselves
    // stay one pixel wide.
    r.Inflate(-BevelWidth, -BevelWidth);
    bevel(dc, r, BevelInner);
    if (ShowCaption && !Caption().empty()) {
        UINT format = DT_SINGLELINE | DT_VCENTER |
                      (Alignment == taCenter         ? DT_CENTER
                       : Alignment == taRightJustify ? DT_RIGHT
                                                     : DT_LEFT);
        DrawControlText(dc, *this, Caption(), r, format, Enabled() ? Font()->Color() : clGrayText);
    }
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetDown(bool down) {
    if (down == down_)
        return;
    // A grouped button cannot be released this way unless AllowAllUp is set; it comes up when
    // another button of the group goes down, which writes down_ directly below.
    if (!down && GroupIndex && !AllowAllUp)
        return;
    down_ = down;
    if (down && GroupIndex && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
                other && other != this && other->GroupIndex == GroupIndex)
                other->down_ = false, other->Invalidate();
    Invalidate();
}

UnicodeString TSpeedButton::AccessibleName() const {
    return Caption().empty() ? Hint : TGraphicControl::AccessibleName();
}

int32_t TSpeedButton::AccessibleRole() const {
    return ROLE_SYSTEM_PUSHBUTTON;
}

int32_t TSpeedButton::AccessibleState() const {
    return GroupIndex != 0 && down_ ? STATE_SYSTEM_PRESSED : 0;
}

void TSpeedButton::Click() {
    // With AllowAllUp a click toggles the button; without it the expression is true and the button
    // stays down. The state changes before the inherited click runs.
    if (GroupIndex)
        SetDown(!down_ || !AllowAllUp);
    TGraphicControl::Click();
}

void TSpeedButton::Paint() {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(down_ ? TColorOf(0xE0E0E0) : Color())));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    if (!Flat || down_)
        bevel(dc, r, down_ ? bvLowered : bvRaised);
    if (Caption().empty() && std_paint::buttonImage(dc, Images, ImageIndex, r, Enabled()))
        return;
    DrawControlText(dc, *this, Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                    Enabled() ? Font()->Color() : clGrayText);
}

// ---- TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    // The defaults are enabled and 1000 ms, so a new timer starts at once.
    Update();
}

TTimer::~TTimer() {
    // Disabling first makes Update stop the timer and drop its map entry without starting another.
    enabled_ = false;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(UINT interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    Update();
}

void TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = timers().find(id);
    if (it != timers().end() && it->second->OnTimer)
        it->second->OnTimer(it->second);
}

void TTimer::Update() {
    // The old timer goes before a new one is set, so a changed interval starts a fresh period. An
    // interval of 0 leaves the timer stopped even when enabled.
    if (id_) {
        KillTimer(nullptr, id_);
        timers().erase(id_);
        id_ = 0;
    }
    if (enabled_ && interval_ > 0) {
        id_ = SetTimer(nullptr, 0, interval_, &TTimer::TimerProc);
        if (id_)
            timers()[id_] = this;
    }
}

// ---- TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    picture_->OnChange = [this](TObject*) {
        Invalidate();
    };
}

void TImage::Paint() {
    TGraphic* g = picture_->Graphic();
    if (!g || g->Empty())
        return;
    TRect r = ClientRect();
    if (Stretch) {
        Canvas()->StretchDraw(r, g);
        return;
    }
    // A 45 pixel wide graphic in a 105 pixel wide control starts at 30; a larger graphic gets a
    // negative offset and loses both sides equally.
    int x = Center ? (r.Width() - g->Width()) / 2 : 0;
    int y = Center ? (r.Height() - g->Height()) / 2 : 0;
    Canvas()->Draw(x, y, g);
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    if (OnPaint)
        OnPaint(this);
}
