/*
 * Keeps an owned list of items with at most one selected, and lays out, hit-tests and paints them
 * as rows under an optional header. Items hold a back pointer to their view, and changes to them
 * end in the view's Changed, which invalidates unless an update batch is open. The selection is a
 * raw pointer into the list, so an item must be reported to the view before it is destroyed. Row
 * geometry is computed afresh on each call from the font, the state images and TopIndex, so
 * painting and hit tests agree without cached layout.
 */
#include "platform/vcl/ListView.h"

#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_input.h"

#include <algorithm>

// ---- items

int TListItem::Index() const {
    // A linear search on each call, so the index stays right after inserts, deletes and sorts
    // without being stored.
    return owner_->Items()->IndexOf(this);
}

void TListItem::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    owner_->Changed();
}

void TListItem::SetStateIndex(int index) {
    if (stateIndex_ == index)
        return;
    stateIndex_ = index;
    owner_->Changed();
}

bool TListItem::Selected() const {
    return owner_->Selected() == this;
}

void TListItem::SetSelected(bool selected) {
    // Deselecting acts only when this item is the selected one, so it can't clear another item's
    // selection.
    if (selected)
        owner_->SetSelected(this);
    else if (Selected())
        owner_->SetSelected(nullptr);
}

void TListItem::Delete() {
    // This destroys the item itself; the caller must not touch it afterwards.
    owner_->Items()->Delete(Index());
}

TListItem* TListItems::Insert(int index) {
    // Out-of-range positions are clamped: -1 inserts at the front, anything past the end appends.
    // Items are held by pointer, so those handed out earlier stay valid when the vector grows.
    index = std::clamp(index, 0, Count());
    auto it = items_.insert(items_.begin() + index, std::make_unique<TListItem>(owner_));
    owner_->Changed();
    return it->get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    // Must come before the erase: the view may drop its selection here and pass the item to
    // OnSelectItem, which needs it alive.
    owner_->ItemRemoved(items_[size_t(index)].get());
    items_.erase(items_.begin() + index);
    owner_->Changed();
}

void TListItems::Clear() {
    // Deletes from the back, so no remaining item shifts, and through Delete, so the selection is
    // released as usual.
    while (Count() > 0)
        Delete(Count() - 1);
}

int TListItems::IndexOf(const TListItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

void TListItems::EndUpdate() {
    // Only the outermost EndUpdate repaints; a surplus call leaves the count at zero.
    if (updating_ > 0 && --updating_ == 0)
        owner_->Changed();
}

// ---- the view

TListView::TListView(TComponent* owner) : TWinControl(owner), items_(std::make_unique<TListItems>(this)) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView() {
    if (stateImages_)
        stateImages_->RemoveFreeNotification(this);
    // No selection events while the items go.
    OnSelectItem = nullptr;
    selected_ = nullptr;
}

void TListView::Changed() {
    if (!items_->Updating())
        Invalidate();
}

void TListView::ItemRemoved(TListItem* item) {
    if (selected_ == item)
        SetSelected(nullptr);
}

void TListView::SetSelected(TListItem* item) {
    if (selected_ == item)
        return;
    TListItem* old = selected_;
    // The new selection is stored before the events run, so a handler that reads Selected sees the
    // new item. The old item's deselect event comes first.
    selected_ = item;
    if (item) {
        // Scrolled into view.
        int index = item->Index();
        // Whole rows that fit, at least one. With 5 rows, TopIndex 0 and index 7, TopIndex becomes
        // 3 and rows 3 to 7 show.
        int rows = std::max(1, (ClientHeight() - HeaderHeight()) / ItemHeight());
        if (index < TopIndex)
            TopIndex = index;
        else if (index >= TopIndex + rows)
            TopIndex = index - rows + 1;
    }
    Invalidate();
    if (old && OnSelectItem)
        OnSelectItem(this, old, false);
    if (item && OnSelectItem)
        OnSelectItem(this, item, true);
}

void TListView::SetStateImages(TCustomImageList* images) {
    if (stateImages_ == images)
        return;
    if (stateImages_)
        stateImages_->RemoveFreeNotification(this);
    stateImages_ = images;
    if (images)
        images->FreeNotification(this);
    Invalidate();
}

void TListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The image list is being destroyed elsewhere; dropping the pointer keeps layout and painting
    // from using it.
    if (operation == opRemove && component == stateImages_)
        stateImages_ = nullptr;
}

