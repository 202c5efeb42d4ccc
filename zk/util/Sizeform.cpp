/*
 * A base form that takes its settings from defaults shared by the whole process and passes them to
 * an optional hook each time it is shown. Its window procedure enforces a minimum client size
 * while the user drags the frame, suppresses background erasing and records in one flag, shared by
 * all such forms, whether a move or resize is under way. Other messages go on to the base class.
 */
#include "zk/util/Sizeform.h"

#include "zk/util/Winlibzk.h"

namespace {
bool moving_or_sizing = false;
}

ZK_form_defaults& zk_form_defaults() {
    static ZK_form_defaults defaults;
    return defaults;
}

bool zk_moving_or_sizing() {
    return moving_or_sizing;
}

TSizeForm::TSizeForm() : TZKForm(nullptr) {
    initDefaults();
}

TSizeForm::~TSizeForm() {
    delete name_panel;
    name_panel = nullptr;
}

void TSizeForm::initDefaults() {
    // These values are copied, so later changes to them do not reach this form; the hook itself is
    // looked up at each showing.
    const ZK_form_defaults& d = zk_form_defaults();
    show_parameter1 = d.show_parameter1;
    show_parameter2 = d.show_parameter2;
    font_table = d.font_table;
    font_selector = d.font_selector;
    flag = 0;
    // The test of name_panel keeps a repeated call from adding a second panel.
    if (d.debug && !name_panel) {
        name_panel = new TPanel(this);
        name_panel->SetParent(this);
        UnicodeString caption = u"T" + Name();
        name_panel->SetCaption(caption);
        name_panel->SetBounds(0, ClientHeight() - 20, 8 * caption.Length(), 20);
        name_panel->SetAnchors(AnchorsOf({akLeft, akBottom}));
        name_panel->BringToFront();
        name_panel->Show();
    }
}

void TSizeForm::AfterConstruction() {
    // The handler is called directly, not through the queue. lParam starts at 1, so insert mode is
    // switched on unless the handler sets it to 0.
    MSG message{Application->Handle(), ZK_MSG_INSERT_MODE, 0, 1};
    if (Application->OnMessage) {
        bool handled = false;
        Application->OnMessage(message, handled);
    }
    if (message.lParam != 0)
        setInsertMode(true);
    TZKForm::AfterConstruction();
}

void TSizeForm::showHook() {
    showCallback();
}

void TSizeForm::showCallback() {
    if (ZK_show_hook hook = zk_form_defaults().show_hook)
        hook(this, true, font_table, font_selector, show_parameter1, show_parameter2);
}

void TSizeForm::setInsertMode(bool insertMode) {
    set_insert_mode_all(this, insertMode);
}

void TSizeForm::DoShow() {
    showHook();
    TZKForm::DoShow();
}

void TSizeForm::applyMinimumSize(int edge, RECT& r) {
    // The minimum client size as a window size: the frame is what the window has beyond its client area.
    RECT window{0, 0, 0, 0}, client{0, 0, 0, 0};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    // A minimum of 300 in a window 416 wide with a client area of 400 gives 316.
    int minWidth = min_client_width + (window.right - window.left) - (client.right - client.left);
    int minHeight = min_client_height + (window.bottom - window.top) - (client.bottom - client.top);
    if (r.right - r.left < minWidth) {
        // The dragged edge gives way and the opposite one stays: with right at 500 and a minimum
        // of 316, left becomes 184.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
            r.left = r.right - minWidth;
        else
            r.right = r.left + minWidth;
    }
    if (r.bottom - r.top < minHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
            r.top = r.bottom - minHeight;
        else
            r.bottom = r.top + minHeight;
    }
}

void TSizeForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ENTERSIZEMOVE:
        moving_or_sizing = true;
        break;
    case WM_EXITSIZEMOVE:
        moving_or_sizing = false;
        break;
    case WM_ERASEBKGND:
        message.Result = 1; // the controls paint the whole client area
        return;
    case WM_SIZING:
        // The rectangle is corrected in place, which is how the system learns the allowed size.
        if (message.LParam)
            applyMinimumSize(int(message.WParam), *reinterpret_cast<RECT*>(message.LParam));
        message.Result = TRUE;
        return;
    default:
        break;
    }
    TZKForm::WndProc(message);
}

void TSizeForm::focusControlOf(TCustomForm* form, TWinControl* control) {
    if (!form || !control)
        return;
    // A hidden or disabled parent also rules the focus out. The walk stops before the form, which
    // may itself not be visible yet while it is being shown.
    for (TControl* c = control; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return;
    try {
        form->SetActiveControl(control);
    } catch (const EInvalidOperation&) {
        // A control that cannot take the focus now stays where it is.
    }
}
