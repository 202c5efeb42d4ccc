/*
 * Turns dates into ISO text and back, and builds the date picker on that pair. SetDate is where
 * the date, the shown text and OnChange are brought together; the constructor, SetText and the
 * arrow keys go through it. Painting draws the resulting text beside a plain button face.
 */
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
    // Rounding down drops the time of day: 25569.75 becomes 25569, which is day 0 here,
    // 1970-01-01.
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
        // The whole field must be consumed, so a stray character inside it fails the parse.
        return ec == std::errc() && end == s.data() + at + length;
    };
    if (!read(0, 4, y) || !read(5, 2, m) || !read(8, 2, d))
        return false;
    using namespace std::chrono;
    year_month_day ymd{year{y}, month{m}, day{d}};
    // Fields may parse and yet name no day, as in 2023-02-30; date is written only after this
    // check.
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
    // A change in the time of day alone is stored above but leaves the text equal, so OnChange
    // stays quiet.
    if (text == Text())
        return;
    // The base version is named because the override would parse the text and call SetDate again,
    // without end.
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
