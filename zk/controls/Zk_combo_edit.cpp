/*
 * Lets the user pick or complete a text from a list that hangs under a multi-line edit. The
 * constructor builds the pop-up window and then the list inside it, whose mouse, measuring and
 * drawing events lead back to the edit. setDroppedDown alone changes droppedDown_; on opening it
 * settles width, colour, position and selection before the window appears. Keys arrive at the
 * edit, which passes them to the list and takes over the item selected there. lastKey_ links
 * KeyDown to Change, where it tells typed text from text set by the code.
 */
#include "zk/controls/Zk_combo_edit.h"

#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_measure.h"
#include "zk/util/Zk_published.h"

// ---- ZK_drop_down_window

ZK_drop_down_window::ZK_drop_down_window(TComponent* owner, TWinControl* target)
    : THintWindow(owner), target_(target) {}

// The style needs the window handle, so it follows the inherited call; being set here, it is
// applied again whenever the handle is created anew.
void ZK_drop_down_window::CreateWnd() {
    THintWindow::CreateWnd();
    HWND h = Handle();
    SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | LONG_PTR(WS_EX_TOPMOST));
}

void ZK_drop_down_window::Show() {
    if (content_) {
        content_->SetParent(this);
        content_->SetAlign(alClient);
        content_->Show();
    }
    SetVisible(true);
    ShowWindow(Handle(), SW_SHOW);
    Realign();
}

// Without a handle there is nothing on the screen to hide, and asking for Handle() would create a
// window just for that.
void ZK_drop_down_window::Close() {
    SetVisible(false);
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
}

void ZK_drop_down_window::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ACTIVATE:
        // Never activated for itself: the combo edit takes the focus back.
        if (LOWORD(message.WParam) != 0 && target_ && target_->HandleAllocated())
            PostMessageW(target_->Handle(), ZK_MSG_DROP_DOWN_FOCUS, 0, 0);
        // Activation and deactivation both end here. The request is posted, not sent, so the edit
        // takes the focus after Windows has finished activating this window.
        return;
    case WM_NCCALCSIZE:
        // No frame: the client area is the window and one pixel more on each side.
        if (message.WParam == 0 && message.LParam)
            InflateRect(reinterpret_cast<RECT*>(message.LParam), 1, 1);
        message.Result = 0;
        return;
    default:
        break;
    }
    THintWindow::WndProc(message);
    if (message.Msg == CM_CANCELMODE && reinterpret_cast<TWinControl*>(message.LParam) != content_)
        Close();
}

// ---- ZK_combo_edit

ZK_combo_edit::ZK_combo_edit(TComponent* owner) : ZK_multi_edit(owner) {
    createDropDownWindow();
    createListBox();
    Button()->OnClick = [this](TObject* sender) {
        buttonOnClick(sender);
    };
    // A geometric pen takes its colour from a brush, which needs a real RGB value, so the system
    // colour is resolved here once.
    LOGBRUSH brush{BS_SOLID, COLORREF(ColorToRGB(clBtnFace)), 0};
    dottedPen_ = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &brush, 0, nullptr);
}

ZK_combo_edit::~ZK_combo_edit() {
    // The list lives in the window; both go before the edit's own parts.
    window_->SetContent(nullptr);
    List->Free();
    window_->Free();
    DeleteObject(dottedPen_);
}

void ZK_combo_edit::createDropDownWindow() {
    window_ = new ZK_drop_down_window(nullptr, this);
    window_->SetBounds(0, 0, MinDropWidth, 100);
}

void ZK_combo_edit::createListBox() {
    List = new ZK_list_box(nullptr);
    List->SetParent(window_);
    window_->SetContent(List);
    // The list never takes the focus: the edit keeps typing while the list follows.
    List->TabStop = false;
    // With this style the list asks for the height of its items, so long texts can wrap over
    // several lines.
    List->Style = lbOwnerDrawVariable;
    List->BorderSingle = true;
    List->Ctl3D = false;
    List->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        listBoxOnMouseDown(s, b, sh, x, y);
    };
    List->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        listBoxOnMouseUp(s, b, sh, x, y);
    };
    List->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        listBoxOnMouseMove(s, sh, x, y);
    };
    List->OnMeasureItem = [this](TWinControl* c, int i, int& h) {
        listBoxOnMeasureItem(c, i, h);
    };
    List->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
        listBoxOnDrawItem(c, i, r, st);
    };
}

