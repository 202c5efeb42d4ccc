// The schedule's ranges and scrolling, the mapping between days, rows and pixels, the hit tests of works
// and the texts of the time axis.
#include "Plan_fixture.h"

#include "platform/vcl/Dateutils.h"
#include "platform/win/Gdi.h"
#include "platform/win/Win_input.h"
#include "platform/win/Win_scroll.h"
#include "platform/win/Win_system.h"

namespace {

using ZK::TAxisLabels;
using ZK::TWork;

// Checks the schedule's arithmetic against a layout whose pixels can be worked out by hand. The
// two columns take 200 pixels, a margin of 20 puts the first shown day at 220, a day is 19 pixels
// wide, and rows of 24 pixels start at 50, under the header. Tests that need rows fill the works
// map first and then call SetRoot, because the rows get copies of the works through OnGetWorks.
// The axis tests need no control: they ask a TAxisLabels, built from a start date, for its texts.
struct Plan_geometry : Plan_fixture {
    void SetUp() override {
        Plan_fixture::SetUp();
        addColumn(u"Name", 120);
        addColumn(u"Code", 80); // TotalWidth 200
        place(700, 50 + 5 * 24 + 10);
    }
};

TEST_F(Plan_geometry, DaysMapToPixelsAndBack) {
    plan->Days.SetMax(1000);
    // Day 10 becomes the first shown, so it sits at 200 + 20 = 220 and day 11 at 239. Pixels 220
    // to 238 belong to day 10.
    plan->Days.SetPosition(10);
    ASSERT_EQ(plan->Columns()->TotalWidth, 200);
    EXPECT_EQ(plan->DayX(10), 220);
    EXPECT_EQ(plan->DayX(11), 239);
    EXPECT_EQ(plan->XToDay(219), 9);
    EXPECT_EQ(plan->XToDay(220), 10);
    EXPECT_EQ(plan->XToDay(238), 10);
    EXPECT_EQ(plan->XToDay(239), 11);
    // Integer division in C++ truncates toward zero, so the expected value subtracts DayWidth - 1
    // = 18 beforehand: -238 / 19 = -12, which gives day -2.
    EXPECT_EQ(plan->XToDay(0), 10 + (0 - 220 - 18) / 19) << "rounded down left of the days";
    // DayX limits its result to one margin outside the days area: 200 - 20 = 180 on the left and
    // 700 + 20 = 720 on the right. DayToX with false returns the unlimited position.
    EXPECT_EQ(plan->DayX(-500), 180) << "clamped to the grid's edge less the margin";
    EXPECT_EQ(plan->DayX(5000), 720);
    EXPECT_EQ(plan->DayToX(5000, false), 220 + 4990 * 19);

    plan->Days.Step = 7; // a week per DayWidth
    EXPECT_EQ(plan->DayX(17), 239);
    // Three days of a seven-day step are 3 * 19 / 7 = 8 pixels, so day 13 is at 228. Multiplying
    // comes first, as 19 / 7 alone would already lose the fraction.
    EXPECT_EQ(plan->DayX(13), 220 + 3 * 19 / 7);
    EXPECT_EQ(plan->XToDay(239), 17);
}

// A day width, step or row height of 0 or below, as an owner may set them, counts as 1: the geometry,
// the painting and the mouse over the days go on without dividing by zero.
TEST_F(Plan_geometry, ZeroOrNegativeSizesCountAsOne) {
    Smp_Node_Ex* r = node(0);
    for (int i = 1; i < 8; ++i)
        node(uintptr_t(i), r);
    // The key 2 is the Data of the node that becomes row 2, since the root is row 0 and its
    // children follow in order.
    works[2] = {work(3, 9, 20)};
    plan->SetRoot(r);
    plan->Days.SetMax(1000);
    form->Show();
    const struct {
        int dayWidth, step, rowHeight;
        int pixelsPerDay; // from one day to the next
    } cases[] = {{0, 1, 24, 1},  {-4, 1, 24, 1},  {19, 0, 24, 19}, {19, -3, 24, 19},
                 {19, 1, 0, 19}, {19, 1, -6, 19}, {0, 0, 0, 1}};
    for (const auto& c : cases) {
        plan->Days.DayWidth = c.dayWidth;
        plan->Days.Step = c.step;
        plan->Rows.RowHeight = c.rowHeight;
        // The sizes are assigned directly, so both ranges are recomputed by hand before anything
        // reads First or Last.
        plan->Days.Update();
        plan->Rows.Update();
        int first = plan->Days.First;
        EXPECT_EQ(plan->DayToX(first + 1, false) - plan->DayToX(first, false), c.pixelsPerDay)
            << c.dayWidth << " " << c.step << " " << c.rowHeight;
        // The round trip uses the unlimited DayToX, so it tests the division by the day width and
        // step and not the limits of DayX.
        EXPECT_EQ(plan->XToDay(plan->DayToX(first + 5, false)), first + 5);
        int height = std::max(c.rowHeight, 1);
        EXPECT_EQ(plan->YToRowIndex(plan->RowY(2)), 2);
        EXPECT_EQ(plan->RowY(3) - plan->RowY(2), height);
        EXPECT_GE(plan->Days.Last, first);
        plan->Invalidate();
        // The snapshot makes the control paint with these sizes. The bitmap belongs to the caller
        // and has to be deleted.
        HBITMAP shot = win::snapshotWindow(plan->Handle());
        EXPECT_NE(shot, nullptr);
        DeleteObject(shot);
        win::mouseMove(plan->ClientToScreen(TPoint(plan->DayX(first + 4), plan->RowY(2) + 1)));
    }
}

TEST_F(Plan_geometry, RowsMapToPixelsAndBack) {
    Smp_Node_Ex* r = node(0);
    for (int i = 1; i < 20; ++i)
        node(uintptr_t(i), r);
    plan->SetRoot(r);
    // Row 3 is now the top one, at 50. Row 0 would lie at 50 - 3 * 24 = -22, which RowY limits to
    // 40, ten pixels above the rows.
    plan->Rows.SetPosition(3);
    EXPECT_EQ(plan->RowY(3), 50);
    EXPECT_EQ(plan->RowY(4), 74);
    EXPECT_EQ(plan->RowY(19), plan->AreaHeight + 10) << "far below the window";
    EXPECT_EQ(plan->Rows[19]->Top(), 50 + 16 * 24) << "Top is not limited";
    EXPECT_EQ(plan->RowY(0), 40);
    EXPECT_EQ(plan->YToRowIndex(50), 3);
    EXPECT_EQ(plan->YToRowIndex(73), 3);
    EXPECT_EQ(plan->YToRowIndex(49), 2);
    EXPECT_EQ(plan->RowAt(74), plan->Rows[4]);
    EXPECT_EQ(plan->RowAt(49), nullptr) << "the header";
    // The pixel 50 + 17 * 24 falls on index 3 + 17 = 20, while the last of the 20 rows has index
    // 19.
    EXPECT_EQ(plan->RowAt(50 + 17 * 24), nullptr) << "past the last row";
}

TEST_F(Plan_geometry, TheDaysRangeFollowsTheWindowAndItsLimits) {
    ZK::TDays& days = plan->Days;
    // (700 - 200 - 20) / 19 = 25 days past the first.
    days.SetMax(100);
    EXPECT_EQ(days.First, 0);
    EXPECT_EQ(days.Last, 25);
    // A start of 90 would end at 115, so First is pulled back to 100 - 25 = 75.
    days.SetPosition(90);
    EXPECT_EQ(days.First, 75) << "pulled back so that the last day is the maximum";
    EXPECT_EQ(days.Last, 100);
    days.SetMin(80);
    EXPECT_EQ(days.First, 80) << "moved with the minimum, then kept inside";
    // The minimum wins over the maximum here: First may not fall below 80, so Last reaches 80 + 25
    // = 105 although the maximum is 100.
    EXPECT_EQ(days.Last, 105);
    days.SetMin(0);
    days.SetMax(0);
    EXPECT_EQ(days.First, 0) << "with no maximum the range collapses to the minimum";
    EXPECT_FALSE(days.ScrollBarShown);
    days.Step = 7;
    days.Update();
    // The 480 free pixels are multiplied by the step before the division: 3360 / 19 = 176 days,
    // not 25 * 7 = 175.
    EXPECT_EQ(days.Last - days.First, 480 * 7 / 19);
}

TEST_F(Plan_geometry, ScrollCodesMoveWithinTheRange) {
    ZK::TDays& days = plan->Days;
    days.SetMax(100);
    form->Show();
    struct Case {
        int code, position, expected;
    } cases[] = {
        {SB_LINEDOWN, 0, 1}, {SB_LINEDOWN, 0, 2}, {SB_PAGEDOWN, 0, 28},    {SB_LINEUP, 0, 27},
        {SB_PAGEUP, 0, 1},   {SB_PAGEUP, 0, 0},   {SB_THUMBTRACK, 40, 40}, {SB_THUMBPOSITION, 99, 75},
        {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 75},  {SB_ENDSCROLL, 3, 75},   {SB_THUMBPOSITION, -9, 0},
    };
    // The cases run on from one another. A page is 26 days, so 2 goes to 28, and 1 less a page
    // stops at 0. The position counts only for the two thumb codes, as SB_ENDSCROLL with 3 leaves
    // 75.
    for (const Case& c : cases) {
        days.Scroll(c.code, c.position);
        EXPECT_EQ(days.First, c.expected) << "code " << c.code;
    }
    // Windows needs cbSize filled in before the call. With a maximum of 100 and a page of 26 the
    // thumb stops at 100 - 26 + 1 = 75, the same limit that the cases above reach.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(plan->Handle(), SB_HORZ, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 100);
    EXPECT_EQ(info.nPage, 26u);
    EXPECT_EQ(info.nPos, 0);
    EXPECT_TRUE(days.ScrollBarShown);
    EXPECT_TRUE(win::scrollBarShown(plan->Handle(), SB_HORZ));
}

TEST_F(Plan_geometry, WorkRectanglesAndEnds) {
    works[1] = {work(2, 5, 1), work(8, 8, 2)};
    plan->SetRoot(node(1));
    const TWork& bar = plan->Rows[0]->Works[0];
    // The bar is inset five pixels from its row at the top and bottom: 50 + 5 = 55 and 74 - 5 =
    // 69. EndPoint gives the middle of that height, 62.
    EXPECT_EQ(bar.Rect(0), TRect(plan->DayX(2) - 1, 55, plan->DayX(5), 69));
    // The argument shifts the rectangle by whole days, so 3 draws days 2 to 5 at days 5 to 8 and
    // leaves the work unchanged.
    EXPECT_EQ(bar.Rect(3), TRect(plan->DayX(5) - 1, 55, plan->DayX(8), 69));
    const TWork& milestone = plan->Rows[0]->Works[1];
    // Start and Stop are both 8, yet the rectangle runs to day 9, so a milestone keeps the width
    // of one day.
    EXPECT_EQ(milestone.Rect(0).right, plan->DayX(9));
    EXPECT_EQ(bar.EndPoint(ZK::ltStart), TPoint(plan->DayX(2) - 1, 62));
    EXPECT_EQ(bar.EndPoint(ZK::ltStop), TPoint(plan->DayX(5) - 1, 62));
    EXPECT_TRUE(bar.IsVisible());
}

TEST_F(Plan_geometry, HitTestsFindTheNearerEndOrTheInside) {
    plan->Days.SetMax(100);
    works[1] = {work(2, 4, 1), work(6, 12, 2), work(14, 16, 3, clNone, 1), work(20, 20, 4)};
    plan->SetRoot(node(1));
    ZK::TRow* row = plan->Rows[0];
    TWork* hit = nullptr;
    auto x = [&](int day) {
        return plan->DayX(day);
    };
    // A short bar (38 pixels): the band is a third of its width.
    EXPECT_EQ(row->HitWork(x(2) + 5, 0, hit), 0);
    EXPECT_EQ(hit, &row->Works[0]);
    EXPECT_EQ(row->HitWork(x(4) - 5, 0, hit), 1);
    EXPECT_EQ(row->HitWork(x(3), 0, hit), 2) << "19 pixels from either end is inside";
    EXPECT_EQ(hit, &row->Works[0]);
    // A long bar: a band of 20 pixels at each end, the inside between.
    EXPECT_EQ(row->HitWork(x(6) + 19, 0, hit), 0);
    EXPECT_EQ(row->HitWork(x(6) + 20, 0, hit), 2);
    EXPECT_EQ(hit, &row->Works[1]);
    EXPECT_EQ(row->HitWork(x(12) - 3, 0, hit), 1);
    // A summary: its ends cannot be grabbed.
    EXPECT_EQ(row->HitWork(x(14) + 1, 0, hit), 2);
    EXPECT_EQ(hit, &row->Works[2]);
    EXPECT_EQ(row->HitWork(x(16) + 4, 0, hit), 3);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(row->HitWork(x(20) + 15, 0, hit), 0) << "a milestone's band is 20";
    EXPECT_EQ(row->HitWork(x(20) + 45, 2, hit), 0) << "mode 2 grabs within 60";
    EXPECT_EQ(row->HitWork(x(20) + 45, 0, hit), 3);
    // Nothing is selected yet, so mode 1 finds nothing even exactly on the milestone. Once the
    // second work is selected, only that one answers.
    EXPECT_EQ(row->HitWork(x(20), 1, hit), 3) << "mode 1 sees only the selected work";
    plan->SelectWork(&row->Works[1]);
    EXPECT_EQ(row->HitWork(x(20), 1, hit), 3);
    EXPECT_EQ(row->HitWork(x(12) - 1, 1, hit), 1);
    EXPECT_EQ(hit, &row->Works[1]);

    EXPECT_EQ(row->WorkAt(x(4) + 1), &row->Works[0]);
    // WorkAt allows one pixel past the end of an unselected bar. The selected bar still answers at
    // 19 pixels.
    EXPECT_EQ(row->WorkAt(x(4) + 2), nullptr);
    EXPECT_EQ(row->WorkAt(x(12) + 19), &row->Works[1]) << "the selected work has a wider band";
    EXPECT_EQ(row->WorkAt(x(20) + 13), &row->Works[3]) << "a milestone adds half a row";
}

TEST_F(Plan_geometry, WorkingDaysByTheWeekOrTheOwner) {
    // Days 5 and 6 of the week starting at day 0 are free, and so are 12 and 13 a week later. The
    // days before 0 listed here count as working.
    for (int day : {0, 4, 7, 11, -1, -6, -7})
        EXPECT_TRUE(plan->IsWorkingDay(day)) << day;
    for (int day : {5, 6, 12, 13})
        EXPECT_FALSE(plan->IsWorkingDay(day)) << day;
    // The owner's answer replaces the weekly rule altogether: day 6 becomes a working day and day
    // 0 a free one.
    plan->OnWorkingDay = [](TObject*, int day) {
        return day != 0;
    };
    EXPECT_FALSE(plan->IsWorkingDay(0));
    EXPECT_TRUE(plan->IsWorkingDay(6));
}

TEST(Plan_axis, NumberedLabelsCountFromTheStartDate) {
    TAxisLabels axis(0.0);
    EXPECT_EQ(axis.WeekLabel(0, 0, true), u"1") << "the VCL epoch is a Saturday";
    // Day 0 is a Saturday, so day 2 is the Monday on which week 2 begins.
    EXPECT_EQ(axis.WeekLabel(2, 0, true), u"2");
    EXPECT_EQ(axis.WeekLabel(2, 1, true), u"2. tyd.");
    EXPECT_EQ(axis.WeekLabel(2, 3, true), u"2. tydzień");
    EXPECT_EQ(axis.WeekLabel(2, 4, true), u"");
    EXPECT_EQ(axis.WeekdayName(0, 3), u"So") << "day 0 is named by the epoch's weekday";
    EXPECT_EQ(axis.WeekdayName(2, 0), u"P");
    EXPECT_EQ(axis.WeekdayName(2, 2), u"");
    EXPECT_EQ(axis.WeekdayIndex(0), 0) << "without a start date the week starts at day 0";
    EXPECT_EQ(axis.WeekdayIndex(-1), -1);
    EXPECT_TRUE(axis.IsWeekEnd(6));
    EXPECT_TRUE(axis.IsMonthEnd(27));
    // With no start date the ends count in blocks of 28 days: 27 closes the first, and 83 = 3 * 28
    // - 1 closes the third.
    EXPECT_FALSE(axis.IsMonthEnd(28));
    EXPECT_TRUE(axis.IsQuarterEnd(83));
    EXPECT_EQ(axis.MonthLabel(30, 0, true), u"1");
    EXPECT_EQ(axis.MonthLabel(31, 1, true), u"2. m-c");
    EXPECT_EQ(axis.MonthLabel(31, 3, true), u"2. miesiąc");
    EXPECT_EQ(axis.QuarterLabel(92, 0, true), u"2");
    EXPECT_EQ(axis.QuarterLabel(92, 3, true), u"2. kwartał");
    EXPECT_EQ(axis.DayNumberLabel(0), u"1. dzień");
}

TEST(Plan_axis, DateLabelsFollowTheCalendar) {
    TAxisLabels axis(EncodeDate(2020, 3, 5)); // a Thursday
    // Monday has index 0, so Thursday is 3 and the Sunday three days later is 6.
    EXPECT_EQ(axis.WeekdayIndex(0), 3);
    EXPECT_EQ(axis.WeekdayIndex(3), 6);
    EXPECT_EQ(axis.MonthLabel(0, 0, false), u"3.20");
    EXPECT_EQ(axis.MonthLabel(0, 1, false), u"Mar 2020");
    EXPECT_EQ(axis.MonthLabel(0, 3, false), u"Marzec 2020");
    EXPECT_EQ(axis.QuarterLabel(0, 0, false), u"I.20");
    EXPECT_EQ(axis.QuarterLabel(0, 1, false), u"I.2020");
    EXPECT_EQ(axis.QuarterLabel(0, 3, false), u"I kw. 2020");
    // Day 30 is 4 April, which is already in the second quarter.
    EXPECT_EQ(axis.QuarterLabel(30, 3, false), u"II kw. 2020");
    EXPECT_EQ(axis.WeekLabel(0, 0, false), u"5.03.20");
    EXPECT_EQ(axis.WeekLabel(0, 1, false), u"5 Mar 20");
    EXPECT_EQ(axis.WeekLabel(0, 2, false), u"5 Mar 2020");
    EXPECT_EQ(axis.WeekLabel(0, 3, false), u"5 March 2020");
    EXPECT_EQ(axis.WeekOfYear(0), u"10");
    EXPECT_TRUE(axis.IsMonthEnd(26)) << "31 March";
    EXPECT_TRUE(axis.IsQuarterEnd(26));
    EXPECT_TRUE(axis.IsMonthEnd(56)) << "30 April";
    EXPECT_FALSE(axis.IsQuarterEnd(56));
}

TEST(Plan_axis, TheHeaderChoosesKindsByDayWidth) {
    TAxisLabels axis(0.0);
    struct Case {
        int width;
        const char16_t *week, *weekday, *month, *quarter;
    } cases[] = {
        {9, u"1", u"S", u"1", u"1"},
        {11, u"1. tyd.", u"S", u"1", u"1"},
        {12, u"1. tyd.", u"S", u"1. m-c", u"1"},
        {13, u"1. tyd.", u"S", u"1. m-c", u"1"},
        {14, u"1. tydzień", u"So", u"1. m-c", u"1. kw."},
        {18, u"1. tydzień", u"So", u"1. m-c", u"1. kw."},
        {19, u"1. tydzień", u"So", u"1. miesiąc", u"1. kwartał"},
    };
    // The widths stand on both sides of a change: the month text grows at 12 and 19, the quarter
    // text at 14 and 19, and the weekday gets its second letter at 14.
    for (const Case& c : cases) {
        EXPECT_EQ(axis.HeaderDayText(0, 1, c.width, true), c.week) << c.width;
        EXPECT_EQ(axis.WeekdayText(0, c.width), c.weekday) << c.width;
        EXPECT_EQ(axis.MonthText(0, c.width, true), c.month) << c.width;
        EXPECT_EQ(axis.QuarterText(0, c.width, true), c.quarter) << c.width;
    }
    EXPECT_EQ(axis.HeaderDayText(0, 2, 14, true), u"") << "week numbers need 15 pixels";
    EXPECT_EQ(axis.HeaderDayText(0, 2, 15, true), u"52") << "30 December 1899 in its year";
    EXPECT_EQ(axis.DayTipText(3, 1, 19, true), u"4. dzień");
    EXPECT_EQ(axis.DayTipText(3, 1, 19, false), u"2 January 1900");
}

} // namespace
