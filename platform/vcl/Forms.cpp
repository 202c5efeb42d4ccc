/*
 * Runs the life of forms: registration with the screen, placement, showing, modal loops, closing,
 * and the handling of dialog keys and shortcuts. SetVisible places a form, and VisibleChanged then
 * shows its window and gives out the focus. ShowModal runs a nested loop that ends through
 * modalResult_, which Close or SetModalResult sets meanwhile. Both ways of closing ask CloseQuery
 * before DoClose. Release posts a message to the form's own window, and WndProc frees the form
 * when it arrives.
 */
#include "platform/vcl/Forms.h"

#include <functional>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_dialogs.h"

#include <algorithm>

TCustomForm* GetParentForm(const TControl* control) {
    return control ? control->ParentForm() : nullptr;
}

TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner) {
    InitVisible(false);
    SetBounds(0, 0, 320, 240);
    Font()->SetName(u"Tahoma");
    TabStop = false;
}

TCustomForm::~TCustomForm() {
    // The screen and the application hold plain pointers to the form, so both are cleared before
    // it is gone.
    std::erase(Screen->forms_, this);
    if (Application->MainForm == this)
        Application->MainForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    TCustomControl::AfterConstruction();
    // The form is in the screen's list before OnCreate runs, so the handler can find it there.
    Screen->forms_.push_back(this);
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::BeforeDestruction() {
    // OnDestroy runs ahead of the inherited step, while the form is still whole.
    if (OnDestroy)
        OnDestroy(this);
    TCustomControl::BeforeDestruction();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    // The form itself and controls outside it are ignored; null is accepted and clears the active
    // control.
    if (control && (control == this || !ContainsControl(control)))
        return;
    // Stored before any focusing, so a hidden form keeps the control for VisibleChanged to focus.
    activeControl_ = control;
    if (control && Showing() && control->CanFocus() && !control->Focused())
        control->SetFocus();
}

void TCustomForm::FocusChanged(TWinControl* control) {
    activeControl_ = control;
}

void TCustomForm::PlaceForShow() {
    if (windowState_ == wsMaximized) {
        SetBounds(0, 0, Screen->Width(), Screen->Height());
        return;
    }
    TRect area(0, 0, Screen->Width(), Screen->Height());
    if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        TCustomForm* other = Position == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
        // An owner that is no form falls back to the main form. When there is none, or the form is
        // the main form itself, the area stays the whole screen.
        if (!other)
            other = Application->MainForm;
        if (other && other != this)
            area = other->BoundsRect();
    } else if (Position != poScreenCenter && Position != poDesktopCenter) {
        return;
    }
    // A form 320 wide over an area that starts at 100 and is 800 wide gets left = 100 + 240 = 340.
    SetBounds(area.left + (area.Width() - Width()) / 2, area.top + (area.Height() - Height()) / 2, Width(),
              Height());
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == windowState_)
        return;
    // The bounds are saved on leaving the normal state alone, so going from maximized to minimized
    // and back to normal returns to the original rectangle.
    if (windowState_ == wsNormal)
        restored_ = BoundsRect();
    windowState_ = state;
    if (state == wsMaximized)
        SetBounds(0, 0, Screen->Width(), Screen->Height());
    else if (state == wsNormal && !restored_.IsEmpty())
        SetBoundsRect(restored_);
}

void TCustomForm::SetVisible(bool visible) {
    if (visible == Visible())
        return;
    // Placed while still hidden, so the window first appears at its final position.
    if (visible)
        PlaceForShow();
    TCustomControl::SetVisible(visible);
}

void TCustomForm::VisibleChanged() {
    HWND h = Handle();
    if (Visible()) {
        // OnShow runs before the window appears and before the focus is given, so a handler can
        // still choose the active control.
        DoShow();
        ShowWindow(h, SW_SHOW);
        SetActiveWindow(h);
        TWinControl* target = activeControl_;
        // A remembered control that is missing or cannot take the focus is replaced by one found
        // from the start of the tab order; failing that, the window itself gets the focus.
        if (!target || !target->CanFocus())
            target = FindNextControl(nullptr, true, true, false);
        if (target && target->CanFocus())
            target->SetFocus();
        else
            ::SetFocus(h);
    } else {
        ShowWindow(h, SW_HIDE);
        DoHide();
    }
}

