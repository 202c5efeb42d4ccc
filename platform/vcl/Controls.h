// The VCL's controls: TControl (geometry, alignment, visibility, texts, font and colour, mouse), TWinControl
// (a control with a window of the window system: children, focus, tab order, keyboard, painting),
// TCustomControl and TGraphicControl with their canvas, the application object with its dialog-key filter,
// the screen, and the hint window.
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/win/Gdi.h"
#include "platform/win/Win_input.h"

#include <functional>
#include <vector>

// The VCL's own messages (CM_*) and the Windows messages of the move and size loop.
#define CM_BASE 0xB000
#define CM_ACTIVATE (CM_BASE + 0)
#define CM_DEACTIVATE (CM_BASE + 1)
#define CM_CANCELMODE (CM_BASE + 4)
#define CM_DIALOGKEY (CM_BASE + 5)
#define CM_ENTER (CM_BASE + 11)
#define CM_EXIT (CM_BASE + 12)
#define CM_MOUSEENTER (CM_BASE + 19)
#define CM_MOUSELEAVE (CM_BASE + 20)
#define CM_TEXTCHANGED (CM_BASE + 18)
#define CM_ENABLEDCHANGED (CM_BASE + 3)
#define CM_FONTCHANGED (CM_BASE + 14)
#define CM_VISIBLECHANGED (CM_BASE + 9)
#define WM_SIZING 0x0214
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

class TWinControl;
class TCustomForm;

// A shortcut (modifiers in the high bits, the virtual key in the low byte) as menus and hints show it:
// "Ctrl+Shift+U", "Del", "Alt+1".
UnicodeString ShortCutToText(uint16_t shortCut);
// A caption without its accelerator mark ("&Save" reads "Save"; "&&" stays one "&").
UnicodeString StripHotkey(const UnicodeString& caption);
class TPopupMenu;

// An operation the control cannot do in its state (focusing a hidden control).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = uint32_t; // bits by TAnchorKind
inline constexpr TAnchors AnchorsOf(std::initializer_list<TAnchorKind> kinds) {
    TAnchors a = 0;
    for (TAnchorKind k : kinds)
        a |= 1u << k;
    return a;
}
inline constexpr TAnchors DefaultAnchors = (1u << akLeft) | (1u << akTop);

// Shift state bits as the VCL's set orders them: shift, alt, ctrl, the three mouse buttons, double click.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10,
                             ssMiddle = 0x20, ssDouble = 0x40;
// The shift state of the keyboard now.
TShiftState KeyboardShiftState();
// Ctrl+Tab and Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp: the keys that turn a page control's pages. They
// are offered (CM_DIALOGKEY) to the controls around the focus, the outermost first, before the focused
// control sees them.
bool IsPageKey(WORD key, TShiftState shift);

// Registers a window class of the VCL's own. Classes outlive the library that registered them: one left by
// an earlier load of the library names a procedure that is gone, so it is registered again, as the VCL's
// CreateWnd does when the class's procedure is not its own.
void RegisterVclClass(const WNDCLASSW& windowClass);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TCursor = int;
inline constexpr TCursor crDefault = 0, crArrow = -2, crIBeam = -4, crSizeWE = -9, crHSplit = -14,
                         crHandPoint = -21;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                              mrYes = 6, mrNo = 7;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int delta, TPoint mouse, bool& handled)>;
using TMessageEvent = std::function<void(MSG& message, bool& handled)>;