void ZK_combo_edit::buttonOnClick(TObject*) {
    setDroppedDown(!droppedDown_);
}

void ZK_combo_edit::setDroppedDown(bool open) {
    if (!open) {
        window_->Close();
        droppedDown_ = false;
        if (OnDropUp)
            OnDropUp(this);
        return;
    }
    if (!get_show_button())
        return;
    // Must come before setDropDownPosition, which builds the bounds from this width. An edit 180
    // wide with MinDropWidth 250 gives 250.
    window_->SetWidth(std::max(MinDropWidth, Width()));
    List->SetColor(Color());
    setDropDownPosition();
    // An empty text selects the first item, since every item begins with it; a text that matches
    // none gives -1 and clears the selection.
    List->SetItemIndex(findItem(getText()));
    Screen->Cursor = crArrow;
    droppedDown_ = true;
    if (OnDropDown)
        OnDropDown(this);
    window_->Show();
}

// The height is 3 plus the heights of the first DropDownCount items, or of all if there are fewer.
// Three items of 19 give 60: with p.y at 1060 on a screen 1080 high the list would end at 1120, so
// for an edit 22 high the top becomes 1060 - 22 - 60 = 978.
void ZK_combo_edit::setDropDownPosition() {
    TPoint p = ClientToScreen(TPoint(-1, Height() - 1));
    int shown = std::min(DropDownCount, List->get_count());
    int height = 3;
    for (int i = 0; i < shown; ++i) {
        int h = List->ItemHeight;
        listBoxOnMeasureItem(List, i, h);
        height += h;
    }
    int top = p.y;
    if (top + height > GetSystemMetrics(SM_CYSCREEN))
        top = p.y - Height() - height;
    window_->SetBounds(p.x, top, window_->Width() + 1, height);
}

// Compares only the start of each item, so with Abel listed before Abc the text Ab finds Abel. A
// text longer than an item cannot match it.
int ZK_combo_edit::findItem(const UnicodeString& text) {
    for (int i = 0; i < List->get_count(); ++i) {
        UnicodeString item = UnicodeString::fromUtf8(List->GetString(i, 0, nullptr));
        if (item.size() >= text.size() && item.compare(0, text.size(), text) == 0)
            return i;
    }
    return -1;
}

bool ZK_combo_edit::SelectItem(const UnicodeString& text) {
    int i = findItem(text);
    if (i >= 0)
        List->SetItemIndex(i);
    return i >= 0;
}

// The result is the text height plus 6, which listBoxOnDrawItem uses as 3 pixels above and 3 below
// the text.
void ZK_combo_edit::listBoxOnMeasureItem(TWinControl*, int index, int& height) {
    int width = Width() - 6;
    // All rows of a virtual list get one height, measured from a sample, so no row has to be
    // fetched for it.
    if (List->Virtual()) {
        height = zk_text_extent(List->Font(), u"My", DT_WORDBREAK, width).cy + 6;
        return;
    }
    // The first column wraps in what the others leave: an edit 200 wide with a second column of 50
    // measures at 200 - 6 - 50 = 144.
    for (int c = 1; c < List->ColCount(); ++c)
        width -= List->get_col_widths(c);
    // An empty text is measured as a space, so that its row is still one line high.
    UnicodeString text = UnicodeString::fromUtf8(List->GetString(index, 0, nullptr));
    height = zk_text_extent(List->Font(), text.empty() ? UnicodeString(u" ") : text, DT_WORDBREAK,
                            std::max(width, 1))
                 .cy +
             6;
}