namespace {

int textHeight(TFont* font) {
    // A memory DC is enough to measure the font, so no window handle is needed. The old font is
    // selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return int(metrics.tmHeight);
}

} // namespace

int TListView::ItemHeight() const {
    int image = stateImages_ ? stateImages_->Height() : 0;
    // The taller of image and text decides: a 16 pixel image with 13 pixel text gives max(17, 16)
    // = 17.
    return std::max(image + 1, textHeight(Font()) + 3);
}

int TListView::HeaderHeight() const {
    return ViewStyle == vsReport && ShowColumnHeaders ? textHeight(Font()) + 8 : 0;
}

std::vector<int> TListView::ColumnWidths() const {
    std::vector<int> widths;
    int fixed = 0;
    for (const TListColumn& c : columns_) {
        int w = c.Width;
        if (c.MinWidth)
            w = std::max(w, c.MinWidth);
        if (c.MaxWidth)
            w = std::min(w, c.MaxWidth);
        widths.push_back(w);
        if (!c.AutoSize)
            fixed += w;
    }
    // Auto-sized columns get what the others leave, but not less than their MinWidth. With a
    // bordered client of 250 and fixed columns of 60 and 80, that is 248 - 140 = 108.
    int client = ClientWidth() - (BorderNone ? 0 : 2);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].AutoSize)
            widths[i] = std::max(client - fixed, columns_[i].MinWidth);
    return widths;
}

TRect TListView::ItemRect(const TListItem* item) const {
    int border = BorderNone ? 0 : 1;
    // With a border of 1, a header of 21, rows of 17 and TopIndex 2, item 4 starts at 1 + 21 + 2 *
    // 17 = 56. Items scrolled off the top get a rectangle above the first row.
    int top = border + HeaderHeight() + (item->Index() - TopIndex) * ItemHeight();
    return TRect(border, top, ClientWidth() - border, top + ItemHeight());
}

TListItem* TListView::GetItemAt(int x, int y) const {
    int border = BorderNone ? 0 : 1;
    int top = border + HeaderHeight();
    // The test on y is needed before the division below, which rounds toward zero and would count
    // points just above the first row as in it.
    if (x < border || x >= ClientWidth() - border || y < top)
        return nullptr;
    int index = TopIndex + (y - top) / ItemHeight();
    return index < items_->Count() ? (*items_)[index] : nullptr;
}

THitTests TListView::GetHitTestInfoAt(int x, int y) const {
    if (y < 0)
        return HitTestBit(htAbove);
    if (y >= ClientHeight())
        return HitTestBit(htBelow);
    if (x < 0)
        return HitTestBit(htToLeft);
    if (x >= ClientWidth())
        return HitTestBit(htToRight);
    TListItem* item = GetItemAt(x, y);
    if (!item)
        return HitTestBit(htNowhere);
    int left = BorderNone ? 0 : 1;
    int stateWidth = stateImages_ && item->StateIndex() >= 0 ? stateImages_->Width() : 0;
    // The same 2 pixel inset and image width as in PaintControl; an item with a negative state
    // index has no icon zone.
    if (x >= left + 2 && x < left + 2 + stateWidth)
        return HitTestBit(htOnStateIcon);
    return HitTestBit(htOnItem) | HitTestBit(htOnLabel);
}