class TSizeConstraints : public TPersistent {
public:
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0; // 0: no limit
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Declares the class information of a VCL class without published properties of its own.
#define VCL_CLASS_INFO(Name, Base)                                                                           \
    static const TClassInfo& StaticClassInfo() {                                                             \
        static const TClassInfo info(#Name, &Base::StaticClassInfo());                                       \
        return info;                                                                                         \
    }                                                                                                        \
    const TClassInfo& ClassInfo() const override {                                                           \
        return StaticClassInfo();                                                                            \
    }

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    // Applies the constraints, moves the control, realigns its parent and children, and fires OnResize.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const { return TRect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
    void SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);
    TSizeConstraints* Constraints() const { return constraints_.get(); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible together with all its parents.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    // Caption and Text are one text, as in the VCL.
    const UnicodeString& Caption() const { return text_; }
    void SetCaption(const UnicodeString& text) { SetText(text); }
    virtual const UnicodeString& Text() const { return text_; }
    virtual void SetText(const UnicodeString& text);

    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* font) { font_->Assign(font); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    UnicodeString Hint;
    bool ShowHint = false;
    // The key of the control's command (a TShortCut): the hint shows it after the text, as the VCL
    // shows the shortcut of a control's action.
    uint16_t HintShortCut = 0;
    // The hint as shown: the text, then the key in brackets when there is one.
    virtual UnicodeString HintText() const;
    TPopupMenu* PopupMenu = nullptr;
    TCursor Cursor = crDefault;

    virtual void Invalidate();
    void Repaint();
    void Update();
    // Sends the message to the control's window procedure and answers its result.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual void WndProc(TMessage& message);
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    TPoint ClientOrigin() const;
    void BringToFront();
    void SendToBack();

    // Draws the control and what it holds with its top-left corner at (x, y) of the context.
    virtual void PaintTo(HDC dc, int x, int y);
    // Paints the control into a PNG file (through a temporary file); false when it cannot be written.
    [[nodiscard]] bool SaveToPng(const UnicodeString& fileName, std::string* error = nullptr);

    // Simulated clicks as the VCL's Click is called by the control itself.
    virtual void Click();

    TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // The mouse as the parent's window procedure delivers it (coordinates in the control's client area).
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void DblClick();
    bool MouseInClient = false;

    // The form that holds the control (through its parents); null when there is none.
    TCustomForm* ParentForm() const;

    // What a screen reader reads of the control: its window's accessible object answers with these, and
    // so does its parent's for a control without a window that is one of its elements (a speed button).
    // The name: the caption without its accelerator mark.
    virtual UnicodeString AccessibleName() const;
    // The role (ROLE_SYSTEM_*); 0: the one the window system gives the window.
    virtual int32_t AccessibleRole() const { return 0; }
    // State bits (STATE_SYSTEM_*) beyond those the window system reads of the window.
    virtual int32_t AccessibleState() const { return 0; }
    // The value, for a control that holds one (an edit's text, a combo box's item); false when none.
    virtual bool AccessibleValue(UnicodeString& value) const { return false; }
    // Whether a control without a window is read as an element of its parent's object.
    virtual bool AccessibleElement() const { return false; }
    virtual bool IsWindowed() const { return false; }

    VCL_CLASS_INFO(TControl, TComponent)

protected:
    friend class TWinControl;
    virtual void Resize();
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void TextChanged();
    virtual void FontChanged();
    virtual void ColorChanged();
    // The size AutoSize asks for; false when the control has no preferred size.
    virtual bool CanAutoSize(int& width, int& height) { return false; }
    void AdjustSize();
    // Default handling of the messages a control understands.
    virtual void DefaultHandler(TMessage& message);
    // Painting with the canvas; graphic controls and custom controls override it.
    virtual void PaintControl(HDC dc) {}
    // Sets the visibility in a constructor, where no virtual reaction may run yet.
    void InitVisible(bool visible) { visible_ = visible; }
    bool clickOnMouseUp_ = true;
    bool pressed_ = false;

private:
    void ParentFontChanged();
    void ParentColorChanged();
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_ = DefaultAnchors;
    std::unique_ptr<TSizeConstraints> constraints_;
    bool autoSize_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    UnicodeString text_;
    std::unique_ptr<TFont> font_;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    bool parentFont_ = true;
    bool settingFont_ = false;
    // Anchoring keeps the distances to the parent's right and bottom edges.
    int anchorRight_ = 0, anchorBottom_ = 0;
    bool anchorsKnown_ = false;
    friend class TCustomForm;
};

// A control that draws itself on its parent's window (TLabel, TSpeedButton, TImage).
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner = nullptr);
    TCanvas* Canvas() const { return canvas_.get(); }
    void PaintTo(HDC dc, int x, int y) override;
    VCL_CLASS_INFO(TGraphicControl, TControl)

