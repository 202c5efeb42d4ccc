// The list box and the group box of the standard controls.
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Std_paint.h"

#include <algorithm>
#include <cstring>

using namespace std_paint;

// ---- TListBox

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TStringList>()), canvas_(std::make_unique<TCanvas>()) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

// LBS_NODATA is not set here, so the list keeps its own texts unless an override or the window's
// own style says otherwise.
DWORD TListBox::WindowStyle() const {
    DWORD style = TWinControl::WindowStyle() | LBS_NOTIFY | LBS_HASSTRINGS;
    if (Style == lbOwnerDrawFixed)
        style |= LBS_OWNERDRAWFIXED;
    else if (Style == lbOwnerDrawVariable)
        style |= LBS_OWNERDRAWVARIABLE;
    return style;
}

// Once the window exists its own bits decide, so a later change of Style has no effect here.
// Checking HandleAllocated first lets a mere question about the style leave the window uncreated.
DWORD TListBox::ListStyle() const {
    if (HandleAllocated())
        return DWORD(GetWindowLongPtrW(const_cast<TListBox*>(this)->Handle(), GWL_STYLE));
    return WindowStyle();
}

int TListBox::ItemCount() const {
    return NoData() ? dataCount_ : items_->Count();
}

// An index out of range clears the selection instead of failing. No click event runs from here;
// DefaultKeyDown raises it itself.
void TListBox::SetItemIndex(int index) {
    if (index < -1 || index >= ItemCount())
        index = -1;
    itemIndex_ = index;
    if (index >= 0)
        MakeVisible(index);
    Invalidate();
}

// The handler is asked anew on each call, several times in one paint, so it must answer quickly
// and give the same height for the same item. The minimum of 1 keeps the loops that add up heights
// moving forward.
int TListBox::ItemHeightOf(int index) const {
    int h = ItemHeight;
    if ((ListStyle() & LBS_OWNERDRAWVARIABLE) && OnMeasureItem)
        OnMeasureItem(const_cast<TListBox*>(this), index, h);
    return std::max(h, 1);
}

// Positions start at 1 to leave room for the frame. With Height 97 and items of 16, six items
// start above 96 and the sixth, ending at 97, is cut, so the result is 6.
int TListBox::VisibleItems() const {
    int y = 1, n = 0;
    for (int i = topIndex_; i < ItemCount() && y < Height() - 1; ++i, ++n)
        y += ItemHeightOf(i);
    return n;
}

// A scrolled list keeps its bar even if the remaining items would fit, so there is a way back up.
// Otherwise the heights are added from the first item: at Height 97, five items of 16 end at 81
// and need no bar, a sixth ends at 97 and does.
bool TListBox::ScrollBarShown() const {
    if (topIndex_ > 0)
        return true;
    int y = 1;
    for (int i = 0; i < ItemCount(); ++i) {
        y += ItemHeightOf(i);
        if (y > Height() - 1)
            return true;
    }
    return false;
}