TModalResult TCustomForm::ShowModal() {
    // A form already shown modelessly is hidden first; otherwise SetVisible(true) would return
    // early and skip the placing and focusing.
    if (Visible() && !modal_)
        SetVisible(false);
    modalResult_ = mrNone;
    modal_ = true;
    // Read before the form is shown, because showing it moves the focus.
    HWND previousFocus = GetFocus();
    SetVisible(true);
    // The condition is checked by the nested loop. A result counts once CloseQuery agrees and
    // OnClose does not answer caNone; otherwise it is reset to mrNone and the form stays open.
    // Hiding the form ends the loop too.
    bool ended = win::runModalWindow(Handle(), [this] {
        if (modalResult_ != mrNone) {
            if (CloseQuery()) {
                TCloseAction action = caHide;
                DoClose(action);
                if (action != caNone)
                    return true;
            }
            modalResult_ = mrNone;
        }
        return !Visible();
    });
    // Hiding the form without a result, or the loop stopping early, counts as a cancel.
    if (!ended || modalResult_ == mrNone)
        modalResult_ = mrCancel;
    modal_ = false;
    SetVisible(false);
    // The window that had the focus may have been destroyed while the form was open.
    if (previousFocus && IsWindow(previousFocus))
        ::SetFocus(previousFocus);
    return modalResult_;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close() {
    // A modal form just records the result here; the loop in ShowModal then asks CloseQuery and
    // OnClose, so they are not asked twice.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caHide || action == caFree)
        SetVisible(false);
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    // Freeing is deferred, so code still running on behalf of this form can return into it.
    if (action == caFree)
        Release();
}

void TCustomForm::Release() {
    // Freed once the messages queued before it are delivered, as the VCL's CM_RELEASE does.
    PostMessageW(Handle(), WM_USER + 0x7F00, 0, 0);
}

void TCustomForm::DoShow() {
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide)
        OnHide(this);
}

void TCustomForm::Activate() {
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate)
        OnDeactivate(this);
}

TButton* TCustomForm::DefaultButton() const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    for (TWinControl* c : list)
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Default && b->CanFocus())
            return b;
    return nullptr;
}

bool TCustomForm::DialogKey(WORD key, TShiftState shift) {
    switch (key) {
    case VK_TAB:
        if (shift & (ssCtrl | ssAlt))
            return false;
        SelectNext(activeControl_, !(shift & ssShift), true);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN, false);
        return true;
    case VK_RETURN:
    case VK_ESCAPE: {
        // On Enter a focused button goes before the Default one; Esc takes no account of the
        // focus.
        if (key == VK_RETURN)
            if (auto* focused = dynamic_cast<TButton*>(activeControl_); focused && focused->Focused()) {
                focused->Click();
                return true;
            }
        std::vector<TWinControl*> list;
        GetTabOrderList(list);
        for (TWinControl* c : list) {
            auto* b = dynamic_cast<TButton*>(c);
            if (!b || !b->CanFocus())
                continue;
            if ((key == VK_RETURN && b->Default) || (key == VK_ESCAPE && b->Cancel)) {
                b->Click();
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {

// The forms placed inside a form (frames), depth first: their action lists count as the form's, as the
// VCL registers a frame's lists with the form it is placed on.
void forEachInnerForm(TWinControl* container, const std::function<bool(TCustomForm*)>& visit, bool& stop) {
    for (int i = 0; i < container->ControlCount() && !stop; ++i)
        if (auto* inner = dynamic_cast<TWinControl*>(container->Controls(i))) {
            // A form is visited before the forms inside it. Other containers are searched through
            // as well, so a form on a panel is found.
            if (auto* form = dynamic_cast<TCustomForm*>(inner))
                stop = visit(form);
            if (!stop)
                forEachInnerForm(inner, visit, stop);
        }
}

} // namespace

bool TCustomForm::IsShortCut(WORD key, TShiftState shift) {
    // A frame on a page that is not shown takes no keys: two pages may use one key for their own
    // commands.
    auto own = [&](TCustomForm* form) {
        if (form != this && !form->Showing())
            return false;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* list = dynamic_cast<TCustomActionList*>(form->Components(i));
                list && list->IsShortCut(key, shift))
                return true;
        return false;
    };
    // The form's own action lists are tried first, so its shortcut wins over the same key in an
    // inner form.
    if (own(this))
        return true;
    bool found = false;
    forEachInnerForm(this, own, found);
    return found;
}

void TCustomForm::UpdateActions() {
    auto own = [](TCustomForm* form) {
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* list = dynamic_cast<TCustomActionList*>(form->Components(i)))
                list->UpdateActions();
        // False keeps the walk going, so every inner form is updated, including those not showing.
        return false;
    };
    own(this);
    bool stop = false;
    forEachInnerForm(this, own, stop);
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_DIALOGKEY:
        message.Result = DialogKey(WORD(message.WParam), TShiftState(message.LParam)) ? 1 : 0;
        return;
    case WM_ACTIVATE:
        if (message.WParam)
            Activate();
        else
            Deactivate();
        return;
    case WM_CLOSE:
        Close();
        return;
    case WM_USER + 0x7F00:
        // The object is gone after this call, so nothing may touch a member and the inherited
        // handler must not run.
        Free();
        return;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

TFrame::TFrame(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 320, 240);
}
