// The VCL's forms and frames: a form is a top-level window (or one placed into a host window) with its
// active control, dialog keys, modal showing through the window system's nested loop, and close handling.
#pragma once

#include "platform/vcl/Controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TButton;

class TCustomForm : public TCustomControl {
public:
    explicit TCustomForm(TComponent* owner = nullptr);
    ~TCustomForm() override;

    TWinControl* ActiveControl() const { return activeControl_; }
    // Focuses the control when the form is showing, else remembers it for the show.
    void SetActiveControl(TWinControl* control);
    // Called when a control of the form gets the focus.
    void FocusChanged(TWinControl* control);

    // Shows the form and runs a nested message loop until ModalResult is set (or the form is hidden);
    // when the input runs out first, the form answers mrCancel.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool Modal() const { return modal_; }
    // Asks OnCloseQuery, then OnClose decides what becomes of the form (hidden by default).
    void Close();
    bool CloseQuery();
    void Release();

    TPosition Position = poDesigned;
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    // The rectangle of the normal state (the current bounds while the form shows normally).
    TRect RestoredBounds() const {
        return windowState_ == wsNormal || restored_.IsEmpty() ? BoundsRect() : restored_;
    }
    TFormBorderStyle BorderStyle = bsSizeable;
    bool KeyPreview = false;

    TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnCreate, OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void SetVisible(bool visible) override;
    void WndProc(TMessage& message) override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // The enabled, visible Default button that Enter presses, or none.
    TButton* DefaultButton() const;
    // Tab, Enter (the focused or the Default button), Esc (the Cancel button), arrows; true when used.
    virtual bool DialogKey(WORD key, TShiftState shift);
    // Executes the action of the form's action lists that has the key as its shortcut; true when one ran.
    virtual bool IsShortCut(WORD key, TShiftState shift);
    // Updates the actions of the form's action lists (the application does it when idle).
    virtual void UpdateActions();

    VCL_CLASS_INFO(TCustomForm, TCustomControl)

protected:
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    void VisibleChanged() override;

private:
    void PlaceForShow();
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    TWindowState windowState_ = wsNormal;
    TRect restored_;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    VCL_CLASS_INFO(TForm, TCustomForm)
};

// A reusable group of controls placed on a form or a panel.
class TFrame : public TCustomControl {
public:
    explicit TFrame(TComponent* owner = nullptr);
    VCL_CLASS_INFO(TFrame, TCustomControl)
};

// The form that holds the control; null when none.
TCustomForm* GetParentForm(const TControl* control);