int TListBox::ClientItemWidth() const {
    return Width() - 2 - (ScrollBarShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

// An item below the visible part still gets its real position, past the bottom edge; MakeVisible
// relies on this to see how far to scroll.
TRect TListBox::ItemRect(int index) const {
    if (index < topIndex_)
        return TRect(0, 0, 0, 0);
    int y = 1;
    for (int i = topIndex_; i < index; ++i)
        y += ItemHeightOf(i);
    return TRect(1, y, 1 + ClientItemWidth(), y + ItemHeightOf(index));
}

// The frame's pixels at the left and top count as part of the items, so y = 0 hits the first one
// shown. Points over the scroll bar or below the last item give -1.
int TListBox::ItemAtPos(const TPoint& p) const {
    if (p.x < 0 || p.x >= 1 + ClientItemWidth() || p.y < 0)
        return -1;
    int y = 1;
    for (int i = topIndex_; i < ItemCount() && y < Height(); ++i) {
        y += ItemHeightOf(i);
        if (p.y < y)
            return i;
    }
    return -1;
}

void TListBox::SetTopIndex(int index) {
    // The last items fill the list: no scrolling beyond the point where the last one is shown.
    int lastTop = ItemCount() - 1;
    // Walks up from the last item while the items from there to the end still fit. Ten items of 16
    // at Height 97: y goes 17, 33, 49, 65, 81, and 97 is too much, so lastTop stops at 5 and items
    // 5 to 9 fill the list.
    for (int y = 1 + (lastTop >= 0 ? ItemHeightOf(lastTop) : 0); lastTop > 0;) {
        y += ItemHeightOf(lastTop - 1);
        if (y > Height() - 1)
            break;
        --lastTop;
    }
    // In an empty list lastTop is -1; raising it to 0 keeps the upper bound of clamp from falling
    // below the lower one, which is undefined.
    index = std::clamp(index, 0, std::max(lastTop, 0));
    if (index == topIndex_)
        return;
    topIndex_ = index;
    Invalidate();
}

void TListBox::MakeVisible(int index) {
    if (index < topIndex_) {
        SetTopIndex(index);
        return;
    }
    // Scroll down until the item ends inside the list.
    while (topIndex_ < index && ItemRect(index).bottom > Height() - 1) {
        int before = topIndex_;
        SetTopIndex(topIndex_ + 1);
        // SetTopIndex may refuse to go further; without this check the loop would not end.
        if (topIndex_ == before)
            break;
    }
}

// A page is one item less than those visible, as the last may be cut, so it comes up whole on the
// next page. SetTopIndex limits the result.
void TListBox::Scroll(int request) {
    SetTopIndex(scroll_target(request, topIndex_, std::max(VisibleItems() - 1, 1), ItemCount()));
}

void TListBox::ResetContent() {
    items_->Clear();
    dataCount_ = 0;
    itemIndex_ = -1;
    topIndex_ = 0;
    Invalidate();
}

void TListBox::DefaultHandler(TMessage& message) {
    // The texts of a list with strings; a list without data has none to give.
    int index = int(message.WParam);
    bool hasText = !NoData() && (ListStyle() & LBS_HASSTRINGS) && index >= 0 && index < items_->Count();
    switch (message.Msg) {
    case LB_GETCOUNT:
        message.Result = ItemCount();
        return;
    case LB_SETCOUNT:
        if (!NoData()) {
            message.Result = LB_ERR;
            return;
        }
        dataCount_ = std::max(int(message.WParam), 0);
        // The new count must be stored before this and before SetTopIndex, which limits the top
        // index by it.
        if (itemIndex_ >= dataCount_)
            itemIndex_ = -1;
        SetTopIndex(topIndex_);
        // SetTopIndex repaints only when the top index moves, but a new count changes the picture
        // anyway.
        Invalidate();
        message.Result = 0;
        return;
    case LB_GETTEXTLEN:
        message.Result = hasText ? LRESULT(items_->Get(index).Length()) : LB_ERR;
        return;
    case LB_GETTEXT: {
        if (!hasText || !message.LParam) {
            message.Result = LB_ERR;
            return;
        }
        // As Windows does, the caller's buffer holds the length LB_GETTEXTLEN answered, plus the end.
        UnicodeString text = items_->Get(index);
        std::memcpy(reinterpret_cast<char16_t*>(message.LParam), text.c_str(),
                    (text.size() + 1) * sizeof(char16_t));
        message.Result = LRESULT(text.Length());
        return;
    }
    case LB_GETTOPINDEX:
        message.Result = topIndex_;
        return;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list too.
        if (int(message.WParam) < 0 || int(message.WParam) >= std::max(ItemCount(), 1)) {
            message.Result = LB_ERR;
            return;
        }
        SetTopIndex(int(message.WParam));
        message.Result = 0;
        return;
    case LB_GETCURSEL:
        message.Result = itemIndex_;
        return;
    case LB_SETCURSEL:
        SetItemIndex(int(message.WParam));
        // An index out of range answers -1, which is LB_ERR, as does clearing the selection with
        // -1.
        message.Result = itemIndex_;
        return;
    case LB_GETITEMHEIGHT:
        message.Result = ItemHeightOf(int(message.WParam));
        return;
    case LB_RESETCONTENT:
        ResetContent();
        return;
    case WM_VSCROLL:
        Scroll(LOWORD(message.WParam));
        return;
    default:
        break;
    }
    TWinControl::DefaultHandler(message);
}

void TListBox::DefaultKeyDown(WORD key, TShiftState) {
    int count = ItemCount();
    if (!count)
        return;
    int page = std::max(VisibleItems() - 1, 1);
    int next = itemIndex_;
    // With nothing selected (-1), Up and Down both reach item 0, and Page Down counts from item 0.
    if (key == VK_UP)
        next = std::max(itemIndex_ - 1, 0);
    else if (key == VK_DOWN)
        next = std::min(itemIndex_ + 1, count - 1);
    else if (key == VK_HOME)
        next = 0;
    else if (key == VK_END)
        next = count - 1;
    else if (key == VK_PRIOR)
        next = std::max(itemIndex_ - page, 0);
    else if (key == VK_NEXT)
        next = std::min(std::max(itemIndex_, 0) + page, count - 1);
    // The click runs only when the selection moves, so Down on the last item raises nothing.
    if (next != itemIndex_) {
        SetItemIndex(next);
        TWinControl::Click();
    }
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (ScrollBarShown() && x >= 1 + ClientItemWidth()) {
            // The scroll bar: a press above the middle pages up, below it pages down.
            Scroll(y < Height() / 2 ? SB_PAGEUP : SB_PAGEDOWN);
        } else if (int i = ItemAtPos(TPoint(x, y)); i >= 0) {
            SetItemIndex(i);
        }
    }
    // The base runs last, so what it sets off already sees the new ItemIndex.
    TWinControl::MouseDown(button, shift, x, y);
}

bool TListBox::DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) {
    if (TWinControl::DoMouseWheel(shift, delta, mouse))
        return true;
    // Three lines for each full notch: a delta of 240 scrolls six.
    for (int notch = 0; notch < std::abs(delta) / WHEEL_DELTA * 3; ++notch)
        Scroll(delta < 0 ? SB_LINEDOWN : SB_LINEUP);
    return true;
}

void TListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    bool ownerDrawn = ListStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    // An owner-drawn list without a handler falls through to plain text.
    if (ownerDrawn && OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    bool selected = state & odSelected;
    HDC dc = canvas_->Handle();
    // The selected item is marked as selected text is, in colours that read on the list's.
    win::SelectionColors selection = win::selectionColors(COLORREF(ColorToRGB(Color())));
    fill(dc, rect, selected ? TColorOf(selection.back) : Color());
    UnicodeString item = ItemText(index);
    DrawControlText(dc, *this, item, TRect(rect.left + 2, rect.top, rect.right, rect.bottom),
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    selected ? TColorOf(selection.ink) : Font()->Color());
}

UnicodeString TListBox::ItemText(int index) {
    if (!NoData())
        return index >= 0 && index < items_->Count() ? items_->Get(index) : UnicodeString();
    // A list without data keeps no texts: its window asks for the item's, as Windows does of its owner.
    LRESULT length = Perform(LB_GETTEXTLEN, WPARAM(index), 0);
    if (length <= 0)
        return UnicodeString();
    std::u16string text(size_t(length) + 1, u'\0');
    LRESULT copied = Perform(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    // Drops the room for the terminator, and turns an error (-1) into an empty text.
    text.resize(size_t(std::clamp<LRESULT>(copied, 0, length)));
    return UnicodeString(text);
}

void TListBox::PaintControl(HDC dc) {
    CanvasScope scope(*canvas_, dc, *this);
    TRect r = ClientRect();
    fill(dc, r, Color());
    if (BorderSingle)
        sunken(dc, r);
    int width = ClientItemWidth();
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 1, 1, 1 + width, Height() - 1);
    int y = 1;
    for (int i = topIndex_; i < ItemCount() && y < Height() - 1; ++i) {
        TRect item(1, y, 1 + width, y + ItemHeightOf(i));
        TOwnerDrawState state =
            i == itemIndex_ ? odSelected | (Focused() ? TOwnerDrawState(odFocused) : 0u) : 0u;
        // Each item gets its own saved state, so a handler can neither draw over its neighbours
        // nor pass on changed device settings.
        int inner = SaveDC(dc);
        IntersectClipRect(dc, item.left, item.top, item.right, item.bottom);
        DrawItem(i, item, state);
        RestoreDC(dc, inner);
        y = item.bottom;
    }
    // The clip of the items leaves out the scroll bar's strip, so it must be lifted before the bar
    // is drawn.
    RestoreDC(dc, saved);
    if (ScrollBarShown())
        DrawScrollBar(dc, TRect(1 + width, 1, Width() - 1, Height() - 1), topIndex_, VisibleItems(),
                      ItemCount());
}

void DrawScrollBar(HDC dc, const TRect& track, int first, int shown, int count, TColor trackColor,
                   TColor thumbColor) {
    fill(dc, track, trackColor);
    count = std::max(count, 1);
    shown = std::max(shown, 1);
    // The thumb is at least as long as the bar is wide, but no longer than the track. A track of
    // 95 with 5 of 10 items shown gives 47.
    int length =
        std::min(std::max(track.Height() * shown / count, GetSystemMetrics(SM_CXVSCROLL)), track.Height());
    int span = track.Height() - length;
    // At least 1, as it is the divisor below. In the same example the span is 48 and lastFirst 5,
    // so first = 5 puts the thumb 48 down, at the very end.
    int lastFirst = std::max(count - shown, 1);
    int top = track.top + span * std::clamp(first, 0, lastFirst) / lastFirst;
    fill(dc, TRect(track.left + 2, top + 1, track.right - 2, top + length - 1), thumbColor);
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::AlignControls(TRect& rect) {
    // Aligned children keep below the caption and inside the frame.
    int h = std::abs(Font()->Height()) + 4;
    // The font's height may be negative, so its sign is dropped: -11 gives a caption room of 15.
    rect = TRect(rect.left + 2, rect.top + h, rect.right - 2, rect.bottom - 2);
    TCustomControl::AlignControls(rect);
}

void TGroupBox::Paint() {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    fill(dc, r, Color());
    int h = Canvas()->TextHeight(u"0");
    // The frame's top edge runs through the middle of the caption's line: a text height of 13 puts
    // it at 5.
    TRect box(0, h / 2 - 1, Width(), Height());
    // Two frames one pixel apart, the shadow drawn over the highlight, give the etched line.
    frame(dc, TRect(box.left + 1, box.top + 1, box.right, box.bottom), clBtnHighlight);
    frame(dc, TRect(box.left, box.top, box.right - 1, box.bottom - 1), clBtnShadow);
    if (Caption().empty())
        return;
    TRect text(8, 0, 8 + Canvas()->TextWidth(Caption()) + 4, h);
    // Blanks the frame's top edge behind the caption, with 2 pixels on either side, so it must
    // follow the frames.
    fill(dc, text, Color());
    DrawControlText(dc, *this, Caption(), TRect(text.left + 2, 0, text.right, h), DT_SINGLELINE | DT_NOPREFIX,
                    Enabled() ? Font()->Color() : clGrayText);
}
