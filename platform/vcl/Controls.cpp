/*
 * Gives controls their behaviour over the window system. StdWndProc finds the object stored in a
 * window's user data and passes the message to WndProc, which handles keys, mouse and focus
 * queries; what it leaves goes to DefaultHandler and from there mostly to DefWindowProcW.
 * Windowless controls are painted and sent mouse events by their windowed parent. A size change
 * runs from SetBounds to the parent's or the control's own Realign, guarded by aligning_. Windows
 * are made on demand by Handle. Key presses taken from the queue pass through the application's
 * filter first, and capture and hover are raw pointers shared by all controls.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Control_accessible.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Win_accessibility.h"

#include <algorithm>

namespace {

// Destroyed with the module that holds them (the plug-in frees its memory when the host unloads it);
// the window system's registry outlives them.
TApplication& applicationInstance() {
    static TApplication instance;
    return instance;
}
TScreen& screenInstance() {
    static TScreen instance;
    return instance;
}

// The control that a mouse press captured (a graphic control has no window to capture with).
TControl* captureControl = nullptr;
// The control under the pointer, for mouse enter and leave.
TControl* hoverControl = nullptr;

// Both globals are raw pointers, so a control that is destroyed or hidden has to be dropped here.
// No MouseLeave is sent, and the window system's own capture is left as it is.
void forgetControl(TControl* control) {
    if (captureControl == control)
        captureControl = nullptr;
    if (hoverControl == control)
        hoverControl = nullptr;
}

void setHover(TControl* control) {
    if (hoverControl == control)
        return;
    TControl* old = hoverControl;
    // The global changes before either event runs, so a handler that moves the hover again
    // compares against the new control and not the old one.
    hoverControl = control;
    if (old) {
        old->MouseInClient = false;
        old->MouseLeave();
    }
    if (control) {
        control->MouseInClient = true;
        control->MouseEnter();
    }
}

TShiftState mouseShift(WPARAM keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    // The message's key flags have no bit for Alt, so it is read from the keyboard state, where a
    // negative value means the key is down.
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

} // namespace

// Initialising these two pointers builds both objects, the application first, so the screen is
// destroyed before it. Static initialisers of other units must not count on them: the order
// between units is not fixed and the pointers may still be null.
TApplication* const Application = &applicationInstance();
TScreen* const Screen = &screenInstance();

// GetKeyState follows the messages the thread has already taken from its queue, so the answer fits
// the key message being handled, not the keyboard at this very instant.
TShiftState KeyboardShiftState() {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    return s;
}

const TClassInfo& TSizeConstraints::StaticClassInfo() {
    using P = Published<TSizeConstraints>;
    // Built on the first call, which also builds the TPersistent information it points to, so the
    // order in which the units' statics are set up does not matter.
    static const TClassInfo info("TSizeConstraints", &TPersistent::StaticClassInfo(),
                                 {P::Integer("MaxHeight", &TSizeConstraints::MaxHeight, 0),
                                  P::Integer("MaxWidth", &TSizeConstraints::MaxWidth, 0),
                                  P::Integer("MinHeight", &TSizeConstraints::MinHeight, 0),
                                  P::Integer("MinWidth", &TSizeConstraints::MinWidth, 0)});
    return info;
}

// ---- TControl

TControl::TControl(TComponent* owner)
    : TComponent(owner), constraints_(std::make_unique<TSizeConstraints>()),
      font_(std::make_unique<TFont>()) {
    // A change made directly to this font ends the following of the parent's font.
    // ParentFontChanged sets settingFont_ around its own assignment so that copying the parent's
    // font does not count as such a change. The raw this is valid because the control owns the
    // font.
    font_->OnChange = [this](TObject*) {
        if (!settingFont_)
            parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    forgetControl(this);
    // A windowed control has already left its parent in its own destructor, so this serves the
    // windowless ones.
    if (parent_)
        parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    if (parent == this)
        throw Exception(u"A control cannot be its own parent");
    // The old parent goes first: InsertControl does not take the control out of another list, and
    // RemoveControl ends by clearing parent_, which would undo an insertion made before it.
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // A limit of 0 or less means no limit. The maximum is applied after the minimum and so wins
    // when they conflict: with MinWidth 50 and MaxWidth 30, a width of 40 becomes 50 and then 30.
    // Negative sizes end as 0.
    const TSizeConstraints& c = *constraints_;
    if (c.MinWidth > 0)
        width = std::max(width, c.MinWidth);
    if (c.MaxWidth > 0)
        width = std::min(width, c.MaxWidth);
    if (c.MinHeight > 0)
        height = std::max(height, c.MinHeight);
    if (c.MaxHeight > 0)
        height = std::min(height, c.MaxHeight);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    bool resized = width != width_ || height != height_;
    // The parent is invalidated while the old bounds still hold, so that the place the control
    // leaves is repainted; the Invalidate further down covers the new place.
    if (parent_ && visible_)
        parent_->Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (parent_) {
        TRect client = parent_->ClientRect();
        // Records the distances to the parent's right and bottom edges, which Realign uses for
        // anchored controls. With a client width of 200, a control at left 150 and 40 wide has a
        // distance of 10.
        anchorRight_ = client.Width() - (left_ + width_);
        anchorBottom_ = client.Height() - (top_ + height_);
        anchorsKnown_ = true;
        // During the parent's own layout this call comes from that layout, so no new one is
        // started. Otherwise an aligned control that is given other bounds is put back in its
        // aligned place.
        if (!parent_->aligning_ && align_ != alNone)
            parent_->Realign();
    }
    Invalidate();
    if (resized)
        Resize();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_)
        return;
    align_ = align;
    // Done for a change to alNone as well, so that the siblings take over the room the control
    // gives up.
    if (parent_)
        parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
    // Nothing moves yet. The new anchors count from the parent's next Realign, with the edge
    // distances last recorded.
    anchors_ = anchors;
}

void TControl::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TControl::AdjustSize() {
    // Starts from the present size, so a dimension that CanAutoSize leaves alone keeps its value.
    // Constraints still apply, since the result goes through SetBounds.
    int w = width_, h = height_;
    if (autoSize_ && CanAutoSize(w, h))
        SetBounds(left_, top_, w, h);
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    // MouseMessage prefers the captured control to the one under the pointer, so a hidden control
    // would otherwise go on receiving the mouse.
    if (!visible)
        forgetControl(this);
    if (parent_) {
        // The parent is invalidated, not the control, because TControl::Invalidate does nothing
        // once visible_ is false and the uncovered area would keep its old pixels.
        parent_->Invalidate();
        if (align_ != alNone)
            parent_->Realign();
    }
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    EnabledChanged();
    Invalidate();
}

void TControl::SetText(const UnicodeString& text) {
    if (text == text_)
        return;
    text_ = text;
    TextChanged();
}

void TControl::TextChanged() {
    AdjustSize();
    Invalidate();
}

void TControl::SetColor(TColor color) {
    // Setting the colour the control already shows still has an effect while it follows the
    // parent: it ends the following.
    if (color == color_ && !parentColor_)
        return;
    color_ = color;
    parentColor_ = false;
    ColorChanged();
}

void TControl::ColorChanged() {
    Invalidate();
    // The change runs down the tree: each child that follows its parent copies the colour and
    // calls ColorChanged in turn, and the descent stops at a child with a colour of its own.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i)
            w->Controls(i)->ParentColorChanged();
}

void TControl::FontChanged() {
    AdjustSize();
    Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i)
            w->Controls(i)->ParentFontChanged();
    // Sent after the children have been offered the new font, so a handler of this message sees
    // those that follow the parent already updated.
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentColor(bool value) {
    parentColor_ = value;
    if (value)
        ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
    parentFont_ = value;
    if (value)
        ParentFontChanged();
}

void TControl::ParentColorChanged() {
    if (parentColor_ && parent_) {
        color_ = parent_->Color();
        ColorChanged();
    }
}

void TControl::ParentFontChanged() {
    if (parentFont_ && parent_) {
        // The assignment reaches FontChanged through the font's OnChange, which carries the font
        // on to the children. Without the flag the same callback would clear parentFont_, and the
        // control would follow its parent just once.
        settingFont_ = true;
        font_->Assign(parent_->Font());
        settingFont_ = false;
    }
}

void TControl::Invalidate() {
    // A windowless control has no window of its own, so its rectangle is marked in the parent's.
    // HandleAllocated is asked first because Handle would create the window just to invalidate it.
    if (parent_ && visible_ && parent_->HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(parent_->Handle(), &r, TRUE);
    }
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::Update() {
    if (parent_)
        parent_->Update();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Calls the window procedure directly, without the message queue, so it also works for
    // windowless controls and for those whose window does not exist yet.
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& message) {
    DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_SETTEXT:
        SetText(message.LParam ? reinterpret_cast<const char16_t*>(message.LParam) : u"");
        message.Result = TRUE;
        break;
    case WM_GETTEXTLENGTH:
        message.Result = Text().Length();
        break;
    case CM_MOUSEENTER:
        MouseEnter();
        break;
    case CM_MOUSELEAVE:
        MouseLeave();
        break;
    default:
        break;
    }
}

TPoint TControl::ClientOrigin() const {
    // A control with a window asks the window system. Others add their position to the parent's
    // origin, up to the first ancestor with a window or the top of the tree: a parent at screen
    // (100, 50) and a control at (20, 10) give (120, 60).
    if (const auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleAllocated()) {
        POINT p{0, 0};
        ::ClientToScreen(const_cast<TWinControl*>(w)->Handle(), &p);
        return p;
    }
    if (!parent_)
        return TPoint(left_, top_);
    TPoint p = parent_->ClientOrigin();
    return TPoint(p.x + left_, p.y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.x + o.x, p.y + o.y);
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.x - o.x, p.y - o.y);
}

void TControl::BringToFront() {
    if (!parent_)
        return;
    // The list order is the z-order, with the last entry on top: it is painted last and found
    // first by ControlAtPos. The same order decides how siblings with equal alignment stack, so
    // the next Realign may place them differently.
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.push_back(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
        SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_)
        return;
    // The front of the list is the bottom of the z-order: painted first and hit last. A control
    // with a window has to be moved in the window system too, or the two orders would disagree.
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.insert(list.begin(), this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
        SetWindowPos(w->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Invalidate();
}

void TControl::PaintTo(HDC dc, int x, int y) {
    int saved = SaveDC(dc);
    // The origin moves before the clip is set, because the clip rectangle is given in the shifted
    // coordinates. PaintControl can then draw from (0, 0), and RestoreDC undoes both for the
    // caller.
    OffsetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, width_, height_);
    PaintControl(dc);
    RestoreDC(dc, saved);
}

bool TControl::SaveToPng(const UnicodeString& fileName, std::string* error) {
    // A control of zero width or height still gets a bitmap of at least one pixel each way.
    TBitmap bitmap(std::max(width_, 1), std::max(height_, 1));
    HDC dc = bitmap.Canvas()->Handle();
    RECT all{0, 0, width_, height_};
    // Whatever the control does not paint itself shows its parent's colour, as it would on the
    // form.
    TColor back = parent_ ? parent_->Color() : color_;
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(back)));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    PaintTo(dc, 0, 0);
    return win::writePng(bitmap.Handle(), std::filesystem::path(fileName.toUtf8()), error);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter() {
    // The handler runs before the hint is looked at, so it can set or clear Hint for this very
    // entry.
    if (OnMouseEnter)
        OnMouseEnter(this);
    if (ShowHint && !Hint.empty())
        Application->ActivateHint(this);
}

void TControl::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
    // The hint text is not checked here, since it may have been emptied while the hint was
    // showing.
    if (ShowHint)
        Application->CancelHint();
}

void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

UnicodeString StripHotkey(const UnicodeString& caption) {
    return win::withoutHotkey(caption);
}

UnicodeString TControl::AccessibleName() const {
    return StripHotkey(Caption());
}

TCustomForm* TControl::ParentForm() const {
    const TControl* c = this;
    // Climbs to the top of the tree, so for a form placed inside another form the outer one is
    // returned. The result is null when the topmost control is not a form.
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(std::make_unique<TCanvas>()) {}

void TGraphicControl::PaintTo(HDC dc, int x, int y) {
    TControl::PaintTo(dc, x, y);
}

void TGraphicControl::PaintControl(HDC dc) {
    // The canvas borrows the device context for this one call. Font and brush are set again each
    // time because Paint may have changed them, and the handle is taken away at the end since the
    // context belongs to the caller.
    canvas_->SetHandle(dc);
    canvas_->Font()->Assign(Font());
    canvas_->Brush()->SetColor(Color());
    Paint();
    canvas_->SetHandle(nullptr);
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // Marked first: leaving the parent may move the focus out of this control's children, whose exit
    // events belong to a form whose own part is already gone.
    destroying_ = true;
    // Leave the parent while this is still a windowed control, so that its tab list forgets it too.
    if (Parent())
        Parent()->RemoveControl(this);
    // Child controls go with their parent, as in the VCL; each leaves the list when it is destroyed.
    while (!controls_.empty()) {
        // Each child is taken out before it is freed, so the list shrinks on every pass and the
        // child's own destructor finds no parent to leave.
        TControl* child = controls_.back();
        RemoveControl(child);
        child->Free();
    }
    // Last, when the children have been freed with their own windows, so that DestroyWindow does
    // not take a child's window away from a living object.
    DestroyHandle();
}

void TWinControl::DestroyHandle() {
    if (!handle_)
        return;
    HWND h = handle_;
    // Cleared before DestroyWindow runs, so that code reached meanwhile through other paths
    // already sees a control without a window.
    handle_ = nullptr;
    // The window no longer reaches this object while it goes.
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
}

bool TWinControl::Destroying() const {
    // An ancestor being destroyed counts too, since its children go with it. The focus handlers
    // use this to keep OnEnter and OnExit quiet during teardown.
    for (const TWinControl* c = this; c; c = c->Parent())
        if (c->destroying_)
            return true;
    return false;
}

TWinControl* TWinControl::FindControl(HWND window) {
    if (!window || !IsWindow(window))
        return nullptr;
    // Only the control layer's windows hold a control; the system's dialogs and menus keep their own data.
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&StdWndProc))
        return nullptr;
    // Null for a window of this layer whose user data is not set yet, as during CreateWindowExW,
    // or has been cleared by DestroyHandle. StdWndProc then leaves the message to the window
    // system.
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT TWinControl::StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* control = FindControl(window);
    if (!control)
        return DefWindowProcW(window, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    control->WndProc(m);
    return m.Result;
}

DWORD TWinControl::WindowStyle() const {
    DWORD style = 0;
    if (Parent() || parentWindow_)
        style |= WS_CHILD;
    else
        style |= WS_POPUP;
    // Only a window with a parent starts visible here. A top-level one is created hidden whatever
    // Visible says and has to be shown by an explicit ShowWindow.
    if (Visible() && (Parent() || parentWindow_))
        style |= WS_VISIBLE;
    if (!Enabled())
        style |= WS_DISABLED;
    if (TabStop)
        style |= WS_TABSTOP;
    return style;
}

void RegisterVclClass(const WNDCLASSW& windowClass) {
    WNDCLASSW registered;
    // The registry outlives the module, so the name may be registered with the procedure of an
    // earlier load. The same procedure means there is nothing to do; a different one is replaced,
    // as windows made from it would call the wrong code.
    if (GetClassInfoW(nullptr, windowClass.lpszClassName, &registered)) {
        if (registered.lpfnWndProc == windowClass.lpfnWndProc)
            return;
        UnregisterClassW(windowClass.lpszClassName, nullptr);
    }
    RegisterClassW(&windowClass);
}

void TWinControl::CreateWnd() {
    std::u16string className = UnicodeString::fromUtf8(ClassName());
    // The window class is named after the control's class. CS_DBLCLKS is needed for the
    // double-click messages that MouseMessage handles; without it a second press would arrive as
    // an ordinary one.
    RegisterVclClass(WNDCLASSW{CS_DBLCLKS, StdWndProc, className.c_str()});
    // Asking for the parent's handle creates the parent's window if need be, so windows come into
    // being from the top down.
    HWND parentHandle = Parent() ? Parent()->Handle() : parentWindow_;
    if (handle_)
        return; // the parent's window creation made this one with its children
    handle_ = CreateWindowExW(0, className.c_str(), Caption().c_str(), WindowStyle(), Left(), Top(), Width(),
                              Height(), parentHandle, nullptr, nullptr, nullptr);
    // From here on messages reach the object. Those sent during creation went to DefWindowProcW.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    win::setWindowName(handle_, Name());
    // Children keep their z-order: the last inserted on top.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->Handle();
    Application->HookMessages();
}

HWND TWinControl::Handle() {
    // Merely asking for the handle creates the window, along with its ancestors' and windowed
    // children's. Code that only wants to know whether there is one must test handle_ or
    // HandleAllocated.
    if (!handle_)
        CreateWnd();
    return handle_;
}

void TWinControl::SetParentWindow(HWND window) {
    // Hosts the control in a window that is not a control. Before creation the value is only kept:
    // CreateWnd uses it when there is no Parent, and WindowStyle then makes a child window.
    parentWindow_ = window;
    if (handle_) {
        ::SetParent(handle_, window);
        if (Visible())
            ShowWindow(handle_, SW_SHOW);
    }
}

void TWinControl::InsertControl(TControl* control) {
    // The control must already be out of any other parent's list, which SetParent sees to. It
    // joins at the end: topmost in z-order and last in tab order.
    control->parent_ = this;
    controls_.push_back(control);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        tabList_.push_back(w);
        // A window the control already has is moved under this one, creating this one if needed.
        // Without one, it is made now only if this control has a window; otherwise it waits for
        // CreateWnd.
        if (w->handle_)
            ::SetParent(w->handle_, Handle());
        else if (handle_)
            w->Handle();
    }
    TRect client = ClientRect();
    control->anchorRight_ = client.Width() - (control->left_ + control->width_);
    control->anchorBottom_ = client.Height() - (control->top_ + control->height_);
    control->anchorsKnown_ = true;
    // Font and colour are taken over only now because both calls read parent_, which was set
    // above.
    control->ParentFontChanged();
    control->ParentColorChanged();
    if (control->align_ != alNone)
        Realign();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    // Must run while parent_ is still set: a windowless control invalidates its area through its
    // parent.
    control->Invalidate();
    controls_.erase(it);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        std::erase(tabList_, w);
        // The child's window lives on, detached and hidden, so that the control can be put in
        // another parent. When this control is being destroyed the step is left out, as the child
        // is freed right after.
        if (w->handle_ && !destroying_)
            ::SetParent(w->handle_, nullptr);
        if (w->handle_ && !destroying_)
            ShowWindow(w->handle_, SW_HIDE);
    }
    // The form forgets an active control that leaves it.
    if (TCustomForm* form = destroying_ ? nullptr : ParentForm()) {
        TWinControl* active = form->ActiveControl();
        auto* windowed = dynamic_cast<TWinControl*>(control);
        // The active control may sit deep inside the one being removed, so containment is tested
        // as well as identity.
        if (active && windowed && (active == windowed || windowed->ContainsControl(active)))
            form->FocusChanged(nullptr);
    }
    control->parent_ = nullptr;
    if (!destroying_ && control->align_ != alNone)
        Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const {
    // Climbs from the given control, so a control contains itself and null is contained by
    // nothing.
    for (const TControl* c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls) const {
    // Searched from the end, where the topmost control is. A control that is skipped does not
    // block the point: one lying beneath it can still be found.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!allowDisabled && !c->Enabled()))
            continue;
        if (!allowWinControls && c->IsWindowed())
            continue;
        if (c->BoundsRect().Contains(p))
            return c;
    }
    return nullptr;
}

// The place in the parent's tab list, which is kept apart from the z-order; -1 without a parent.
int TWinControl::TabOrder() const {
    if (!Parent())
        return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    // The control is taken out before the limit is worked out, so the range is that of the
    // remaining list: in a list of three, order 5 is clamped to 2, which puts the control last.
    std::erase(list, this);
    order = std::clamp(order, 0, int(list.size()));
    list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    // Depth first: each control comes before its own children, whose tab order is nested at its
    // place.
    for (TWinControl* w : tabList_) {
        list.push_back(w);
        w->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    int n = int(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // A current control that is not in the list gets a start that makes the first step land on an
    // end: going forward from n - 1 gives 0, going backward from 0 gives n - 1.
    int start = it == list.end() ? (goForward ? n - 1 : 0) : int(it - list.begin());
    for (int step = 1; step <= n; ++step) {
        // The extra + n keeps the index from going negative, since % keeps the sign: with three
        // controls, one step back from 0 gives -1, then 2.
        int i = ((start + (goForward ? step : -step)) % n + n) % n;
        TWinControl* c = list[size_t(i)];
        if (c == current)
            break;
        if (checkTabStop && !c->TabStopFrom(current))
            continue;
        if (checkParent && c->Parent() != this && !ContainsControl(c))
            continue;
        if (c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false))
        next->SetFocus();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    int oldW = Width(), oldH = Height();
    // The base call applies the constraints, so the window is moved to the resulting properties
    // and not to the arguments. It also raises Resize, which therefore runs before the window
    // moves and the children are laid out.
    TControl::SetBounds(left, top, width, height);
    if (handle_)
        MoveWindow(handle_, Left(), Top(), Width(), Height(), TRUE);
    // A plain move needs no layout, as the children's positions are relative to this control.
    if (Width() != oldW || Height() != oldH)
        Realign();
}

void TWinControl::SetVisible(bool visible) {
    TControl::SetVisible(visible);
}

void TWinControl::VisibleChanged() {
    // Leaves a top-level window alone; code that owns one, such as THintWindow, calls ShowWindow
    // itself.
    if (handle_ && (Parent() || parentWindow_))
        ShowWindow(handle_, Visible() ? SW_SHOW : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled) {
    TControl::SetEnabled(enabled);
    if (handle_)
        EnableWindow(handle_, enabled);
}

void TWinControl::SetText(const UnicodeString& text) {
    if (text == Text())
        return;
    TControl::SetText(text);
    // The window keeps its own copy of the text, which WM_GETTEXT reads. It is set through
    // DefWindowProcW because a sent WM_SETTEXT would come back to the control.
    if (handle_)
        DefWindowProcW(handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TWinControl::SetName(const UnicodeString& name) {
    TControl::SetName(name);
    if (handle_)
        win::setWindowName(handle_, name);
}

void TWinControl::Invalidate() {
    if (handle_)
        InvalidateRect(handle_, nullptr, TRUE);
}

// Each aligned child takes a strip and rect shrinks to what is left. In a 200 by 100 client, an
// alTop child 20 high gets the full width, an alLeft child 50 wide then gets (0, 20) with height
// 80, and alClient gets (50, 20) at 150 by 80. On return rect is the room left over.
void TWinControl::AlignControls(TRect& rect) {
    auto place = [&](TAlign align) {
        for (TControl* c : controls_) {
            if (c->align_ != align || !c->Visible())
                continue;
            switch (align) {
            case alTop:
                c->SetBounds(rect.left, rect.top, rect.Width(), c->Height());
                // The height is read back after SetBounds, so a child held to another size by its
                // constraints takes up what it really occupies.
                rect.top += c->Height();
                break;
            case alBottom:
                c->SetBounds(rect.left, rect.bottom - c->Height(), rect.Width(), c->Height());
                rect.bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(rect.left, rect.top, c->Width(), rect.Height());
                rect.left += c->Width();
                break;
            case alRight:
                c->SetBounds(rect.right - c->Width(), rect.top, c->Width(), rect.Height());
                rect.right -= c->Width();
                break;
            case alClient:
                // Does not shrink rect, so several alClient children lie on top of each other with
                // the same bounds.
                c->SetBounds(rect.left, rect.top, rect.Width(), rect.Height());
                break;
            default:
                break;
            }
        }
    };
    // The order gives top and bottom strips the full width, and left and right ones only the
    // height between them.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient})
        place(a);
}

void TWinControl::Realign() {
    // Placing the children calls their SetBounds, which can ask for a layout again; the flag keeps
    // that from recursing.
    if (aligning_ || destroying_)
        return;
    aligning_ = true;
    TRect client = ClientRect();
    // Anchored children keep their distances to the edges they are anchored to.
    for (TControl* c : controls_) {
        if (c->align_ != alNone || !c->anchorsKnown_)
            continue;
        bool right = c->anchors_ & (1u << akRight), left = c->anchors_ & (1u << akLeft);
        bool bottom = c->anchors_ & (1u << akBottom), top = c->anchors_ & (1u << akTop);
        int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
        // Both edges stretch the control, the right edge alone moves it. With a client width of
        // 300 and a recorded distance of 10, a control at left 20 becomes 270 wide; anchored only
        // right and 50 wide, it moves to 240.
        if (right && left)
            w = client.Width() - c->anchorRight_ - l;
        else if (right)
            l = client.Width() - c->anchorRight_ - w;
        if (bottom && top)
            h = client.Height() - c->anchorBottom_ - t;
        else if (bottom)
            t = client.Height() - c->anchorBottom_ - h;
        // SetBounds records new distances from the size it really gave, which constraints may have
        // changed. With left 20, distance 10 and MinWidth 100, a client width of 60 would record
        // -60. Keeping the 10 brings the control back to 270 wide when the client returns to 300.
        int keepRight = c->anchorRight_, keepBottom = c->anchorBottom_;
        c->SetBounds(l, t, w, h);
        c->anchorRight_ = keepRight;
        c->anchorBottom_ = keepBottom;
    }
    AlignControls(client);
    aligning_ = false;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) {
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, delta, mouse, handled);
    return handled;
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

bool TWinControl::PopupContextMenu() {
    // The nearest control with a menu supplies it, but the position and PopupComponent are those
    // of the control that was asked, so the menu's handlers know what it was opened for.
    for (TControl* c = this; c; c = c->Parent())
        if (c->PopupMenu) {
            TPoint s = ClientToScreen(ContextMenuPoint());
            c->PopupMenu->PopupComponent = this;
            c->PopupMenu->Popup(s.x, s.y);
            return true;
        }
    return false;
}

bool IsPageKey(WORD key, TShiftState shift) {
    // Ctrl is required and Alt excluded. Shift is allowed with Tab only: Ctrl+Shift+Tab is a page
    // key, Ctrl+Shift+PgDn is not.
    if ((shift & (ssCtrl | ssAlt)) != ssCtrl)
        return false;
    return key == VK_TAB || ((key == VK_NEXT || key == VK_PRIOR) && !(shift & ssShift));
}

// Returns true when the key is used up. On false the caller goes on to DefaultKeyDown with key,
// which a handler may have replaced. FilterMessage calls this for queued keys and WndProc for keys
// sent straight to the window.
bool TWinControl::KeyDownMessage(WORD& key) {
    TShiftState shift = KeyboardShiftState();
    // The page keys turn the pages around the focus whatever the focused control does with Tab or PgDn:
    // the controls holding it, from the outermost in, are offered the key until one takes it, as the VCL
    // offers it to a page control wherever the focus is inside.
    if (IsPageKey(key, shift)) {
        std::vector<TWinControl*> chain;
        for (TWinControl* c = this; c; c = c->Parent())
            chain.push_back(c);
        for (auto c = chain.rbegin(); c != chain.rend(); ++c)
            if ((*c)->Perform(CM_DIALOGKEY, key, LPARAM(shift)) != 0)
                return true;
    }
    KeyDown(key, shift);
    // A handler swallows the key by setting it to 0, and then neither menus nor the form's dialog
    // keys see it.
    if (key == 0)
        return true;
    // The context menu key and Shift+F10 open the menu a right click opens.
    if ((key == VK_APPS && !(shift & (ssCtrl | ssAlt | ssShift))) ||
        (key == VK_F1 + 9 && (shift & (ssShift | ssCtrl | ssAlt)) == ssShift))
        return PopupContextMenu();
    bool dialogKey = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT ||
                     key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    if (!dialogKey)
        return false;
    // Each dialog key is claimed by its own flag: Tab by WANTTAB, arrows by WANTARROWS, Enter and Esc by
    // WANTALLKEYS.
    UINT mask = key == VK_TAB                          ? DLGC_WANTTAB
                : key == VK_RETURN || key == VK_ESCAPE ? DLGC_WANTALLKEYS
                                                       : DLGC_WANTARROWS;
    // A control that claims the key keeps it: an editor answering DLGC_WANTALLKEYS gets Enter
    // through default handling, while for other controls Enter goes to the form as CM_DIALOGKEY.
    if (UINT(Perform(WM_GETDLGCODE, key, 0)) & mask)
        return false;
    if (TCustomForm* form = ParentForm())
        return form->Perform(CM_DIALOGKEY, key, LPARAM(shift)) != 0;
    return false;
}

void TWinControl::EraseBackground(HDC dc) {
    RECT r{0, 0, Width(), Height()};
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(Color())));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void TWinControl::PaintHandler(HDC dc, bool erase) {
    if (erase)
        EraseBackground(dc);
    // The control paints first and its windowless children follow over it in list order, in the
    // same device context. Windowed children are left out, as they receive their own WM_PAINT.
    PaintControl(dc);
    for (TControl* c : controls_)
        if (!c->IsWindowed() && c->Visible())
            c->PaintTo(dc, c->Left(), c->Top());
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, Width(), Height());
    // The background is always erased, since the target may be any device context, such as the
    // bitmap of SaveToPng. Windowed children are painted afterwards because on screen their
    // windows lie over the windowless ones.
    PaintHandler(dc, true);
    for (TControl* c : controls_)
        if (c->IsWindowed() && c->Visible())
            c->PaintTo(dc, c->Left(), c->Top());
    RestoreDC(dc, saved);
}

void TWinControl::MouseMessage(TMessage& message) {
    TPoint p(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    TShiftState shift = mouseShift(message.WParam);
    UINT msg = message.Msg;
    // While a button is held the control that was pressed keeps getting the mouse, even outside
    // its bounds, provided it belongs to this window.
    TControl* target = captureControl && (captureControl == this || ContainsControl(captureControl))
                           ? captureControl
                           : nullptr;
    if (!target) {
        // Disabled children are passed over, so a press on one goes to an enabled control beneath
        // it or to this control.
        TControl* child = ControlAtPos(p, false);
        target = child ? child : this;
    }
    TPoint local(p.x, p.y);
    if (target != this) {
        // Converted by way of the screen because a captured target need not be a direct child.
        // With this control at (100, 100), the target at (130, 110) and the pointer at (35, 15),
        // the target sees (5, 5).
        TPoint origin = target->ClientToScreen(TPoint(0, 0));
        TPoint mine = ClientToScreen(TPoint(0, 0));
        local = TPoint(p.x - (origin.x - mine.x), p.y - (origin.y - mine.y));
    }
    TMouseButton button = mbLeft;
    if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK)
        button = mbRight;
    else if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP || msg == WM_MBUTTONDBLCLK)
        button = mbMiddle;
    switch (msg) {
    case WM_MOUSEMOVE:
        // The hover stands still during a capture, so a drag across other controls does not send
        // them enter and leave events.
        if (!captureControl)
            setHover(target);
        target->MouseMove(shift, local.x, local.y);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
        // As the VCL does, a press tells the form's focused control to end any mode of its own (an open
        // list) unless the press is on that control or a part of it.
        if (TCustomForm* form = ParentForm())
            if (TWinControl* active = form->ActiveControl();
                active && active != target && !active->ContainsControl(target))
                active->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(target));
        if (target == this && TabStop && CanFocus() && !Focused())
            SetFocus();
        // Moving the focus runs exit and enter handlers, which may have closed the window. Then no
        // capture is taken and no press is reported.
        if (!IsWindow(handle_))
            return;
        captureControl = target;
        SetCapture(handle_);
        // The release after a double click is no second click, as in the VCL.
        target->pressed_ = button == mbLeft && !dbl;
        if (dbl && button == mbLeft)
            target->DblClick();
        target->MouseDown(button, shift | (dbl ? ssDouble : 0), local.x, local.y);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // Read and cleared before any handler runs, so one press leads to one click at most.
        bool wasPressed = target->pressed_;
        target->pressed_ = false;
        // On a release the flags tell which buttons are still down, so the capture lasts until the
        // last is let go. It ends before MouseUp and Click, so a handler that opens a menu or a
        // dialog does not start with the mouse captured.
        if (!(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
            captureControl = nullptr;
            if (GetCapture() == handle_)
                ReleaseCapture();
        }
        target->MouseUp(button, shift, local.x, local.y);
        // The right and bottom edges are outside: on a control 75 wide, x = 74 counts and x = 75
        // does not. Dragging off a pressed control before letting go therefore cancels the click.
        bool inside = local.x >= 0 && local.y >= 0 && local.x < target->Width() && local.y < target->Height();
        if (button == mbLeft && wasPressed && inside && target->clickOnMouseUp_)
            target->Click();
        if (button == mbRight && inside) {
            for (TControl* c = target; c; c = c->Parent()) {
                if (c->PopupMenu) {
                    TPoint s = target->ClientToScreen(local);
                    c->PopupMenu->PopupComponent = target;
                    c->PopupMenu->Popup(s.x, s.y);
                    break;
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

// Cases that return have dealt with the message completely; those that break go on to
// DefaultHandler.
void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = WORD(message.WParam);
        if (!KeyDownMessage(key))
            DefaultKeyDown(key, KeyboardShiftState());
        return;
    }
    case WM_CHAR: {
        char16_t c = char16_t(message.WParam);
        KeyPress(c);
        // An OnKeyPress handler may replace the character, or set it to 0 to stop it.
        if (c)
            DefaultKeyPress(c);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = WORD(message.WParam);
        KeyUp(key, KeyboardShiftState());
        return;
    }
    case WM_GETDLGCODE:
        message.Result = DialogCode();
        return;
    case WM_GETOBJECT:
        // The control's own names and roles, over what the window system reads of any window.
        if (LONG(message.LParam) == OBJID_CLIENT) {
            if (IAccessible* object = vcl_accessible::create(*this)) {
                message.Result = LresultFromObject(IID_IAccessible, message.WParam, object);
                // Gives up the reference that create returned; LresultFromObject holds what it
                // needs for the client. When create returns null the message falls through to
                // default handling.
                object->Release();
                return;
            }
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        MouseMessage(message);
        return;
    case WM_MOUSELEAVE:
        // The pointer may already be over a control of another window that has set the hover, so
        // only a hover within this window is cleared.
        if (hoverControl && (hoverControl == this || ContainsControl(hoverControl)))
            setHover(nullptr);
        return;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press. If the message names this same
        // window as the new owner, the target is kept.
        if (captureControl && (captureControl == this || ContainsControl(captureControl)) &&
            reinterpret_cast<HWND>(message.LParam) != handle_)
            captureControl = nullptr;
        return;
    case WM_MOUSEWHEEL: {
        int delta = int(SHORT(HIWORD(message.WParam)));
        TPoint mouse(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        if (DoMouseWheel(KeyboardShiftState(), delta, mouse))
            return;
        // An unhandled wheel climbs the parents until one handles it. The message can be passed on
        // unchanged because its coordinates are screen coordinates.
        if (Parent())
            message.Result = Parent()->Perform(WM_MOUSEWHEEL, message.WParam, message.LParam);
        return;
    }
    default:
        break;
    }
    TControl::WndProc(message);
}

void TWinControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT: {
        if (!handle_)
            return;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        if (dc) {
            // WM_ERASEBKGND below answers 0, which makes BeginPaint report the background as still
            // to be erased. It is then filled here, directly before the painting.
            PaintHandler(dc, ps.fErase != 0);
            EndPaint(handle_, &ps);
        }
        return;
    }
    case WM_ERASEBKGND:
        // Erased in PaintHandler with the control's colour.
        message.Result = 0;
        return;
    case WM_SETFOCUS:
        // The form hears of the new focus before OnEnter runs. A form that is itself the top
        // control does not report to itself.
        if (TCustomForm* form = ParentForm(); form && form != this)
            form->FocusChanged(this);
        // Every control shows whether it has the focus.
        Invalidate();
        // Focus that returns during the control's own exit handler is no new entry, just as the
        // loss inside it is no second exit.
        if (!exiting_ && !Destroying())
            DoEnter();
        return;
    case WM_KILLFOCUS:
        Invalidate();
        // A control may keep the focus from inside its exit handler (even after a modal message, whose
        // window takes the focus for a while); the nested loss that causes is not a second exit. Nor does
        // a control of a window being destroyed tell its handlers, as the VCL's do not.
        if (!exiting_ && !Destroying()) {
            exiting_ = true;
            try {
                DoExit();
            } catch (...) {
                // Reset on an exception as well, or the control would never report an entry or
                // exit again.
                exiting_ = false;
                throw;
            }
            exiting_ = false;
        }
        return;
    case WM_SETTEXT:
        // Returns without the DefWindowProcW call at the end, because SetText has already dealt
        // with the window's copy.
        TControl::DefaultHandler(message);
        return;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (handle_)
            message.Result = DefWindowProcW(handle_, message.Msg, message.WParam, message.LParam);
        return;
    default:
        break;
    }
    TControl::DefaultHandler(message);
    // The CM_ messages belong to the control layer and mean nothing to the window system, so they
    // are not handed on.
    if (handle_ && message.Msg != CM_MOUSEENTER && message.Msg != CM_MOUSELEAVE && message.Msg < CM_BASE &&
        message.Msg != WM_SETTEXT)
        message.Result = DefWindowProcW(handle_, message.Msg, message.WParam, message.LParam);
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TCanvas>()) {}

void TCustomControl::PaintControl(HDC dc) {
    canvas_->SetHandle(dc);
    canvas_->Font()->Assign(Font());
    canvas_->Brush()->SetColor(Color());
    Paint();
    canvas_->SetHandle(nullptr);
}

// ---- THintWindow

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetColor(clInfoBk);
    InitVisible(false);
}

void THintWindow::ActivateHint(const TRect& rect, const UnicodeString& hint) {
    // Text and bounds are in place before the window is shown, so it does not appear with the last
    // hint's content.
    SetText(hint);
    SetBoundsRect(rect);
    active_ = true;
    SetVisible(true);
    // Needed because VisibleChanged does not show a window that has no parent.
    ShowWindow(Handle(), SW_SHOW);
}

void THintWindow::ReleaseHandle() {
    // The window is only hidden and serves again for the next hint. The check below keeps a hint
    // that was never shown from creating a window just to hide it.
    active_ = false;
    SetVisible(false);
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
}

void THintWindow::Paint() {
    TCanvas* c = Canvas();
    c->Font()->SetColor(clInfoText);
    c->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r);
    c->TextOut(3, 2, Text());
}

// ---- TApplication

TApplication::TApplication() {
    SetName(u"Application");
}

namespace {
struct ApplicationFilter {
    bool operator()(MSG& message) const;
};
struct ApplicationIdle {
    void operator()() const { Application->Idle(); }
};

// Takes the hook out of the window system when it is this library's: the window system outlives a
// plug-in unloaded and loaded again, and a hook left behind would run code that is gone.
template <typename Ours, typename Hook> void unhook(Hook (*set)(Hook)) {
    // Setting a hook returns the one it replaces, so an empty one goes in to find out what was
    // there, and a hook of another type is put back. The test works by type, which is why the
    // hooks are named structs.
    Hook installed = set(Hook{});
    if (!installed.template target<Ours>())
        set(std::move(installed));
}
} // namespace

TApplication::~TApplication() {
    unhook<ApplicationFilter>(&win::setMessageFilter);
    unhook<ApplicationIdle>(&win::setIdleHandler);
}

HWND TApplication::Handle() {
    // Also checks that the remembered window still exists, and makes a new one if it was
    // destroyed.
    if (!handle_ || !IsWindow(handle_)) {
        handle_ = CreateWindowExW(0, u"TApplication", Title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
        win::setWindowName(handle_, u"Application");
    }
    return handle_;
}

void TApplication::ProcessMessages() {
    HookMessages();
    win::processMessages();
}

void TApplication::HookMessages() {
    // Replaces whatever filter was installed and does not chain to it. It is called for each
    // window made and before messages are processed, and repeating it only installs the same hook
    // again.
    win::MessageFilter previous = win::setMessageFilter(ApplicationFilter{});
    (void)previous;
    win::setIdleHandler(ApplicationIdle{});
}

void TApplication::Idle() {
    if (OnIdle)
        OnIdle(this);
    // A copy: an update may open or free a form.
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->FormCount(); ++i)
        forms.push_back(Screen->Forms(i));
    // An update may free any form, so each copied pointer is only compared with the screen's
    // present list and used if it is still there. Forms opened meanwhile wait for the next idle.
    for (TCustomForm* form : forms)
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i) == form && form->Visible())
                form->UpdateActions();
}

bool ApplicationFilter::operator()(MSG& message) const {
    return Application->FilterMessage(message);
}

// Returns true when the message is finished and must not be dispatched. OnMessage sees every
// message that arrives here; the rest concerns key presses for controls, so other windows keep
// their normal handling.
bool TApplication::FilterMessage(MSG& message) {
    if (OnMessage) {
        bool handled = false;
        OnMessage(message, handled);
        if (handled)
            return true;
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    TWinControl* control = TWinControl::FindControl(message.hwnd);
    if (!control)
        return false;
    // A shortcut of the forms' actions comes first, from the innermost form (a frame placed on a form) out
    // to the top-level one, as the VCL hands a frame's action lists to its form; then the key goes through
    // the control's events and the form's dialog keys before it becomes a character, as the VCL's key
    // preview does.
    WORD key = WORD(message.wParam);
    for (TWinControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TCustomForm*>(c); form && form->IsShortCut(key, KeyboardShiftState()))
            return true;
    if (control->KeyDownMessage(key))
        return true;
    // A handler may have replaced the key, so it is written back before TranslateMessage makes a
    // character from it.
    message.wParam = key;
    TranslateMessage(&message);
    // The handlers may have destroyed the control, so its window is looked up again and the old
    // pointer only compared.
    if (TWinControl::FindControl(message.hwnd) == control)
        control->DefaultKeyDown(key, KeyboardShiftState());
    // The key has been handled in full here; dispatching it too would run the key events a second
    // time through WndProc.
    return true;
}

THintWindow* TApplication::HintWindow() {
    if (!hint_)
        hint_ = new THintWindow(this);
    return hint_;
}

void TApplication::ActivateHint(TControl* control) {
    // Just below the control's lower left corner: a control 22 high at screen (100, 50) gets its
    // hint at (100, 74).
    TPoint p = control->ClientToScreen(TPoint(0, control->Height()));
    THintWindow* w = HintWindow();
    w->Canvas(); // the canvas measures once the window exists
    UnicodeString text = control->HintText();
    // An estimate of 7 pixels a character plus 8 for the margins, not a measurement: the 13
    // characters of "Save (Ctrl+S)" give 99.
    int width = int(text.size()) * 7 + 8;
    w->ActivateHint(Bounds(p.x, p.y + 2, width, 19), text);
}

UnicodeString ShortCutToText(uint16_t shortCut) {
    // The low byte is the key and the high bits are the modifiers: 0x4053 gives "Ctrl+S" and
    // 0x2079 gives "Shift+F10". A key without a name gives an empty text, even when modifiers are
    // set.
    WORD key = shortCut & 0xFF;
    if (!key)
        return u"";
    std::u16string text;
    if (shortCut & 0x4000)
        text += u"Ctrl+";
    if (shortCut & 0x2000)
        text += u"Shift+";
    if (shortCut & 0x8000)
        text += u"Alt+";
    static const std::pair<WORD, const char16_t*> names[] = {
        {VK_BACK, u"Backspace"}, {VK_TAB, u"Tab"},    {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"},
        {VK_SPACE, u"Space"},    {VK_PRIOR, u"PgUp"}, {VK_NEXT, u"PgDn"},    {VK_END, u"End"},
        {VK_HOME, u"Home"},      {VK_LEFT, u"Left"},  {VK_UP, u"Up"},        {VK_RIGHT, u"Right"},
        {VK_DOWN, u"Down"},      {VK_INSERT, u"Ins"}, {VK_DELETE, u"Del"},   {VK_APPS, u"Apps"}};
    auto named = std::find_if(std::begin(names), std::end(names), [key](auto& n) { return n.first == key; });
    if (named != std::end(names))
        text += named->second;
    else if (key >= VK_F1 && key < VK_F1 + 24)
        text += u"F" + std::u16string(UnicodeString::fromUtf8(std::to_string(key - VK_F1 + 1)).c_str());
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        text += char16_t(key);
    else
        return u"";
    return UnicodeString(text);
}

UnicodeString TControl::HintText() const {
    UnicodeString key = ShortCutToText(HintShortCut);
    // A shortcut without text adds nothing, so no empty brackets appear; "Save" with Ctrl+S
    // becomes "Save (Ctrl+S)".
    return key.IsEmpty() ? Hint : Hint + u" (" + key + u")";
}

void TApplication::CancelHint() {
    if (hint_)
        hint_->ReleaseHandle();
}

// ---- TScreen

TWinControl* TScreen::ActiveControl() const {
    // Null when nothing has the focus or when it is in a window that is not a control, such as a
    // system dialog.
    return TWinControl::FindControl(GetFocus());
}

TCustomForm* TScreen::ActiveForm() const {
    TWinControl* c = ActiveControl();
    // A focused form is returned as it is, even when placed in another form; for any other control
    // the outermost form is returned.
    return c ? (dynamic_cast<TCustomForm*>(c) ? static_cast<TCustomForm*>(c) : c->ParentForm()) : nullptr;
}
