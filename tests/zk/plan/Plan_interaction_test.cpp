// The schedule driven by simulated input: drawing links from work ends, moving works, resizing and moving
// columns, panning, auto-scroll, the wheel and the keys, the popups, the in-place editors and the hint.
#include "Plan_fixture.h"
#include "Plan_images.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dateutils.h"
#include "platform/win/Gdi.h"
#include "platform/win/Win_input.h"
#include "platform/win/Win_scroll.h"
#include "tests/support/Scripted_input.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/plan/Zk_column_dialog.h"

#include <cmath>
#include <map>

namespace {

using ZK::TCell;
using ZK::TColumn;
using ZK::TEditorValue;
using ZK::TWork;

// Drives a shown schedule with simulated mouse and keyboard input and checks what it reports to
// its owner. SetUp fills five columns and twenty rows, and the event handlers record links, moves
// and finished edits without applying them, so the tests see the control's requests alone. Control
// state is read while a gesture is still under way: Mode is 0 at rest, 1 while a link is drawn, 2
// while a work moves, 4 while a column header is dragged and 5 while the day balloon shows. Input
// goes through screen coordinates and the focused window, so the form is shown and focused before
// a test begins.
struct Plan_input : Plan_fixture {
    TColumn *name = nullptr, *text = nullptr, *number = nullptr, *date = nullptr, *done = nullptr;
    std::map<std::pair<int, int>, std::u16string> texts; // by row and column index
    std::map<int, bool> checked;
    struct Link {
        uint32_t first;
        ZK::TLinkType firstType;
        uint32_t second;
        ZK::TLinkType secondType;
    };
    std::vector<Link> links;
    std::vector<std::pair<uint32_t, int>> moves;
    struct Exit {
        int row;
        TColumn* column;
        TEditorValue value;
    };
    std::vector<Exit> exits;
    bool acceptExit = true;
    Smp_Node_Ex* top = nullptr;

    void SetUp() override {
        Plan_fixture::SetUp();
        name = addColumn(u"Nazwa", 120);
        name->SetDrawTree(true);
        text = addColumn(u"Opis", 80);
        text->Editor = ZK::etText;
        number = addColumn(u"Ilość", 60);
        number->Editor = ZK::etNumber;
        date = addColumn(u"Początek", 90);
        date->Editor = ZK::etDateTime;
        done = addColumn(u"Gotowe", 50);
        done->Editor = ZK::etBool;
        top = node(100);
        for (uintptr_t i = 1; i < 20; ++i)
            node(100 + i, top);
        // Row i has Data 100 + i, so these fill rows 0 to 3: a summary with Id 10, two bars with
        // 11 and 12, and a milestone with 13. The rows from 4 on have no works.
        works[100] = {work(2, 20, 10, clNone, 1)};
        works[101] = {work(2, 6, 11)};
        works[102] = {work(9, 14, 12)};
        works[103] = {work(16, 16, 13)};
        texts[{1, 1}] = u"Fundamenty";
        texts[{1, 2}] = u"12";
        texts[{1, 3}] = u"2020-03-02";
        texts[{2, 1}] = u"Ściany nośne z bloczków";
        plan->OnCellSetData = [this](TObject*, TCell& cell) {
            // The key uses the column's present index, so after a column is moved the texts stay
            // with the position and do not follow the column.
            auto it = texts.find({cell.Row->Index, cell.Column->Index()});
            cell.Text = it == texts.end() ? u"" : it->second;
            cell.Checked = checked[cell.Row->Index];
        };
        plan->OnSetLink = [this](TObject*, TWork* a, ZK::TLinkType at, TWork* b, ZK::TLinkType bt) {
            // The Ids are kept instead of the pointers, so a record can still be compared if the
            // rows are filled again.
            links.push_back({a->Id, at, b->Id, bt});
        };
        plan->OnMoveWork = [this](TObject*, TWork* w, int offset) {
            moves.emplace_back(w->Id, offset);
        };
        plan->OnEditorExit = [this](TObject*, ZK::TRow* row, TColumn* column, const TEditorValue& value) {
            exits.push_back({row->Index, column, value});
            // The return value decides whether the edit may end: false keeps the editor open with
            // what was typed.
            return acceptExit;
        };
        plan->Days.SetMin(0);
        plan->Days.SetMax(200);
        plan->SetRoot(top);
        place(900, 218);
        form->SetBounds(0, 0, 900, 218);
        form->Show();
        // Keys go to the focused window, so the schedule takes the focus, and the pending messages
        // are handled before the first input of a test.
        plan->SetFocus();
        win::processMessages();
    }

