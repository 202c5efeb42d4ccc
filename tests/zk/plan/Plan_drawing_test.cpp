// The schedule's painting read back from the window: the header texts by day width and scale, works,
// summaries, milestones and links, and the off-screen picture copied for the update rectangle only.
#include "Plan_fixture.h"

#include "platform/vcl/Dateutils.h"
#include "platform/win/Win_system.h"

#include <filesystem>

namespace {

using ZK::TCell;
using ZK::TLink;
using ZK::TWork;

// What the window shows, read as COLORREF values.
class Shot {
public:
    // The picture is fixed at construction. Pending paint messages have to be processed first, and
    // a later change needs a new Shot.
    explicit Shot(HWND window) : bitmap_(win::snapshotWindow(window)) {
        bits_ = win::bitmapBits(bitmap_, &width_, &height_, &stride_);
    }
    // The pixels read through bits_ belong to this bitmap, so a copied Shot would delete the same
    // bitmap twice; hence the deleted copy operations.
    ~Shot() { DeleteObject(bitmap_); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    COLORREF at(int x, int y) const {
        // Positions outside the picture give CLR_INVALID, which no real pixel can equal because
        // the top byte is masked off below.
        if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
            return CLR_INVALID;
        uint32_t p = bits_[size_t(y) * size_t(stride_) + size_t(x)];
        // After the swap red is in the lowest byte, so an expected 0x0000FF is red and 0xFF0000 is
        // blue.
        return win::swapRedBlue(p) & 0xFFFFFFu;
    }
    // The number of pixels of the rectangle whose colour is dark (text, lines).
    int dark(const TRect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                COLORREF c = at(x, y);
                n += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
            }
        return n;
    }
    // Matches the exact colour; a blended pixel that is one level off does not count.
    int count(const TRect& r, COLORREF colour) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == colour;
        return n;
    }
    bool save(const std::filesystem::path& path) const { return win::writePng(bitmap_, path); }

private:
    HBITMAP bitmap_;
    uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, stride_ = 0;
};

// Feeds the cells from a map of names keyed by node data, the same key the works use, so a test
// describes a row with one number.
struct Plan_drawing : Plan_fixture {
    std::map<uintptr_t, std::u16string> names;

    void SetUp() override {
        Plan_fixture::SetUp();
        // Name and size are fixed because the tests rely on the pixel width at which a header text
        // begins to fit.
        plan->Font()->SetName(u"DejaVu Sans");
        plan->Font()->SetHeight(-11);
        plan->OnCellSetData = [this](TObject*, TCell& cell) {
            // Index() is the display position, so whichever column stands first gets the name.
            // Others get the length of the first work: a work from day 2 to day 9 gives "7 d". A
            // row without works gets no text there.
            if (cell.Column->Index() == 0)
                cell.Text = names[cell.Row->Node->Data];
            else if (!cell.Row->Works.empty())
                cell.Text = UnicodeString::fromUtf8(
                                std::to_string(cell.Row->Works[0].Stop - cell.Row->Works[0].Start)) +
                            u" d";
        };
    }

    Smp_Node_Ex* named(uintptr_t data, const char16_t* name, Smp_Node_Ex* parent = nullptr) {
        names[data] = name;
        return node(data, parent);
    }