void TListView::CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare) {
    // Items that compare equal keep their order. Only the owning pointers move, so the selected
    // item stays selected at its new index.
    std::stable_sort(items_->items_.begin(), items_->items_.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
    Changed();
}

void TListView::DefaultKeyDown(WORD key, TShiftState) {
    int count = items_->Count();
    if (!count)
        return;
    // With nothing selected current is -1, so both Up and Down go to item 0. Other keys leave next
    // equal to current, and -1 is never used as an index.
    int current = selected_ ? selected_->Index() : -1;
    int next = current;
    if (key == VK_UP)
        next = std::max(current - 1, 0);
    else if (key == VK_DOWN)
        next = std::min(current + 1, count - 1);
    else if (key == VK_HOME)
        next = 0;
    else if (key == VK_END)
        next = count - 1;
    if (next != current)
        SetSelected((*items_)[next]);
}

void TListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (CanFocus())
        SetFocus();
    // A press on an item selects it, with either button; a press on the empty rest keeps the selection.
    if (TListItem* item = GetItemAt(x, y))
        SetSelected(item);
    TWinControl::MouseDown(button, shift, x, y);
}

void TListView::PaintControl(HDC dc) {
    TRect client = ClientRect();
    auto fill = [dc](const TRect& r, TColor color) {
        HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(color)));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(client, Color());
    int border = BorderNone ? 0 : 1;
    std::vector<int> widths = ColumnWidths();
    int header = HeaderHeight();
    if (header > 0) {
        int x = border;
        for (size_t i = 0; i < columns_.size(); ++i) {
            TRect r(x, border, x + widths[i], border + header);
            fill(r, clWindow);
            fill(TRect(r.right - 1, r.top + 3, r.right, r.bottom - 3), TColorOf(0xE5E5E5));
            DrawControlText(dc, *this, columns_[i].Caption, TRect(r.left + 6, r.top, r.right - 4, r.bottom),
                            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, Font()->Color());
            x = r.right;
        }
        fill(TRect(border, border + header - 1, client.right - border, border + header), TColorOf(0xE5E5E5));
    }
    TCanvas canvas;
    canvas.SetHandle(dc);
    for (int i = TopIndex; i < items_->Count(); ++i) {
        TListItem* item = (*items_)[i];
        TRect row = ItemRect(item);
        // Rows only go downward, so the first one below the client area ends the loop; a partly
        // visible last row is still drawn.
        if (row.top >= client.bottom)
            break;
        bool selected = item == selected_;
        TColor text = Font()->Color();
        if (selected) {
            TRect band = row;
            // Without RowSelect the band covers just the first column; with no columns it covers
            // the whole row.
            if (!RowSelect && !widths.empty())
                band.right = band.left + widths[0];
            fill(band, Focused() ? clHighlight : TColorOf(0xD9D9D9));
            if (Focused())
                text = clHighlightText;
        }
        int x = border;
        // Runs at least once, so a view without columns still shows each caption in one full-width
        // cell.
        for (size_t c = 0; c < std::max<size_t>(widths.size(), 1); ++c) {
            int width = widths.empty() ? row.Width() : widths[c];
            TRect cell(x, row.top, x + width, row.bottom);
            int textLeft = cell.left + 6;
            if (c == 0) {
                if (stateImages_ && item->StateIndex() >= 0) {
                    stateImages_->Draw(&canvas, cell.left + 2,
                                       row.top + (row.Height() - stateImages_->Height()) / 2,
                                       item->StateIndex());
                    textLeft = cell.left + 2 + stateImages_->Width() + 2;
                }
            }
            // Column 0 shows the caption and column c shows subitem c - 1; an item with too few
            // subitems leaves the cell blank.
            const UnicodeString& s = c == 0                            ? item->Caption()
                                     : c - 1 < item->SubItems().size() ? item->SubItems()[c - 1]
                                                                       : UnicodeString();
            DrawControlText(dc, *this, s, TRect(textLeft, cell.top, cell.right - 2, cell.bottom),
                            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, text);
            x = cell.right;
        }
    }
    // The DC is the caller's, so the canvas lets go of it once the rows are drawn.
    canvas.SetHandle(nullptr);
    // Drawn last so that no row or header fill covers the frame.
    if (!BorderNone) {
        HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(TColorOf(0x7A7A7A))));
        FrameRect(dc, &client, brush);
        DeleteObject(brush);
    }
}