    POINT at(int x, int y) const {
        // Simulated input takes screen coordinates, while the tests reckon in the control's client
        // pixels.
        TPoint p = plan->ClientToScreen(TPoint(x, y));
        return POINT{p.x, p.y};
    }
    // Top is not limited to the window, so a row scrolled out of view gives a point outside it.
    // The result holds only until the rows scroll.
    int mid(int row) const { return plan->Rows[row]->Top() + plan->Rows.RowHeight / 2; }
    int cellX(TColumn* c) const { return c->Left + c->Width() / 2; }
    // A press, moves in steps to the end point, and the release there.
    void drag(int x0, int y0, int x1, int y1, std::function<void()> during = nullptr) {
        win::mouseDown(at(x0, y0));
        // Multiplying before dividing makes the fourth step land exactly on the end point,
        // whatever the distance.
        for (int i = 1; i <= 4; ++i)
            win::mouseMove(at(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4));
        // The callback runs with the button still down, the only time when the state of the drag
        // can be seen.
        if (during)
            during();
        win::mouseUp(at(x1, y1));
    }
    void select(int row) {
        // A null column puts the current cell in the days part, where works are selected.
        plan->SelectCell(plan->Rows[row], nullptr);
        plan->SelectWork(&plan->Rows[row]->Works[0]);
    }
    TWork& workOf(int row) const { return plan->Rows[row]->Works[0]; }
    void snapshot(const char* file) {
        // The control is repainted first, so the picture shows the present state of the drag and
        // not an earlier painting.
        plan->Invalidate();
        win::processMessages();
        HBITMAP shot = win::snapshotWindow(plan->Handle());
        std::string error;
        EXPECT_TRUE(win::writePng(shot, std::string(METROLIS_BINARY_DIR "/") + file, &error)) << error;
        DeleteObject(shot);
    }
};

TEST_F(Plan_input, DraggingFromAnEndOfTheSelectedWorkLinksItToAnotherWorksEnd) {
    struct Case {
        int fromDay;
        ZK::TLinkType from;
        int toRow, toDay;
        ZK::TLinkType to;
    } cases[] = {{6, ZK::ltStop, 2, 9, ZK::ltStart}, {2, ZK::ltStart, 2, 14, ZK::ltStop}};
    for (const Case& c : cases) {
        links.clear();
        // Only an end of the selected work starts a link. A press on another work selects and
        // moves that one instead.
        select(1);
        // Dropped a little beside the end: the target snaps to it while dragging.
        drag(plan->DayX(c.fromDay), mid(1), plan->DayX(c.toDay) + 30, mid(c.toRow), [&] {
            EXPECT_EQ(plan->Mode, 1);
            EXPECT_EQ(plan->LinkDrag.EndType, c.from);
            EXPECT_TRUE(plan->LinkDrag.Snapped);
            EXPECT_EQ(plan->LinkDrag.TargetDay, c.toDay);
            EXPECT_EQ(plan->LinkDrag.TargetRow, c.toRow);
            // One case is enough for the picture, and the second would overwrite the same file.
            if (c.from == ZK::ltStop)
                snapshot("plan_drag_link.png");
        });
        EXPECT_EQ(plan->Mode, 0);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].first, 11u);
        EXPECT_EQ(links[0].firstType, c.from);
        EXPECT_EQ(links[0].second, 12u);
        EXPECT_EQ(links[0].secondType, c.to);
    }
}

TEST_F(Plan_input, ALinkDroppedOnTheSameWorkOnNoEndOrOutsideTheRowsFiresNothing) {
    select(1);
    drag(plan->DayX(6), mid(1), plan->DayX(2), mid(1));  // its own start
    // The drop is far more than 60 pixels right of the bar's stop at day 14, so there is nothing
    // to snap to.
    drag(plan->DayX(6), mid(1), plan->DayX(30), mid(2)); // no work end near
    drag(plan->DayX(6), mid(1), plan->DayX(9), 10);      // over the header: no row
    EXPECT_TRUE(links.empty());
    // Esc ends a drag without an event.
    select(1);
    win::mouseDown(at(plan->DayX(6), mid(1)));
    win::mouseMove(at(plan->DayX(9), mid(2)));
    // The button is still down when Esc is pressed, so the release that follows must find no drag
    // left to finish.
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(plan->Mode, 0);
    win::mouseUp(at(plan->DayX(9), mid(2)));
    EXPECT_TRUE(links.empty());
}