protected:
    virtual void Paint() {}
    void PaintControl(HDC dc) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner = nullptr);
    ~TWinControl() override;

    // The window, created on first use (with the parent's window, or ParentWindow, as its parent).
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    // The window into which a parentless control is placed (the host's area for a tab sheet).
    HWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(HWND window);
    // The control whose window this is; null for windows of others.
    static TWinControl* FindControl(HWND window);

    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int index) const { return controls_[size_t(index)]; }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The topmost visible (and, when asked, enabled) child control at a client point; null when none.
    TControl* ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls = false) const;

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop = false;
    // Whether Tab from the current control stops here: a group of choices is one stop.
    virtual bool TabStopFrom(const TWinControl* current) const { return TabStop; }
    // Visible and enabled, as all its parents.
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // Every windowed control inside, depth first, each level in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The next (or previous) tab stop after the control, wrapping; null when none.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetText(const UnicodeString& text) override;
    // The window keeps the name too, so that automation finds it.
    void SetName(const UnicodeString& name) override;
    void Invalidate() override;
    void WndProc(TMessage& message) override;
    void PaintTo(HDC dc, int x, int y) override;
    bool IsWindowed() const override { return true; }
    // Places the aligned children (top, bottom, left, right, client) and the anchored ones.
    void Realign();

    TNotifyEvent OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseWheelEvent OnMouseWheel;

    // The key pipeline's steps; KeyDown and KeyPress may clear the key so that it goes no further.
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    // What the control does with a key or a character that survived its events.
    virtual void DefaultKeyDown(WORD key, TShiftState shift) {}
    virtual void DefaultKeyPress(char16_t key) {}
    // The keys the control wants for itself (WM_GETDLGCODE).
    virtual UINT DialogCode() const { return 0; }
    // Where the popup menu opens from the keyboard (Apps, Shift+F10), in client coordinates: at the
    // control's top left by default, at the current item in a list or grid.
    virtual TPoint ContextMenuPoint() { return TPoint(4, 4); }
    // Opens the popup menu that a right click on the control opens (its own or its nearest parent's), at
    // ContextMenuPoint; false when there is none.
    virtual bool PopupContextMenu();
    virtual bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse);

    VCL_CLASS_INFO(TWinControl, TControl)

protected:
    virtual void CreateWnd();
    virtual DWORD WindowStyle() const;
    virtual void DoEnter();
    virtual void DoExit();
    // Paints the window's own content (the background, then PaintControl) and its graphic children.
    void PaintHandler(HDC dc, bool erase);
    virtual void EraseBackground(HDC dc);
    void DefaultHandler(TMessage& message) override;
    void VisibleChanged() override;
    virtual void AlignControls(TRect& rect);
    // The key-down message through its events and the dialog keys; true when it is used up.
    bool KeyDownMessage(WORD& key);
    friend class TApplication;

private:
    friend class TControl;
    void DestroyHandle();
    // Whether this control or a parent is being destroyed.
    bool Destroying() const;
    void MouseMessage(TMessage& message);
    static LRESULT StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;
    HWND parentWindow_ = nullptr;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool aligning_ = false;
    bool exiting_ = false;
    bool destroying_ = false;
};

// A windowed control that paints itself with its canvas (grids, panels, the in-house controls).
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner = nullptr);
    TCanvas* Canvas() const { return canvas_.get(); }
    VCL_CLASS_INFO(TCustomControl, TWinControl)

protected:
    virtual void Paint() {}
    void PaintControl(HDC dc) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// The hint that would be shown: its text and where, observable by tests.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner = nullptr);
    void ActivateHint(const TRect& rect, const UnicodeString& hint);
    void ReleaseHandle();
    bool Active() const { return active_; }
    VCL_CLASS_INFO(THintWindow, TCustomControl)

protected:
    void Paint() override;

private:
    bool active_ = false;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    // A hidden window that stands for the application.
    HWND Handle();
    // Delivers the queued messages and the pending paints.
    void ProcessMessages();
    // Sees every message taken from the queue before it is dispatched; handled stops it there.
    TMessageEvent OnMessage;
    UnicodeString Title = u"Metrolis";
    TCustomForm* MainForm = nullptr;
    // Puts the filter (OnMessage, the key pipeline, dialog keys) in front of the window system's pump.
    void HookMessages();
    // Shows the control's hint in the hint window.
    void ActivateHint(TControl* control);
    void CancelHint();
    THintWindow* HintWindow();
    // The filter itself: true when the message was used up before dispatch.
    bool FilterMessage(MSG& message);
    // What the application does when its queue runs empty: OnIdle, then the actions of the visible forms
    // are updated.
    void Idle();
    TNotifyEvent OnIdle;
    VCL_CLASS_INFO(TApplication, TComponent)

private:
    HWND handle_ = nullptr;
    THintWindow* hint_ = nullptr;
};

class TScreen : public TComponent {
public:
    int Width() const { return 1920; }
    int Height() const { return 1080; }
    int PixelsPerInch() const { return 96; }
    // The focused control and its form.
    TWinControl* ActiveControl() const;
    TCustomForm* ActiveForm() const;
    int FormCount() const { return int(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_[size_t(index)]; }
    TCursor Cursor = crDefault;
    VCL_CLASS_INFO(TScreen, TComponent)

private:
    friend class TCustomForm;
    std::vector<TCustomForm*> forms_;
};

extern TApplication* const Application;
extern TScreen* const Screen;