void ZK_combo_edit::listBoxOnDrawItem(TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
    TCanvas* c = List->Canvas();
    HDC dc = c->Handle();
    TColor color = Color();
    // Read before the background is painted, because the call gets the address of the colour and
    // can change it for this row.
    std::string first = List->GetString(index, 0, &color);
    bool selected = state & odSelected;
    TColor base = selected ? clHighlight : color;
    fill_gradient_v(dc, rect, lighten_color(base, -20), lighten_color(base, 20));
    HGDIOBJ oldPen = SelectObject(dc, dottedPen_);
    if (!selected) {
        MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
        LineTo(dc, rect.right, rect.bottom - 1);
    }
    TRect text(rect.left + 3, rect.top + 3, rect.right, rect.bottom - 3);
    // Follows the measured heights: virtual rows are one line high and end in an ellipsis, others
    // wrap.
    UINT format = DT_NOPREFIX | (List->Virtual() ? DT_END_ELLIPSIS | DT_SINGLELINE : DT_WORDBREAK);
    TColor ink = selected ? clHighlightText : Font()->Color();
    // Each column takes its width off the right end of text. With text from 3 to 250 and widths of
    // 60 and 40 for columns 1 and 2, column 2 starts at 210, column 1 at 150, and 3 to 150 is left
    // for column 0.
    for (int col = List->ColCount() - 1; col >= 1; --col) {
        int left = text.right - List->get_col_widths(col);
        MoveToEx(dc, left, text.top - 2, nullptr);
        LineTo(dc, left, text.bottom + 2);
        UnicodeString cell = UnicodeString::fromUtf8(List->GetString(index, col, nullptr));
        DrawControlText(dc, *List, cell, TRect(left + 3, text.top, text.right, text.bottom), format, ink);
        text.right = left;
    }
    SelectObject(dc, oldPen);
    DrawControlText(dc, *List, UnicodeString::fromUtf8(first), text, format, ink);
}

void ZK_combo_edit::takeSelectedItem() {
    int i = List->ItemIndex();
    if (i < 0)
        return;
    setText(UnicodeString::fromUtf8(List->GetString(i, 0, nullptr)));
    SelectAll();
}

void ZK_combo_edit::focusAfterChoice() {
    if (grid_capability().bound() && ExitAfterCloseUp) {
        if (TWinControl* grid = grid_capability().grid()->grid_control())
            grid->SetFocus();
    } else if (CanFocus()) {
        SetFocus();
    }
}

// Windows also sends mouse moves while the pointer stands still. Skipping a repeated position
// keeps a selection made by the keys from jumping back to the item under the pointer.
void ZK_combo_edit::listBoxOnMouseMove(TObject*, TShiftState, int x, int y) {
    if (x == lastMouseX_ && y == lastMouseY_)
        return;
    lastMouseX_ = x;
    lastMouseY_ = y;
    int i = List->ItemAtPos(TPoint(x, y));
    if (i >= 0 && i != List->ItemIndex())
        List->SetItemIndex(i);
}

void ZK_combo_edit::listBoxOnMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
    int i = List->ItemAtPos(TPoint(x, y));
    if (button != mbLeft || i < 0)
        return; // the scroll bar scrolls; the list stays open
    List->SetItemIndex(i);
    // Otherwise Change would take the chosen text for typed text and try to complete it.
    lastKey_ = 0;
    takeSelectedItem();
    focusAfterChoice();
    setDroppedDown(false);
}

void ZK_combo_edit::listBoxOnMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if (Visible() && CanFocus() && !Focused())
        SetFocus();
}

void ZK_combo_edit::KeyDown(WORD& key, TShiftState shift) {
    lastKey_ = key;
    // The list moves its selection first, so that takeSelectedItem below copies the new item. A
    // closed list gets the key too, but its item is not taken.
    List->Perform(WM_KEYDOWN, key, 0);
    bool navigation = false;
    if (droppedDown_ && List->get_count() > 0) {
        if (key == VK_RETURN) {
            // The same Enter still arrives as a character in KeyPress, where this flag has it
            // dropped.
            enterTaken_ = true;
            setDroppedDown(false);
            if (grid_capability().bound() && ExitAfterCloseUp) {
                grid_capability().key_down(key, shift);
                grid_capability().do_exit();
                if (TWinControl* grid =
                        grid_capability().grid() ? grid_capability().grid()->grid_control() : nullptr)
                    grid->SetFocus();
            }
            key = 0;
            return;
        }
        navigation = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP ||
                     key == VK_DOWN;
        if (navigation)
            takeSelectedItem();
    }
    ZK_multi_edit::KeyDown(key, shift);
    if (navigation)
        key = 0; // the caret stays: the chosen text remains selected
}