TEST_F(Plan_input, AFirstPressOnAWorkSelectsAndMovesItAndTheReleaseTellsTheDays) {
    // The point lies two days and three pixels into the bar of days 9 to 14, clear of the bands at
    // its ends, so the press means moving.
    int x = plan->DayX(11) + 3;
    drag(x, mid(2), x - 3 * plan->Days.DayWidth, mid(2), [&] {
        EXPECT_EQ(plan->SelectedWork, &workOf(2));
        EXPECT_EQ(plan->Mode, 2);
        // Three day widths to the left are 57 pixels, which gives an offset of -3 days. It is
        // reported once, at the release.
        EXPECT_EQ(plan->MoveOffset, -3);
        snapshot("plan_drag_move.png");
    });
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(12u, -3));
    // Back where it began: no event.
    drag(x, mid(2), x + 2, mid(2));
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(Plan_input, WhileReadOnlyPressesSelectWorksButNeitherMoveNorLinkNorOpenMenusOrEditors) {
    plan->ReadOnly = true;
    auto* menu = new TPopupMenu(form.get());
    plan->SetPopup(ZK::TPlan::ppWork, menu);
    plan->SetPopup(ZK::TPlan::ppGrid, menu);
    // The list of requests is shared and outlives a test, so it is emptied before anything is
    // counted.
    PopupRequests().clear();
    drag(plan->DayX(4), mid(1), plan->DayX(1), mid(1));
    EXPECT_EQ(plan->SelectedWork, &workOf(1));
    // The work is selected by now, so without ReadOnly this drag from its stop to the start of the
    // next work would draw a link.
    drag(plan->DayX(6), mid(1), plan->DayX(9), mid(2));
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(links.empty());
    win::click(at(plan->DayX(4), mid(1)), win::MouseButton::Right);
    win::click(at(cellX(text), mid(1)), win::MouseButton::Right);
    win::click(at(cellX(text), mid(1)));
    EXPECT_TRUE(PopupRequests().empty());
    EXPECT_EQ(plan->Editor, nullptr);
}

TEST_F(Plan_input, RightClicksOpenTheMenuOfWhatIsUnderTheMouse) {
    TPopupMenu* menus[ZK::TPlan::ppCount];
    for (int i = 0; i < ZK::TPlan::ppCount; ++i) {
        // Each part gets a menu of its own, so that a request also tells which part was
        // recognised.
        menus[i] = new TPopupMenu(form.get());
        plan->SetPopup(i, menus[i]);
    }
    struct Case {
        int x, row;
        TPopupMenu* menu;
        int markedDay;
    } cases[] = {
        {plan->DayX(4), 1, menus[ZK::TPlan::ppWork], -1},
        {plan->DayX(10), 0, nullptr, -1}, // a summary
        {cellX(text), 2, menus[ZK::TPlan::ppGrid], -1},
        {plan->DayX(22) + 5, 2, menus[ZK::TPlan::ppPlan], 22},
        {plan->DayX(22) + 5, 5, nullptr, -1}, // a row without works
    };
    // The order matters for the mark: the fourth case sets day 22, and the fifth has to take it
    // away again.
    for (const Case& c : cases) {
        PopupRequests().clear();
        win::click(at(c.x, mid(c.row)), win::MouseButton::Right);
        if (c.menu) {
            ASSERT_EQ(PopupRequests().size(), 1u) << c.x << " " << c.row;
            EXPECT_EQ(PopupRequests()[0].menu, c.menu);
            // The request carries the screen point of the click itself, not a corner of the cell
            // or the work.
            TPoint screen = plan->ClientToScreen(TPoint(c.x, mid(c.row)));
            EXPECT_EQ(PopupRequests()[0].point, screen);
        } else {
            EXPECT_TRUE(PopupRequests().empty()) << c.x << " " << c.row;
        }
        EXPECT_EQ(plan->MarkedDay, c.markedDay);
        EXPECT_EQ(plan->PinShown, c.markedDay != -1);
    }
    // The lower half of the days header at the day scale: the days menu, on the day under the mouse.
    PopupRequests().clear();
    win::click(at(plan->DayX(7) + 3, 40));
    ASSERT_EQ(PopupRequests().size(), 1u);
    EXPECT_EQ(PopupRequests()[0].menu, menus[ZK::TPlan::ppDays]);
    EXPECT_EQ(plan->MarkedDay, 7);
}