    // A small project: a summary over three works and a milestone, joined by links.
    void buildProject() {
        // Handlers, works and ranges are all in place before SetRoot at the end, so that the rows
        // are built from complete data.
        ZK::TColumn* name = addColumn(u"Work", 170);
        name->SetDrawTree(true);
        addColumn(u"Duration", 70);
        Smp_Node_Ex* r = named(1, u"House");
        named(2, u"Foundations", r);
        named(3, u"Walls", r);
        named(4, u"Roof", r);
        named(5, u"Handover", r);
        // Keys are node data, 1 to 5, while the links below use row indexes, 0 to 4: works[3] is
        // the work of Rows[2].
        works[1] = {work(2, 26, 10, clNone, 1)};
        works[2] = {work(2, 9, 20, TColorOf(0xE8B060))};
        works[3] = {work(9, 18, 30, TColorOf(0x60C080))};
        works[3][0].Critical = true;
        works[4] = {work(18, 24, 40, TColorOf(0xE8B060))};
        // Two days before the stop at 24, so the end of this bar lies past its deadline.
        works[4][0].Deadline = 22;
        // Start equals stop, which makes it a milestone.
        works[5] = {work(26, 26, 50)};
        works[5][0].Critical = true;
        plan->OnGetLinks = [](TObject* sender, ZK::TLinks& links) {
            auto* p = static_cast<ZK::TPlan*>(sender);
            // Reads the first work of both rows, so a linked row must have at least one. The link
            // keeps pointers to these works, which must stay where they are while it is in use.
            auto link = [&](int fromRow, int toRow, ZK::TLinkType toType, int lag) {
                TWork* a = &p->Rows[fromRow]->Works[0];
                TWork* b = &p->Rows[toRow]->Works[0];
                auto* l = links.Add(new TLink);
                l->First = {ZK::ltStop, a->Stop, fromRow, 0, a};
                // The end's day follows its type. For link(1, 2, ltStart, 0) the first end is day
                // 9, where row 1 stops, and the second is day 9, where row 2 starts.
                l->Second = {toType, toType == ZK::ltStart ? b->Start : b->Stop, toRow, 0, b};
                l->Lag = lag;
                l->Color = TColorOf(0x505050);
                l->Plan = p;
                return l;
            };
            link(1, 2, ZK::ltStart, 0);
            link(2, 3, ZK::ltStart, 0)->Critical = true;
            link(3, 4, ZK::ltStart, 0);
        };
        plan->Days.SetMin(-2);
        plan->Days.SetMax(120);
        plan->PeriodFirst = 9;
        plan->PeriodLast = 18;
        plan->PeriodShown = true;
        plan->SetRoot(r);
    }

    // Processing the messages lets the window paint, so a Shot taken right afterwards shows the
    // new size.
    void show(int width, int height) {
        place(width, height);
        form->SetBounds(0, 0, width, height);
        form->Show();
        win::processMessages();
    }
};

TEST_F(Plan_drawing, ASmallProjectInTheDayAndWeekScales) {
    plan->StartDate = EncodeDate(2020, 3, 2); // a Monday
    plan->Numbered = false;
    plan->DateLabels.push_back({clRed, EncodeDate(2020, 3, 20)});
    buildProject();
    show(900, 210);
    // The cell and the work of the same row are selected, so that the picture shows both kinds of
    // selection.
    plan->SelectCell(plan->Rows[2], plan->Columns()->Items(1));
    plan->SelectWork(&plan->Rows[2]->Works[0]);
    win::processMessages();
    {
        Shot shot(plan->Handle());
        ASSERT_TRUE(shot.save(METROLIS_BINARY_DIR "/plan_days.png"));
        // The milestone of the last row is critical: its diamond is filled in the critical colour.
        TRect m = plan->Rows[4]->Works[0].Rect(0);
        EXPECT_EQ(shot.at(m.left, (m.top + m.bottom) / 2 - 4), 0x525EFFu);
    }

    // The fields of Days are plain settings; Update() makes the new scale, step and width take
    // effect together. In this scale and the next only the writing of the picture is checked, not
    // its pixels.
    plan->Days.Scale = 2;
    plan->Days.Step = 7;
    plan->Days.DayWidth = 40;
    plan->Days.SetPosition(-2);
    plan->Days.Update();
    win::processMessages();
    Shot weeks(plan->Handle());
    ASSERT_TRUE(weeks.save(METROLIS_BINARY_DIR "/plan_weeks.png"));

    plan->Days.Scale = 3;
    plan->Days.Step = 28;
    plan->Days.DayWidth = 50;
    plan->Days.Update();
    win::processMessages();
    Shot months(plan->Handle());
    ASSERT_TRUE(months.save(METROLIS_BINARY_DIR "/plan_months.png"));
}

