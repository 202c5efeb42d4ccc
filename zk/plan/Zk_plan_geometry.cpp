// The schedule's scrolled ranges, the mapping between days, rows and pixels, and the hit tests of works.
#include "zk/plan/Zk_plan.h"

#include "platform/win/Win_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ZK {

// ---- ranges

void TRange::UpdateScrollBar() {
    int page = Last - First + 1;
    // Set before the handle check, so the flag stays current even while the plan has no window to
    // carry a scroll bar.
    ScrollBarShown = GetMax() >= page;
    if (!Plan->HandleAllocated())
        return;
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    GetMin(),
                    GetMax(),
                    UINT(std::max(page, 0)),
                    First,
                    0};
    SetScrollInfo(Plan->Handle(), ScrollBar, &info, TRUE);
}

// Line and page codes move relative to the bar's stored position, thumb codes take the position
// argument as it is, and unlisted codes keep the current position. The hint is dropped in every
// case, even if nothing moves.
void TRange::Scroll(int code, int position) {
    int current = Plan->HandleAllocated() ? GetScrollPos(Plan->Handle(), ScrollBar) : First;
    int page = Last - First + 1;
    switch (code) {
    case SB_LINEUP:
        current -= Step;
        break;
    case SB_LINEDOWN:
        current += Step;
        break;
    case SB_PAGEUP:
        current -= page;
        break;
    case SB_PAGEDOWN:
        current += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        current = position;
        break;
    case SB_TOP:
        current = GetMin();
        break;
    case SB_BOTTOM:
        current = GetMax();
        break;
    default:
        break;
    }
    // The order of the two limits matters: when the page is longer than the range, the upper limit
    // falls below the minimum and the second line must win. With range 0 to 5 and First 0, Last 9,
    // the first gives at most -4 and the second restores 0.
    current = std::min(current, GetMax() - (Last - First));
    current = std::max(current, GetMin());
    SetPosition(current);
    Plan->Hint()->ReleaseHandle();
    Plan->HintShown = false;
}

TDays::TDays(TPlan* plan) : TRange(plan, 0) {
    Margin = std::max(20, DayWidth);
}

void TDays::Update() {
    if (MinDay > First)
        First = MinDay;
    int span = (Plan->AreaWidth - Plan->Columns()->TotalWidth - Margin) * UsedStep() / UsedDayWidth();
    Last = First + span;
    if (Last > MaxDay) {
        // Overshoot slides the window back without changing its span. With days 0 to 100, First 90
        // and span 35, Last becomes 125, so First drops to 65 and Last to 100. If the whole range
        // is shorter than the span, First stops at MinDay and Last stays beyond MaxDay.
        First = std::max(MinDay, First - (Last - MaxDay));
        Last = First + span;
    }
    UpdateScrollBar();
    Plan->InvalidateDaysPart();
}

void TDays::SetMin(int value) {
    if (value == MinDay)
        return;
    // First moves with the minimum, keeping the view equally far from the start of the range.
    // MinDay must be stored before Update, which limits First against it.
    First += value - MinDay;
    MinDay = value;
    Update();
}

void TDays::SetMax(int value) {
    if (value == MaxDay)
        return;
    MaxDay = value;
    Update();
}

void TDays::SetPosition(int value) {
    if (value == First)
        return;
    First = value;
    Update();
}

void TRows::Update() {
    Last = (Plan->AreaHeight - Plan->Columns()->HeaderHeight) / UsedRowHeight() + First;
    int count = GetMax() - GetMin();
    if (Last > count) {
        // With 10 rows, room for 5 and First 8, Last would be 13, so First moves back to 5 and
        // Last becomes 10.
        First = std::max(0, First - (Last - count));
        Last = count;
    }
    UpdateScrollBar();
    Plan->InvalidateColumnsPart();
    Plan->InvalidateDaysPart();
}

void TRows::SetPosition(int value) {
    if (value == First)
        return;
    First = value;
    Update();
}

// ---- geometry

bool TPlan::IsWorkingDay(int day) const {
    if (OnWorkingDay)
        return OnWorkingDay(const_cast<TPlan*>(this), day);
    // The language's remainder: negative days count as working days.
    return day % 7 < 5;
}