TEST_F(Plan_input, HeaderEdgesResizeColumnsAndHeaderDragsMoveThem) {
    // Within 8 pixels right of a column's left edge: the column before it; never below the minimum.
    drag(text->Left + 5, 20, text->Left + 5 - 30, 20);
    EXPECT_EQ(name->Width(), 90);
    EXPECT_EQ(text->Left, 90);
    // Moving 90 pixels left would bring the width to 0, and it stops at 15.
    drag(text->Left + 2, 20, 2, 20);
    EXPECT_EQ(name->Width(), 15);
    // At a right edge: that column.
    int right = number->Left + number->Width();
    // The width changes by the distance dragged, 60 + 40 = 100, not to the position of the mouse,
    // which began three pixels inside the edge.
    drag(right - 3, 20, right + 37, 20);
    EXPECT_EQ(number->Width(), 100);
    EXPECT_EQ(plan->Columns()->TotalWidth, 15 + 80 + 100 + 90 + 50);
    // The days begin after the new total width, so the first day has moved along with the columns.
    EXPECT_EQ(plan->XToDay(plan->Columns()->TotalWidth + plan->Days.Margin), plan->Days.First);

    // A header dragged more than 8 pixels moves its column onto the column it is dropped on.
    drag(cellX(text), 20, cellX(date), 20, [&] {
        EXPECT_EQ(plan->Mode, 4);
        // Going right, the marker stands at the right edge of the target, because the column will
        // land after it. The columns still have their old places while the button is down.
        EXPECT_EQ(plan->DropX, date->Left + date->Width());
    });
    // Dropping column 1 on column 3 gives it index 3, and the columns passed over move one place
    // left.
    EXPECT_EQ(text->Index(), 3);
    EXPECT_EQ(number->Index(), 1);
    // Dragged back to the left: the marker at the target's left edge.
    drag(cellX(text), 20, cellX(number), 20, [&] { EXPECT_EQ(plan->DropX, number->Left); });
    EXPECT_EQ(text->Index(), 1);
    // Released before passing over any other column's header: nothing moves.
    drag(cellX(text), 20, cellX(text) + 4, 20);
    EXPECT_EQ(text->Index(), 1);
}

TEST_F(Plan_input, DraggingTheEmptyDaysPansTwoDaysPerDayDragged) {
    plan->Days.Scroll(SB_THUMBPOSITION, 50);
    ASSERT_EQ(plan->Days.First, 50);
    // The point is worked out once, while day 50 is first, and both drags start there. Row 5 has
    // no works, so the press cannot catch one.
    int x = plan->DayX(60) + 2;
    drag(x, mid(5), x - 4 * plan->Days.DayWidth, mid(5));
    // Four days to the left add 8, so 50 becomes 58. Three days to the right then take off 6,
    // leaving 52.
    EXPECT_EQ(plan->Days.First, 58);
    drag(x, mid(5), x + 3 * plan->Days.DayWidth, mid(5));
    EXPECT_EQ(plan->Days.First, 52);
    EXPECT_EQ(plan->Mode, 0);
}