// One column and two rows: a root and its child, with the works the test gives them.
struct Plan_pixels : Plan_drawing {
    // Node 1 becomes row 0 and node 2 row 1. The works are moved into the map, so tests reach them
    // through plan->Rows from here on. The only column is 100 pixels wide, and the days begin to
    // the right of it.
    void build(std::vector<TWork> first, std::vector<TWork> second, int width = 500) {
        addColumn(u"Name", 100);
        works[1] = std::move(first);
        works[2] = std::move(second);
        Smp_Node_Ex* r = named(1, u"One");
        named(2, u"Two", r);
        plan->Days.SetMax(200);
        plan->SetRoot(r);
        show(width, 150);
        // Clears the selection, whose marks could otherwise colour the pixels a test samples.
        plan->SelectCell(nullptr, nullptr);
        win::processMessages();
    }
    int middleOf(int row) const { return plan->RowY(row) + plan->Rows.RowHeight / 2; }
};

TEST_F(Plan_pixels, WeekdayTextsNeedTenPixelsAndTheWholeNameFourteen) {
    build({}, {});
    // Counts the dark pixels of day 0 in the lower header line. The last pixel column of the cell
    // is left out, so that a line at its border is not taken for text.
    auto lowerHalf = [&](int width) {
        plan->Days.DayWidth = width;
        plan->Days.Update();
        win::processMessages();
        Shot shot(plan->Handle());
        int x = plan->DayX(0); // day 0 is a Saturday: "So"
        return shot.dark(TRect(x, 25, x + width - 1, 49));
    };
    EXPECT_EQ(lowerHalf(9), 0);
    int letter = lowerHalf(10);
    EXPECT_GT(letter, 0);
    // The same letter gives the same count wherever it is placed in the cell, so an equal count
    // means that nothing was added at 13 pixels.
    EXPECT_EQ(lowerHalf(13), letter) << "still the first letter";
    EXPECT_GT(lowerHalf(14), letter) << "the whole name";
}

TEST_F(Plan_pixels, WeekCellsShowNumbersFromFifteenPixelsAndMonthsTheirLongNames) {
    build({}, {});
    plan->StartDate = EncodeDate(2021, 2, 1); // a Monday; February has four whole weeks
    plan->Numbered = false;
    plan->Days.Scale = 2;
    plan->Days.Step = 7;
    auto shoot = [&](int width, TRect& week, TRect& month) {
        // The rectangles are taken after Update() because DayX depends on the new width. The Shot
        // is returned by pointer since it cannot be copied.
        plan->Days.DayWidth = width;
        plan->Days.Update();
        win::processMessages();
        auto shot = std::make_unique<Shot>(plan->Handle());
        week = TRect(plan->DayX(0), 25, plan->DayX(7), 49);
        month = TRect(plan->DayX(0), 0, plan->DayX(28), 24);
        return shot;
    };
    TRect week, month;
    auto narrow = shoot(11, week, month);
    EXPECT_EQ(narrow->dark(week), 0);
    int shortMonth = narrow->dark(month);
    EXPECT_GT(shortMonth, 0) << "2.21";
    // dark() takes its rectangle by reference, so it sees the week as shoot() has just set it.
    // Together with the 19 pixels below, this puts the limit above 14.
    EXPECT_EQ(shoot(14, week, month)->dark(week), 0);
    auto wide = shoot(19, week, month);
    EXPECT_GT(wide->dark(week), 0);
    // Twice the dark pixels of the short form can only come from a longer text, so the switch is
    // seen without reading the letters.
    EXPECT_GT(wide->dark(month), 2 * shortMonth) << "Luty 2021";
}