void ZK_combo_edit::KeyPress(char16_t& key) {
    if (key == 13 && enterTaken_)
        key = 0;
    enterTaken_ = false;
    ZK_multi_edit::KeyPress(key);
}

// Completes typed text from the list. With an item Berlin, typing Be sets Berlin with SelStart 2
// and SelLength 4, so the next letter replaces the proposed rest.
void ZK_combo_edit::Change() {
    // After Delete or Backspace a completion would put the removed characters straight back.
    bool typed = lastKey_ != 0 && lastKey_ != VK_DELETE && lastKey_ != VK_BACK && lastKey_ != VK_RETURN;
    if (AutoComplete && !completing_ && typed && !Text().empty()) {
        completing_ = true;
        UnicodeString text = Text();
        int i = findItem(text);
        if (i >= 0) {
            lastKey_ = 0;
            UnicodeString item = UnicodeString::fromUtf8(List->GetString(i, 0, nullptr));
            setText(item);
            SetSelStart(text.Length());
            SetSelLength(item.Length() - text.Length());
            completing_ = false;
            if (grid_capability().bound() && Visible())
                grid_capability().grid()->update_current_row_height();
            // The inherited Change has already run, in the nested call that setText caused.
            return;
        }
        completing_ = false;
    }
    ZK_multi_edit::Change();
}

void ZK_combo_edit::DoEnter() {
    lastKey_ = 0; // entering is no typing: the text on entry is not completed
    if (AutoDropDown)
        setDroppedDown(true);
    ZK_multi_edit::DoEnter();
}

void ZK_combo_edit::DoExit() {
    setDroppedDown(false);
    ZK_multi_edit::DoExit();
}

void ZK_combo_edit::WndProc(TMessage& message) {
    if (message.Msg == WM_MOUSEWHEEL) {
        // The high word is signed: 0xFF88 is -120 and scrolls down. Each message moves the list by
        // one line, however large the delta, and does not reach the edit.
        int delta = int(SHORT(HIWORD(message.WParam)));
        List->Perform(WM_VSCROLL, delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        return;
    }
    ZK_multi_edit::WndProc(message);
    switch (message.Msg) {
    case WM_SIZE:
        if (droppedDown_)
            setDropDownPosition();
        break;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
        if (droppedDown_)
            setDroppedDown(false);
        break;
    case ZK_MSG_DROP_DOWN_FOCUS:
        if (Visible() && CanFocus())
            SetFocus();
        break;
    case CM_CANCELMODE:
        // A click in the list belongs to the choice and must not close it here; listBoxOnMouseDown
        // closes it once an item is hit.
        if (reinterpret_cast<TControl*>(message.LParam) != List) {
            setDroppedDown(false);
            if (CanFocus())
                SetFocus();
        }
        break;
    default:
        break;
    }
}

const TClassInfo& ZK_combo_edit::StaticClassInfo() {
    using C = ZK_combo_edit;
    // The defaults given here must agree with the member initialisers in the class.
    static const TClassInfo info(
        "ZK_combo_edit", &ZK_multi_edit::StaticClassInfo(),
        {Published<C>::Integer("DropDownCount", &C::DropDownCount, DefaultDropDownCount),
         Published<C>::Integer("MinDropWidth", &C::MinDropWidth, DefaultMinDropWidth),
         Published<C>::Boolean("AutoDropDown", &C::AutoDropDown, false),
         Published<C>::Boolean("AutoComplete", &C::AutoComplete, true),
         Published<C>::Boolean("ExitAfterCloseUp", &C::ExitAfterCloseUp, false)});
    return info;
}