TEST_F(Plan_input, DrawingALinkNearAnEdgeScrollsUntilTheRelease) {
    select(1);
    // The press and the moves are sent one by one, since the button has to stay down while the
    // clock advances.
    win::mouseDown(at(plan->DayX(6), mid(1)));
    win::mouseMove(at(plan->AreaWidth - 20, mid(2)));
    ASSERT_NE(plan->Timer, nullptr);
    EXPECT_EQ(plan->Timer->Interval(), 100u);
    win::mouseMove(at(plan->AreaWidth - 5, mid(2)));
    EXPECT_EQ(plan->Timer->Interval(), 10u) << "nearer the edge, faster";
    int first = plan->Days.First;
    // At an interval of 10 the clock passes three ticks in 35 ms, and each one scrolls by a day.
    win::advanceClock(35);
    EXPECT_EQ(plan->Days.First, first + 3);
    // Each tick aims the link at the day under the mouse, then scrolls on by one.
    EXPECT_EQ(plan->LinkDrag.TargetDay + 1, plan->XToDay(plan->AreaWidth - 5 + plan->Days.DayWidth / 2));
    win::mouseMove(at(plan->DayX(first + 10), plan->AreaHeight - 10));
    EXPECT_TRUE(plan->ScrollVertical);
    // Away from all the edges the timer is removed, not just slowed down.
    win::mouseMove(at(plan->DayX(first + 10), mid(3)));
    EXPECT_EQ(plan->Timer, nullptr);
    win::mouseMove(at(plan->AreaWidth - 20, mid(2)));
    ASSERT_NE(plan->Timer, nullptr);
    win::mouseUp(at(plan->AreaWidth - 20, mid(2)));
    EXPECT_EQ(plan->Timer, nullptr);
}

TEST_F(Plan_input, TheWheelMovesTheCurrentRowAndWithCtrlScrollsTheDays) {
    plan->SelectCell(plan->Rows[5], text);
    POINT p = at(plan->DayX(10), mid(5));
    // Each notch moves the current row by one, so two notches toward the user go from 5 to 7.
    win::mouseWheel(p, -2);
    EXPECT_EQ(plan->CurrentRow->Index, 7);
    win::mouseWheel(p, 1);
    EXPECT_EQ(plan->CurrentRow->Index, 6);
    plan->Days.Step = 7;
    // At seven days per day width the window spans some 170 days, so a maximum of 200 would hold
    // First below the 44 expected here.
    plan->Days.SetMax(1000);
    plan->Days.Scroll(SB_THUMBPOSITION, 30);
    win::mouseWheel(p, -2, win::Ctrl);
    // With Ctrl a notch scrolls by one Step: 30 + 2 * 7 = 44, then 44 - 7 = 37. The current row
    // stays where it was.
    EXPECT_EQ(plan->Days.First, 44);
    win::mouseWheel(p, 1, win::Ctrl);
    EXPECT_EQ(plan->Days.First, 37);
    EXPECT_EQ(plan->CurrentRow->Index, 6);
}

TEST_F(Plan_input, KeysMoveTheCurrentCellAndRightPastTheLastColumnSelectsTheFirstWork) {
    plan->SelectCell(plan->Rows[0], text);
    struct Step {
        UINT key;
        int row;
        TColumn* column;
    } steps[] = {
        {VK_DOWN, 1, text},  {VK_NEXT, 7, text},  {VK_NEXT, 13, text},    {VK_PRIOR, 7, text},
        {VK_END, 19, text},  {VK_HOME, 0, text},  {VK_UP, 0, text},       {VK_RIGHT, 0, number},
        {VK_LEFT, 0, text},  {VK_LEFT, 0, text},  {VK_DOWN, 1, text},     {VK_RIGHT, 1, number},
        {VK_RIGHT, 1, date}, {VK_RIGHT, 1, done}, {VK_RIGHT, 1, nullptr},
    };
    // The steps run on from one another. A page is six rows, so row 1 goes to 7 and 13, Home and
    // End keep the column, and Up on row 0 stays there. The second Left stays on the text column
    // and does not enter the tree column.
    for (const Step& s : steps) {
        win::pressKey(s.key);
        ASSERT_NE(plan->CurrentRow, nullptr);
        EXPECT_EQ(plan->CurrentRow->Index, s.row) << s.key;
        EXPECT_EQ(plan->CurrentColumn, s.column) << s.key;
    }
    EXPECT_EQ(plan->SelectedWork, &workOf(1));
    // From the days part Left goes back to the last column, and deselects the work.
    win::pressKey(VK_LEFT);
    EXPECT_EQ(plan->CurrentColumn, done);
    EXPECT_EQ(plan->SelectedWork, nullptr);
}