TEST_F(Plan_pixels, SummariesAreHatchedBracketsAndEmptyOnesDrawNothing) {
    TColor colour = TColorOf(0x40A0E0);
    // Row 0 has a summary without a colour and an empty one from day 10 to day 10; row 1 has a
    // coloured one over the same days as the first, for comparison.
    build({work(2, 8, 1, clNone, 1), work(10, 10, 2, colour, 1)}, {work(2, 8, 3, colour, 1)});
    Shot shot(plan->Handle());
    TRect plain = plan->Rows[0]->Works[0].Rect(0);
    plain.top += 3;
    EXPECT_GT(shot.count(plain, 0xD2D2D2), 10) << "no colour: light grey hatches";
    // The lighter shade is the background of a coloured summary; without a colour there must be
    // none.
    EXPECT_EQ(shot.count(plain, resolve_color(shade_color(colour, 20))), 0);
    TRect coloured = plan->Rows[1]->Works[0].Rect(0);
    coloured.top += 3;
    EXPECT_GT(shot.count(coloured, resolve_color(shade_color(colour, 20))), 10) << "an opaque background";
    EXPECT_GT(shot.count(coloured, resolve_color(shade_color(colour, -40))), 10) << "hatches and outline";
    TRect empty = plan->Rows[0]->Works[1].Rect(0);
    // The work covers no days, so its rectangle is widened by 6 pixels on both sides to catch
    // anything drawn around that spot.
    empty.Inflate(6, 0);
    EXPECT_EQ(shot.count(empty, resolve_color(shade_color(colour, -40))), 0);
}

TEST_F(Plan_pixels, MilestonesAndConstraintMarks) {
    TWork critical = work(4, 4, 1);
    critical.Critical = true;
    TWork late = work(8, 16, 3, TColorOf(0x60C080));
    // A bar over days 8 to 16 with limits at 10 and 14 has three parts: too early, free, and too
    // late.
    late.EarliestStart = 10;
    late.Deadline = 14;
    build({critical, work(6, 6, 2)}, {late});
    Shot shot(plan->Handle());
    int y = middleOf(0);
    // A third of the row height is the distance from the middle of the diamond to its tip, where
    // the outline is sampled.
    int s = plan->Rows.RowHeight / 3;
    EXPECT_EQ(shot.at(plan->DayX(4) - 1, y), 0x525EFFu);
    EXPECT_EQ(shot.at(plan->DayX(4) - 1 - s, y), 0x1E2DFFu) << "the critical outline";
    EXPECT_EQ(shot.at(plan->DayX(6) - 1, y), 0x808080u);
    TRect r = plan->Rows[1]->Works[0].Rect(0);
    // Counts pure red between two days of the bar, one pixel in from each side so that outlines
    // and day borders stay out.
    auto reds = [&](int fromDay, int toDay) {
        return shot.count(TRect(plan->DayX(fromDay) + 1, r.top + 1, plan->DayX(toDay) - 1, r.bottom - 1),
                          0x0000FF);
    };
    EXPECT_GT(reds(8, 10), 5) << "before the earliest start";
    EXPECT_EQ(reds(11, 13), 0);
    EXPECT_GT(reds(14, 16), 5) << "past the deadline";
    // One row height below y is the middle of row 1. Day 0 is a Saturday, so day 11 is a
    // Wednesday, and it lies in the free part of the bar.
    EXPECT_EQ(shot.at(plan->DayX(11) + 3, y + plan->Rows.RowHeight), 0x60C080u)
        << "a working day in the bar colour";
}

