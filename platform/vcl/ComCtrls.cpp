#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/StdCtrls.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kDelphiEpochOffset = 25569; // days from 30 December 1899 to 1 January 1970

} // namespace

UnicodeString DateToIsoText(TDateTime date) {
    using namespace std::chrono;
    sys_days day{days{int64_t(std::floor(date)) - kDelphiEpochOffset}};
    year_month_day ymd{day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    return UnicodeString::fromUtf8(buffer);
}

bool TryIsoTextToDate(const UnicodeString& text, TDateTime& date) {
    std::string s = text.toUtf8();
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    int y = 0;
    unsigned m = 0, d = 0;
    auto read = [&](size_t at, size_t length, auto& value) {
        auto [end, ec] = std::from_chars(s.data() + at, s.data() + at + length, value);
        return ec == std::errc() && end == s.data() + at + length;
    };
    if (!read(0, 4, y) || !read(5, 2, m) || !read(8, 2, d))
        return false;
    using namespace std::chrono;
    year_month_day ymd{year{y}, month{m}, day{d}};
    if (!ymd.ok())
        return false;
    date = double(sys_days(ymd).time_since_epoch().count() + kDelphiEpochOffset);
    return true;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 186, 21);
    SetDate(std::floor(Now()));
}

void TDateTimePicker::SetDate(TDateTime date) {
    date_ = date;
    UnicodeString text = DateToIsoText(date);
    if (text == Text())
        return;
    TWinControl::SetText(text);
    if (OnChange)
        OnChange(this);
}

void TDateTimePicker::SetText(const UnicodeString& text) {
    TDateTime date = date_;
    if (TryIsoTextToDate(text, date))
        SetDate(date);
}

void TDateTimePicker::DefaultKeyDown(WORD key, TShiftState) {
    if (key == VK_UP)
        SetDate(date_ + 1);
    else if (key == VK_DOWN)
        SetDate(date_ - 1);
}

void TDateTimePicker::PaintControl(HDC dc) {
    RECT r{0, 0, Width(), Height()};
    HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(Enabled() ? Color() : clBtnFace)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DrawControlText(dc, *this, Text(), TRect(3, 2, Width() - 20, Height() - 2), DT_SINGLELINE | DT_VCENTER,
                    Enabled() ? Font()->Color() : clGrayText);
    HBRUSH face = CreateSolidBrush(COLORREF(ColorToRGB(clBtnFace)));
    RECT button{Width() - 18, 1, Width() - 1, Height() - 1};
    FillRect(dc, &button, face);
    DeleteObject(face);
}

// ---- TListView

TListView::TListView(TComponent* owner) : TCustomControl(owner) {
    SetColor(clWindow);
    TabStop = true;
}

TListItem* TListView::Add() {
    items_.push_back(std::make_unique<TListItem>());
    items_.back()->index_ = Count() - 1;
    Invalidate();
    return items_.back().get();
}

void TListView::Clear() {
    items_.clear();
    itemIndex_ = -1;
    Invalidate();
}

void TListView::SetItemIndex(int index) {
    index = index >= 0 && index < Count() ? index : -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    Invalidate();
    if (OnSelectItem)
        OnSelectItem(this);
}

int TListView::HeaderHeight() const {
    return 20;
}

int TListView::ItemHeight() const {
    return std::max(StateImages ? StateImages->Height() + 4 : 0, 17);
}

int TListView::columnWidth(size_t column) const {
    if (!Columns[column].AutoSize)
        return Columns[column].Width;
    int others = 0;
    for (size_t c = 0; c < Columns.size(); ++c)
        if (c != column)
            others += columnWidth(c);
    return std::max(ClientWidth() - others, 0);
}

TRect TListView::ItemRect(int index) const {
    int top = HeaderHeight() + index * ItemHeight();
    return TRect(0, top, ClientWidth(), top + ItemHeight());
}

TListItem* TListView::GetItemAt(int x, int y) const {
    if (x < 0 || x >= ClientWidth() || y < HeaderHeight())
        return nullptr;
    return Items((y - HeaderHeight()) / ItemHeight());
}

THitTests TListView::GetHitTestInfoAt(int x, int y) const {
    TListItem* item = GetItemAt(x, y);
    if (!item)
        return htNowhere;
    // The state image sits at the left of the first column.
    int imageWidth = StateImages ? StateImages->Width() : 0;
    if (item->StateIndex >= 0 && x >= 2 && x < 2 + imageWidth)
        return htOnItem | htOnStateIcon;
    return htOnItem | htOnLabel;
}

void TListView::Paint() {
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    // The header.
    int x = 0;
    for (size_t col = 0; col < Columns.size(); ++col) {
        int w = columnWidth(col);
        TRect r(x, 0, x + w, HeaderHeight());
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.left, r.bottom - 1);
        c->LineTo(r.right, r.bottom - 1);
        c->MoveTo(r.right - 1, r.top + 3);
        c->LineTo(r.right - 1, r.bottom - 3);
        c->Font()->SetColor(clBtnText);
        c->TextRect(TRect(r.left, r.top, r.right - 2, r.bottom), r.left + 5, r.top + 3, Columns[col].Caption);
        x += w;
    }
    // The rows.
    for (int i = 0; i < Count(); ++i) {
        TRect row = ItemRect(i);
        if (row.top >= client.bottom)
            break;
        bool selected = i == itemIndex_;
        // Without the focus the selection stays visible in a pale tone.
        c->Brush()->SetColor(selected ? (Focused() ? clHighlight : TColor(0xF3E3CC)) : Color());
        c->FillRect(row);
        const TListItem& item = *items_[size_t(i)];
        if (StateImages && item.StateIndex >= 0)
            StateImages->Draw(c, 2, row.top + (row.Height() - StateImages->Height()) / 2, item.StateIndex);
        int left = Columns.empty() ? 0 : columnWidth(0);
        int right = Columns.size() > 1 ? left + columnWidth(1) : client.right;
        c->Font()->SetColor(selected && Focused() ? clHighlightText : clWindowText);
        c->TextRect(TRect(left, row.top, right, row.bottom), left + 4, row.top + 2, item.Caption);
    }
}

void TListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (CanFocus())
        SetFocus();
    if (TListItem* item = GetItemAt(x, y))
        SetItemIndex(item->Index());
    TCustomControl::MouseDown(button, shift, x, y);
}

void TListView::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_DOWN && itemIndex_ + 1 < Count())
        SetItemIndex(itemIndex_ + 1);
    else if (key == VK_UP && itemIndex_ > 0)
        SetItemIndex(itemIndex_ - 1);
    else
        TCustomControl::KeyDown(key, shift);
}