TEST_F(Plan_input, ASecondClickEditsTheTextAndEnterTabOrEscEndTheEdit) {
    struct Case {
        UINT key;
        bool typed;
        bool fires;
    } cases[] = {
        {VK_RETURN, true, true}, {VK_TAB, true, true}, {VK_ESCAPE, true, false}, {VK_RETURN, false, false}};
    for (const Case& c : cases) {
        exits.clear();
        POINT cell = at(cellX(text), mid(1));
        win::click(cell);
        // The first click makes the cell current, and only a click on the current cell opens its
        // editor.
        EXPECT_EQ(plan->Editor, nullptr) << "the first click only selects";
        win::click(cell);
        ASSERT_EQ(plan->Editor, plan->TextEditor);
        EXPECT_TRUE(plan->TextEditor->Focused());
        // The editor is one pixel narrower and lower than the cell of 80 by 24, which leaves the
        // right and bottom edges of the cell uncovered.
        EXPECT_EQ(plan->TextEditor->BoundsRect(),
                  TRect(text->Left, plan->Rows[1]->Top(), text->Left + 79, plan->Rows[1]->Top() + 23));
        EXPECT_EQ(plan->TextEditor->Text(), u"Fundamenty");
        if (c.typed) {
            plan->TextEditor->SelectAll();
            win::typeText(u"Ławy");
        }
        win::pressKey(c.key);
        EXPECT_EQ(plan->Editor, nullptr) << c.key;
        EXPECT_FALSE(plan->TextEditor->Visible());
        EXPECT_TRUE(plan->Focused());
        // The event needs a changed text and a key other than Esc. Enter on an untouched text
        // closes the editor silently.
        ASSERT_EQ(exits.size(), c.fires ? 1u : 0u) << c.key;
        if (c.fires) {
            EXPECT_EQ(exits[0].row, 1);
            EXPECT_EQ(exits[0].column, text);
            EXPECT_EQ(exits[0].value.Type, ZK::etText);
            EXPECT_EQ(exits[0].value.Text, u"Ławy");
        }
        // Leaving the cell makes the first click of the next case a selecting one again.
        plan->SelectCell(plan->Rows[0], nullptr);
    }
}

TEST_F(Plan_input, TheOwnerRefusingTheValueKeepsTheEditorOpen) {
    acceptExit = false;
    plan->SelectCell(plan->Rows[1], text);
    win::pressKey(VK_RETURN);
    ASSERT_EQ(plan->Editor, plan->TextEditor);
    // The editor opened with the whole old text selected, so the typed letter replaces it.
    win::typeText(u"X");
    win::pressKey(VK_RETURN);
    // The owner was asked and refused, so the event is counted although the editor stays open with
    // the typed text.
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_EQ(plan->Editor, plan->TextEditor);
    EXPECT_EQ(plan->TextEditor->Text(), u"X");
    acceptExit = true;
    win::pressKey(VK_RETURN);
    EXPECT_EQ(plan->Editor, nullptr);
}

TEST_F(Plan_input, TypingOnACellOpensItsEditorWithTheCharacter) {
    plan->SelectCell(plan->Rows[3], text);
    // The key is pressed without Shift, so the cell gets a small letter. The key that opens the
    // editor is not lost but becomes its first character.
    win::pressKey('K');
    ASSERT_EQ(plan->Editor, plan->TextEditor);
    EXPECT_EQ(plan->TextEditor->Text(), u"k");
    win::pressKey(VK_RETURN);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].value.Text, u"k");
}