TEST_F(Plan_pixels, LinkRoutesAndTheSlackToTheSecondWork) {
    const COLORREF green = 0x00AA00;
    // Row 0 is empty between days 5 and 12, so pixels sampled there show the links and not a bar.
    build({work(2, 5, 1), work(12, 14, 2)}, {work(8, 10, 3)}, 600);
    // The first end is always the stop of row 0's first work, day 5. Links are added directly to
    // the plan, so each case has to invalidate it before taking a Shot.
    auto link = [&](ZK::TLinkType secondType, int secondDay, int secondRow, int lag, TWork* second) {
        auto* l = plan->Links.Add(new TLink);
        l->First = {ZK::ltStop, 5, 0, 0, &plan->Rows[0]->Works[0]};
        l->Second = {secondType, secondDay, secondRow, 0, second};
        l->Lag = lag;
        l->Color = TColorOf(green);
        l->Plan = plan;
        return l;
    };
    // Stop to start, the second row below: down from the first end, then the slack dotted to day 8.
    link(ZK::ltStart, 8, 1, 0, &plan->Rows[1]->Works[0]);
    plan->Invalidate();
    win::processMessages();
    {
        Shot shot(plan->Handle());
        // A stop is the border before its day, so the end is drawn on the last pixel of day 4, one
        // to the left of DayX(5).
        int x0 = plan->DayX(5) - 1, y0 = middleOf(0), y1 = middleOf(1);
        EXPECT_EQ(shot.at(x0, y0 + 6), green) << "down from the stop end";
        EXPECT_EQ(shot.at(x0 + 2, y0), green) << "the block at the start";
        EXPECT_NE(shot.at(x0 + 6, y0), green) << "no run along the first row";
        // A strip one pixel high that keeps clear of the vertical line on the left and the bar on
        // the right. Some green, but less than its full length, means a dotted line.
        int dotted = shot.count(TRect(x0 + 8, y1, plan->DayX(8) - 2, y1 + 1), green);
        int length = plan->DayX(8) - 2 - (x0 + 8);
        EXPECT_GT(dotted, 0);
        EXPECT_LT(dotted, length) << "dotted";
    }
    // Stop to stop with a lag: along the first row, then down at the lagged day.
    plan->Links.Clear();
    // 5 + 5 is day 10, exactly the second end, so there is no slack left to dot.
    link(ZK::ltStop, 10, 1, 5, &plan->Rows[1]->Works[0]);
    plan->Invalidate();
    win::processMessages();
    {
        Shot shot(plan->Handle());
        int x0 = plan->DayX(5) - 1, x1 = plan->DayX(10) - 1, y0 = middleOf(0);
        // Halfway between days 5 and 10, in the empty part of row 0.
        EXPECT_EQ(shot.at((x0 + x1) / 2, y0), green) << "along the first row";
        EXPECT_EQ(shot.at(x1, y0 + 8), green) << "down to the second row";
    }
    // Two ends in one row, drawn double: dotted grey lines over the row and no start block.
    plan->Links.Clear();
    TLink* same = link(ZK::ltStart, 12, 0, 7, &plan->Rows[0]->Works[1]);
    same->SameRowDouble = true;
    plan->Invalidate();
    win::processMessages();
    {
        Shot shot(plan->Handle());
        int x0 = plan->DayX(5) - 1, x1 = plan->DayX(12) - 1, y0 = middleOf(0);
        // Half the height of a bar. The two lines are looked for three pixels inside its upper and
        // lower edge, in strips one pixel high.
        int inner = (plan->Rows.RowHeight - plan->Rows.RowPadding) / 2;
        EXPECT_GT(shot.count(TRect(x0, y0 - inner + 3, x1, y0 - inner + 4), 0x808080), 5);
        EXPECT_GT(shot.count(TRect(x0, y0 + inner - 4, x1, y0 + inner - 3), 0x808080), 5);
        EXPECT_NE(shot.at(x0 + 2, y0), green) << "no start block";
    }
}

TEST_F(Plan_pixels, HighlightedLinksLieOnTopAndGetAButton) {
    TObjectPtr<TImageList> images = NewObject<TImageList>(nullptr);
    TBitmap glyph(16, 16);
    // A plain colour that the schedule does not otherwise use here, so finding it proves that the
    // image was drawn.
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
    images->Add(&glyph);
    plan->SetImages(images.get());
    plan->SetImageIndex(ZK::TPlan::imLink, 0);
    build({work(2, 5, 1)}, {work(8, 10, 3)});
    auto* l = plan->Links.Add(new TLink);
    l->First = {ZK::ltStop, 5, 0, 0, &plan->Rows[0]->Works[0]};
    l->Second = {ZK::ltStart, 8, 1, 0, &plan->Rows[1]->Works[0]};
    l->Plan = plan;
    // Selecting the work at one end highlights the link, and only then does it get a button.
    plan->SelectWork(&plan->Rows[1]->Works[0]);
    win::processMessages();
    ASSERT_EQ(plan->LinkButtons.size(), 1u);
    TRect button = plan->LinkButtons[0].Rect;
    EXPECT_EQ(plan->LinkButtons.LinkAt(button.left, button.top), l);
    // The right edge no longer belongs to the button.
    EXPECT_EQ(plan->LinkButtons.LinkAt(button.right, button.top), nullptr);
    Shot shot(plan->Handle());
    EXPECT_EQ(shot.at(button.left + 8, button.top + 8), 0xFF00FFu);
    // The plan outlives the local image list, so it has to let go of it before the list is
    // destroyed.
    plan->SetImages(nullptr);
}

