/*
 * Runs a Windows list box in one of two modes: a list of texts held as items, or a virtual list
 * for which only a count is kept. In virtual mode, drawing and the window's text requests first
 * compare the top index with the last one seen and report a scroll; text requests are then
 * answered through OnGetData. The count is kept outside the window, so a new window is told it
 * again after creation.
 */
#include "zk/controls/Zk_list_box.h"

#include "zk/util/Zk_focus_colors.h"
#include "zk/util/Zk_published.h"

#include <cstring>

ZK_list_box::ZK_list_box(TComponent* owner) : TListBox(owner) {}

DWORD ZK_list_box::WindowStyle() const {
    DWORD style = TListBox::WindowStyle();
    // Windows takes LBS_NODATA only for an owner-drawn list with neither LBS_HASSTRINGS nor
    // LBS_SORT, so each mode sets and clears these flags together.
    if (!virtual_)
        return (style | LBS_HASSTRINGS) & ~LBS_NODATA;
    return (style | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE) & ~(LBS_HASSTRINGS | LBS_SORT);
}

void ZK_list_box::CreateWnd() {
    TListBox::CreateWnd();
    // A new window starts empty; a count set before it existed, or told to a window since
    // replaced, is still in count_.
    set_count(count_);
}

int ZK_list_box::get_count() const {
    return virtual_ ? count_ : Items()->Count();
}

void ZK_list_box::set_count(int count) {
    count_ = std::max(count, 0);
    Perform(LB_SETCOUNT, WPARAM(count_));
}

void ZK_list_box::set_virtual(bool isVirtual) {
    if (isVirtual == virtual_)
        return;
    virtual_ = isVirtual;
    // The window takes the new style as a new window would, then hears the count again.
    if (HandleAllocated())
        SetWindowLongPtrW(Handle(), GWL_STYLE, LONG_PTR(WindowStyle()));
    set_count(count_);
    Invalidate();
}

void ZK_list_box::ResetContent() {
    if (!virtual_)
        TListBox::ResetContent();
}

void ZK_list_box::set_col_count(int count) {
    // Growing keeps the widths present and shrinking drops those on the right: {80, 60} set to 4
    // columns becomes {80, 60, 50, 50}, and a count of 0 leaves one column.
    colWidths_.resize(size_t(std::max(count, 1)), 50);
    Invalidate();
}

void ZK_list_box::set_col_widths(int column, int width) {
    if (column < 0 || column >= ColCount())
        return;
    colWidths_[size_t(column)] = width;
    Invalidate();
}

int ZK_list_box::get_col_widths(int column) const {
    return column >= 0 && column < ColCount() ? colWidths_[size_t(column)] : 0;
}

std::string ZK_list_box::GetString(int index, int column, TColor* color) {
    // The index reaches OnGetData unchecked, so the handler must cope with whatever the caller
    // passes. Without a handler the items answer, and color stays untouched.
    if (virtual_ && OnGetData) {
        std::string text;
        OnGetData(this, index, column, text, color);
        return text;
    }
    return index >= 0 && index < Items()->Count() ? Items()->Get(index).toUtf8() : std::string();
}

void ZK_list_box::set_color(int index, TColor color) {
    if (index < 0 || index > 3)
        return;
    colors_[index] = color;
    UpdateColors();
}

void ZK_list_box::UpdateColors() {
    apply_focus_colors(*this, colors_, Focused());
    Invalidate();
}

void ZK_list_box::DoEnter() {
    UpdateColors();
    TListBox::DoEnter();
}

void ZK_list_box::DoExit() {
    UpdateColors();
    TListBox::DoExit();
}

void ZK_list_box::KeyPress(char16_t& key) {
    TListBox::KeyPress(key);
    // Tested after the base has run, so a key press handler that zeroes key keeps the focus here.
    if (key == 13)
        select_next();
}

void ZK_list_box::check_top_index() {
    if (TopIndex() == lastTopIndex_)
        return;
    inTopIndexCheck_ = true;
    int old = lastTopIndex_;
    // Stored before the event fires: a check made from inside the handler then finds no change,
    // unless the handler itself scrolls the list.
    lastTopIndex_ = TopIndex();
    if (OnTopIndexChanged)
        OnTopIndexChanged(this, old, lastTopIndex_);
    inTopIndexCheck_ = false;
}

void ZK_list_box::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    if (virtual_)
        check_top_index();
    TListBox::DrawItem(index, rect, state);
}

bool ZK_list_box::virtual_text(TMessage& message) {
    // A list of texts answers from its items as any list box does.
    if ((message.Msg != LB_GETTEXTLEN && message.Msg != LB_GETTEXT) || !virtual_)
        return false;
    // Set first, so that the early returns below answer failure. Returning true keeps the message
    // from the base, which has no texts to give in this mode.
    message.Result = LB_ERR;
    if (!OnGetData)
        return true;
    check_top_index();
    // A text asked for while OnTopIndexChanged is still running gets LB_ERR, not a nested call of
    // OnGetData.
    if (inTopIndexCheck_)
        return true;
    int index = int(message.WParam);
    scratch_.clear();
    OnGetData(this, index, 0, scratch_, nullptr);
    UnicodeString text = UnicodeString::fromUtf8(scratch_);
    if (message.Msg == LB_GETTEXTLEN) {
        textLenIndex_ = index;
        textLen_ = text.Length();
        message.Result = textLen_;
        return true;
    }
    if (!message.LParam)
        return true;
    // The caller sized its buffer by the length answered before: a text that grew since is cut there.
    int length = text.Length();
    // If 5 was answered for this item and its text now has 8 characters, 5 are copied (10 bytes)
    // and the terminator goes to buffer[5].
    if (textLenIndex_ == index)
        length = std::min(length, textLen_);
    auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
    std::memcpy(buffer, text.c_str(), size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    message.Result = length;
    return true;
}

void ZK_list_box::WndProc(TMessage& message) {
    if (!virtual_text(message))
        TListBox::WndProc(message);
}

const TClassInfo& ZK_list_box::StaticClassInfo() {
    using L = ZK_list_box;
    // Count reads count_ and not get_count(), so the number of items in a list of texts is not
    // published as a virtual count.
    static const TClassInfo info(
        "ZK_list_box", &TListBox::StaticClassInfo(),
        {zk_color<L>("ColorNormFrgr", 0, clWindowText), zk_color<L>("ColorNormBkgr", 1, clWindow),
         zk_color<L>("ColorActvFrgr", 2, clWindowText), zk_color<L>("ColorActvBkgr", 3, clWindow),
         zk_int<L>(
             "Count", 0, [](const L& l) { return l.count_; }, [](L& l, int v) { l.set_count(v); }),
         zk_bool<L>(
             "Virtual", false, [](const L& l) { return l.Virtual(); },
             [](L& l, bool v) { l.set_virtual(v); })});
    return info;
}