int TPlan::DayToX(int day, bool clamp) const {
    int total = Columns()->TotalWidth;
    // Widened to 64 bits and multiplied before dividing, so distant days don't overflow and steps
    // above one keep their pixel fractions until the end.
    int64_t x = int64_t(day - Days.First) * Days.UsedDayWidth() / Days.UsedStep() + total + Days.Margin;
    if (clamp)
        x = std::clamp<int64_t>(x, total - Days.Margin, AreaWidth + Days.Margin);
    return int(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
}

int TPlan::RowY(int index) const {
    int header = Columns()->HeaderHeight;
    int64_t y = header + int64_t(index - Rows.First) * Rows.UsedRowHeight();
    // Rows far outside the view collapse to a y just 10 pixels beyond the header or the bottom
    // edge.
    return int(std::clamp<int64_t>(y, header - 10, AreaHeight + 10));
}

int TPlan::XToDay(int x) const {
    double days = double(x - Columns()->TotalWidth - Days.Margin) * Days.UsedStep() / Days.UsedDayWidth();
    // Floor, not truncation, puts a point just left of First's edge in the day before: -1 pixel at
    // width 20 and step 1 is -0.05, giving First - 1.
    return int(std::floor(days)) + Days.First;
}

int TPlan::YToRowIndex(int y) const {
    return int(std::floor(double(y - Columns()->HeaderHeight) / Rows.UsedRowHeight())) + Rows.First;
}

TRow* TPlan::RowAt(int y) const {
    int index = YToRowIndex(y);
    // Points in the header yield an index below First and are rejected here.
    return index >= Rows.First && index < Rows.Count() ? Rows[index] : nullptr;
}

TColumn* TPlan::ColumnAt(int x) const {
    if (x > Columns()->TotalWidth)
        return nullptr;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumn* c = Columns()->Items(i);
        if (c->Visible() && c->Left <= x && x <= c->Left + c->Width())
            return c;
    }
    return nullptr;
}

TRect TWork::Rect(int offset) const {
    const TPlan* plan = Row->Rows->Plan;
    const TRows& rows = plan->Rows;
    int y = plan->RowY(Row->Index);
    int end = IsMilestone() ? Start + 1 : Stop;
    return TRect(plan->DayX(Start + offset) - 1, y + rows.RowPadding / 2 + 3, plan->DayX(end + offset),
                 y + rows.UsedRowHeight() - rows.RowPadding / 2 - 3);
}

TPoint TWork::EndPoint(TLinkType end) const {
    const TPlan* plan = Row->Rows->Plan;
    return TPoint(plan->DayX(end == ltStop ? Stop : Start) - 1, Row->Top() + plan->Rows.UsedRowHeight() / 2);
}

TWork* TRow::WorkAt(int x) {
    const TPlan* plan = Rows->Plan;
    for (TWork& w : Works) {
        // The selected work gets a wider catch margin, but the first match in list order still
        // wins.
        int band = (&w == plan->SelectedWork ? 20 : 2) + (w.IsMilestone() ? Rows->UsedRowHeight() / 2 : 0);
        if (plan->DayX(w.Start) - band < x && x < plan->DayX(w.Stop) + band)
            return &w;
    }
    return nullptr;
}

// Returns 0 for the start, 1 for the stop, 2 for the body and 3 for no hit. Mode 1 considers only
// the selected work, and mode 2 widens the end zones.
int TRow::HitWork(int x, int mode, TWork*& work) {
    const TPlan* plan = Rows->Plan;
    work = nullptr;
    int part = 3;
    int best = 0;
    for (TWork& w : Works) {
        if (mode == 1 && &w != plan->SelectedWork)
            continue;
        for (int end : {0, 1}) {
            int distance = std::abs(plan->DayX(end == 0 ? w.Start : w.Stop) - x);
            // Strict comparison keeps the earlier candidate on a tie, so Start beats Stop when
            // both share an x.
            if (!work || distance < best) {
                work = &w;
                part = end;
                best = distance;
            }
        }
    }
    if (!work)
        return 3;
    int x1 = plan->DayX(work->Start), x2 = plan->DayX(work->Stop);
    // Short works give each end a third of their width, so the middle stays reachable: at 30
    // pixels wide, each end takes under 10.
    int band = mode == 2 ? 60 : work->IsMilestone() || x2 - x1 > 60 ? 20 : (x2 - x1) / 3;
    if (work->Kind != 1 && best < band)
        return part;
    if (x1 < x && x < x2)
        return 2;
    // Cleared so that a result of 3 never comes with a work.
    work = nullptr;
    return 3;
}

} // namespace ZK