TEST_F(Plan_pixels, DuringAColumnResizeThePictureIsReusedAndOnlyTheLineMoves) {
    build({work(2, 5, 1)}, {});
    TRect bar = plan->Rows[0]->Works[0].Rect(0);
    COLORREF before = Shot(plan->Handle()).at(bar.left + 3, bar.top + 3);
    // With dirty content the next paint would rebuild the buffer, and the comparison below would
    // prove nothing.
    ASSERT_FALSE(plan->ContentDirty);

    // The picture in the buffer and the data now differ, which shows whether a paint copied or
    // redrew.
    plan->Rows[0]->Works[0].Color = clBlue; // changed without telling the control
    plan->Mode = 3;
    plan->ResizeX = 300;
    // Forgets earlier calls, so that the list holds only what follows.
    win::clearInvalidations();
    plan->InvalidateRect(0, 0, plan->AreaWidth, plan->AreaHeight);
    win::processMessages();
    {
        Shot shot(plan->Handle());
        EXPECT_EQ(shot.at(bar.left + 3, bar.top + 3), before) << "the buffer was copied, not repainted";
        EXPECT_GT(shot.count(TRect(300, 0, 301, 60), 0x000000), 10) << "the dotted resize line";
        // The strip is 60 pixels high; fewer black pixels than that means gaps, hence a dotted
        // line.
        EXPECT_LT(shot.count(TRect(300, 0, 301, 60), 0x000000), 60);
    }
    auto calls = win::invalidations(plan->Handle());
    // Just the test's own call: painting did not ask for another paint. Without erasing, the
    // background is not cleared first.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].erase);

    plan->Mode = 0;
    // Unlike InvalidateRect above, this has the days redrawn into the buffer, so the blue set
    // earlier appears at last.
    plan->InvalidateDaysPart();
    calls = win::invalidations(plan->Handle());
    EXPECT_EQ(calls.back().rect.left, plan->Columns()->TotalWidth);
    EXPECT_EQ(calls.back().rect.right, plan->AreaWidth);
    EXPECT_FALSE(calls.back().erase);
    win::processMessages();
    EXPECT_EQ(Shot(plan->Handle()).at(bar.left + 3, bar.top + 3), 0xFF0000u);
}