TEST_F(Plan_input, TheNumberAndDateEditorsHandTheirTypedValues) {
    plan->SelectCell(plan->Rows[1], number);
    win::pressKey(VK_RETURN);
    ASSERT_EQ(plan->Editor, plan->NumberEditor);
    EXPECT_EQ(plan->NumberEditor->Text(), u"12");
    EXPECT_EQ(plan->EditValue.Number, 12);
    plan->NumberEditor->SelectAll();
    win::typeText(u"4a2");
    win::pressKey(VK_RETURN);
    ASSERT_EQ(exits.size(), 1u);
    // The value arrives as a number in its own field, so the owner need not parse the text.
    EXPECT_EQ(exits[0].value.Number, 42) << "letters are not typed into a number";

    // An empty number cell starts at 0; an unchanged one fires nothing.
    plan->SelectCell(plan->Rows[2], number);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(plan->EditValue.Number, 0);
    win::pressKey(VK_ESCAPE);

    plan->SelectCell(plan->Rows[1], date);
    win::pressKey(VK_RETURN);
    ASSERT_EQ(plan->Editor, plan->DatePicker);
    EXPECT_EQ(plan->DatePicker->Date(), EncodeDate(2020, 3, 2));
    // The picker takes the arrow key while it is open, so Up changes the date and the current row
    // stays.
    win::pressKey(VK_UP); // a day later
    win::pressKey(VK_TAB);
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[1].value.Type, ZK::etDateTime);
    EXPECT_EQ(exits[1].value.Date, EncodeDate(2020, 3, 3));
    // A text that is no date starts at today.
    plan->SelectCell(plan->Rows[4], date);
    win::pressKey(VK_RETURN);
    // The whole part of a TDateTime is the day, so floor drops the time of day.
    EXPECT_EQ(plan->EditValue.Date, std::floor(Now()));
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(exits.size(), 2u);
}

TEST_F(Plan_input, ABooleanCellHandsItsInvertedValueAtOnceWithoutAnEditor) {
    checked[2] = true;
    // The first click only makes the cell current. The second click, Space and Enter then give one
    // event each, three in all.
    win::click(at(cellX(done), mid(2)));
    win::click(at(cellX(done), mid(2)));
    win::pressKey(VK_SPACE);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(plan->Editor, nullptr);
    ASSERT_EQ(exits.size(), 3u);
    for (const Exit& e : exits) {
        EXPECT_EQ(e.value.Type, ZK::etBool);
        // The handler does not store the value, so the cell stays checked and each event offers
        // the same inverted value, false.
        EXPECT_FALSE(e.value.Checked);
        EXPECT_EQ(e.column, done);
    }
    EXPECT_TRUE(checked[2]) << "the owner changes the cell";
}

TEST_F(Plan_input, AReadOnlyCellOrColumnWithoutAnEditorOpensNothing) {
    // The handler replaces the one from SetUp, so the option is the only thing it sets on a cell.
    plan->OnCellSetData = [](TObject*, TCell& cell) {
        cell.Options |= TCell::coReadOnly;
    };
    plan->SelectCell(plan->Rows[1], text);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(plan->Editor, nullptr);
    // Without the handler the cell is no longer read-only, so the second refusal rests on the
    // column's Editor alone.
    plan->OnCellSetData = nullptr;
    text->Editor = ZK::etMultiLine;
    win::pressKey(VK_RETURN);
    EXPECT_EQ(plan->Editor, nullptr);
    EXPECT_TRUE(exits.empty());
}

TEST_F(Plan_input, ACellTooNarrowForItsTextShowsItInTheHint) {
    // The text of 23 characters does not fit the column of 80 pixels, while the ten of the row
    // above do.
    win::mouseMove(at(cellX(text), mid(2)));
    ASSERT_TRUE(plan->HintShown);
    EXPECT_TRUE(plan->Hint()->Active());
    EXPECT_EQ(plan->Hint()->Caption(), u"Ściany nośne z bloczków");
    EXPECT_EQ(plan->HintRow, plan->Rows[2]);
    TPoint origin = plan->ClientToScreen(TPoint(0, 0));
    // The hint starts one pixel left of and above the cell, so it covers the cell and grows to the
    // right.
    EXPECT_EQ(plan->Hint()->Left(), origin.x + text->Left - 1);
    EXPECT_EQ(plan->Hint()->Top(), origin.y + plan->Rows[2]->Top() - 1);
    EXPECT_GT(plan->Hint()->Width(), text->Width());
    // A text that fits, the days part and a press hide it.
    win::mouseMove(at(cellX(text), mid(1)));
    EXPECT_FALSE(plan->HintShown);
    win::mouseMove(at(cellX(text), mid(2)));
    EXPECT_TRUE(plan->HintShown);
    // The mouse has not left the narrow cell, so it is the press alone that takes the hint away.
    win::click(at(cellX(text), mid(2)));
    EXPECT_FALSE(plan->HintShown);
    EXPECT_FALSE(plan->Hint()->Active());
}