TEST_F(Plan_pixels, DragFeedbackOfLinksMovesAndColumnMoves) {
    build({work(2, 5, 1)}, {work(8, 10, 2)});
    // Sets the mode by hand instead of dragging with the mouse, then repaints; the drag fields
    // must be filled in beforehand.
    auto feedback = [&](uint8_t mode) {
        plan->Mode = mode;
        plan->InvalidateRect(0, 0, plan->AreaWidth, plan->AreaHeight);
        win::processMessages();
        return std::make_unique<Shot>(plan->Handle());
    };
    // From the stop end in row 0 at day 5 to row 1 at day 12, snapped.
    plan->LinkDrag = {ZK::ltStop, 0, 5, 1, 12, true};
    auto link = feedback(1);
    int ox = plan->DayX(5), oy = middleOf(0), ty = middleOf(1), tx = plan->DayX(12);
    EXPECT_EQ(link->at(ox, oy + 4), 0u) << "down from the origin";
    // Halfway between days 5 and 12 lies on the bar of row 1, from 8 to 10, so the line must be
    // drawn over it.
    EXPECT_EQ(link->at((ox + tx) / 2, ty), 0u) << "along the target row";
    // From tx - 4 up to but not including tx + 3 is seven pixels, and so is the height: 49 in all,
    // every one black.
    EXPECT_EQ(link->count(TRect(tx - 4, ty - 3, tx + 3, ty + 4), 0), 49) << "the snapped end";

    // The move frame belongs to the selected work, so the selection that build() cleared has to be
    // set first.
    plan->SelectCell(plan->Rows[0], nullptr);
    plan->SelectWork(&plan->Rows[0]->Works[0]);
    plan->MoveOffset = 3;
    auto move = feedback(2);
    // The bar from day 2 to day 5 shifted by three days, so days 5 to 8; the work itself is
    // unchanged.
    TRect moved = plan->Rows[0]->Works[0].Rect(3);
    EXPECT_EQ(move->at(moved.left + 5, moved.top), 0u) << "the frame of the bar where it would go";

    plan->DropX = 60;
    auto column = feedback(4);
    TRect cells(59, 52, 62, 95); // over the grid cells, clear of the header caption
    EXPECT_EQ(column->count(cells, 0), 3 * 43) << "a solid line three pixels wide";

    plan->Mode = 0;
    plan->Invalidate();
    win::processMessages();
    EXPECT_EQ(Shot(plan->Handle()).count(cells, 0), 0) << "gone with the drag";
}

TEST_F(Plan_pixels, DateMarkersAndThePeriodShowOnlyOverVisibleDays) {
    build({}, {});
    // The date value 3.0 falls on day 3 here. The other two lie before the first and after the
    // last day, and have their own colour so that they can be searched for.
    plan->DateLabels = {{clRed, 3.0}, {clBlue, -40.0}, {clBlue, 400.0}};
    plan->PeriodColor = clLime;
    // The period begins before the first visible day and ends at day 2, so only its last part can
    // show.
    plan->PeriodFirst = -10;
    plan->PeriodLast = 2;
    plan->PeriodShown = true;
    plan->Invalidate();
    win::processMessages();
    Shot shot(plan->Handle());
    TRect days(plan->Columns()->TotalWidth, 0, plan->AreaWidth, plan->AreaHeight);
    EXPECT_EQ(shot.at(plan->DayX(3), 80), 0x0000FFu) << "the marker's line";
    EXPECT_EQ(shot.count(days, 0xFF0000), 0) << "markers outside the days are not drawn";
    // Stops short of day 2, so that the border of the period is not counted.
    EXPECT_GT(shot.count(TRect(plan->DayX(0), 24, plan->DayX(2) - 2, 26), 0x00FF00), 10)
        << "a period that overlaps the days";
}

} // namespace

namespace {

// The one-pixel frame Windows draws round the control: top and left in BorderLo, bottom and right in
// BorderHi of the theme colours, over the header, the rows and the days alike.
TEST_F(Plan_pixels, AOnePixelFrameInTheBorderColours) {
    build({work(2, 6, 20)}, {});
    Shot shot(plan->Handle());
    int w = plan->Width(), h = plan->Height();
    COLORREF lo = COLORREF(ColorToRGB(plan->Colors()->BorderLo()));
    COLORREF hi = COLORREF(ColorToRGB(plan->Colors()->BorderHi()));
    // With equal colours, swapped edges would go unnoticed.
    ASSERT_NE(lo, hi);
    // The corners, 0 and w - 1, are left out because two edges meet there. At 50 the frame runs
    // over the grid column and at w / 2 over the days.
    for (int x : {1, 50, w / 2, w - 2}) {
        EXPECT_EQ(shot.at(x, 0), lo) << x;
        EXPECT_EQ(shot.at(x, h - 1), hi) << x;
    }
    // 10 is beside the header and h / 2 beside the area below it.
    for (int y : {1, 10, h / 2, h - 2}) {
        EXPECT_EQ(shot.at(0, y), lo) << y;
        EXPECT_EQ(shot.at(w - 1, y), hi) << y;
    }
}

} // namespace