TEST_F(Plan_input, TheHeaderButtonOpensTheColumnDialogAndTheTreeSignFoldsARow) {
    testing_support::Script user;
    bool shown = false;
    // The answer is queued before the click, because a modal dialog keeps the click from returning
    // until it is closed.
    user.then([&] {
        auto* d = dynamic_cast<ZK::TColumnDialog*>(Screen->ActiveForm());
        shown = d != nullptr;
        if (d)
            d->SetModalResult(mrCancel);
    });
    win::click(at(plan->ButtonRect.left + 5, 20));
    EXPECT_TRUE(shown);

    std::vector<Smp_Node_Ex*> signs;
    plan->OnTreeSign = [&](TObject*, Smp_Node_Ex* n) {
        signs.push_back(n);
    };
    ASSERT_EQ(plan->Rows.Count(), 20);
    // The sign of the root is near the left edge of the tree column. Folding the root hides its 19
    // children and leaves one row.
    win::click(at(name->Left + 8, mid(0)));
    EXPECT_EQ(signs, std::vector<Smp_Node_Ex*>{top});
    EXPECT_FALSE(top->is_expanded());
    EXPECT_EQ(plan->Rows.Count(), 1);
}

TEST_F(Plan_input, HoveringTheLowerDaysHeaderShowsTheDayBalloon) {
    // The header is 50 pixels high, so 40 is in its lower half, which has the balloon, and 10 in
    // the upper half, which ends it.
    win::mouseMove(at(plan->DayX(3) + 4, 40));
    EXPECT_EQ(plan->Mode, 5);
    EXPECT_EQ(plan->DayTip.Day, 3);
    EXPECT_FALSE(plan->DayTip.Text.empty());
    win::mouseMove(at(plan->DayX(3) + 4, 10));
    EXPECT_EQ(plan->Mode, 0);
}

} // namespace

namespace {

TEST_F(Plan_input, TheCursorTellsWhatAPressWouldGrab) {
    // The hand and the move cursor belong to the selected work, so the same places on another work
    // keep the default cursor.
    select(1);
    struct Case {
        int x, y;
        TCursor cursor;
    } cases[] = {
        {text->Left + 3, 20, crHSplit},                     // a left edge: the column before
        {name->Left + 3, 20, crDefault},                    // the first column has none before it
        {number->Left + number->Width() - 6, 20, crHSplit}, // a right edge
        {cellX(text), 20, crDefault},                       // the caption
        {plan->DayX(6) + 2, mid(1), crHandPoint},           // an end of the selected work
        {plan->DayX(4), mid(1), crSizeWE},                  // inside it
        {plan->DayX(11), mid(2), crDefault},                // another work
        {cellX(text), mid(3), crDefault},                   // a cell
    };
    for (const Case& c : cases) {
        win::mouseMove(at(c.x, c.y));
        EXPECT_EQ(plan->Cursor, c.cursor) << c.x << "," << c.y;
        // No button is pressed, so hovering may change the cursor but must not begin a gesture.
        EXPECT_EQ(plan->Mode, 0);
    }
}

TEST_F(Plan_input, WindowMessagesEndEditsAndHintsAndAskForArrowsTabsAndCharacters) {
    // The answer is the sum of DLGC_WANTARROWS (1), DLGC_WANTTAB (2) and DLGC_WANTCHARS (128).
    // Without it a dialog would use these keys to move between its controls.
    EXPECT_EQ(plan->Perform(WM_GETDLGCODE), 131);
    plan->SelectCell(plan->Rows[1], text);
    win::pressKey(VK_RETURN);
    ASSERT_EQ(plan->Editor, plan->TextEditor);
    // The text has to change, as an untouched edit would close without an event.
    win::typeText(u"!");
    plan->Perform(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(plan->Editor, nullptr);
    ASSERT_EQ(exits.size(), 1u) << "the scroll applies the edit";
    EXPECT_EQ(plan->Rows.First, 1);

    // The rows go back to the top first, so that row 2 is in its old place for the mouse move.
    plan->Perform(WM_VSCROLL, SB_TOP);
    win::mouseMove(at(cellX(text), mid(2)));
    ASSERT_TRUE(plan->HintShown);
    plan->Perform(WM_MOUSELEAVE);
    EXPECT_FALSE(plan->HintShown);
    EXPECT_FALSE(plan->Hint()->Active());
}

} // namespace
