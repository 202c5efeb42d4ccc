// The schedule's columns, its rebuild from the tree with the selection kept, and the selection itself.
#include "Plan_fixture.h"

#include "platform/vcl/Menus.h"
#include "platform/win/Win_system.h"

namespace {

using ZK::TColumn;
using ZK::TRow;
using ZK::TWork;

using Plan_columns = Plan_fixture;

// Drives a ZK::TPlan through the fixture and checks what it derives: column positions, the rows
// and links SetRoot builds, the ranges of rows and days in view, and the selection. The tests
// build a tree with node(), put works under a node's number in the works map, and let SetRoot turn
// both into rows. Works, OnGetNodeVisible and OnGetLinks are therefore set before SetRoot runs.
// Rows and works are looked up again through plan->Rows after a rebuild, since a pointer taken
// earlier may belong to the previous build.
TEST_F(Plan_columns, LeftAndTotalWidthFollowWidthAndVisibility) {
    TColumn* a = addColumn(u"A", 100);
    TColumn* b = addColumn(u"B", 50);
    TColumn* c = addColumn(u"C", 30);
    EXPECT_EQ(plan->Columns()->TotalWidth, 180);
    EXPECT_EQ(c->Left, 150);

    b->SetVisible(false);
    EXPECT_EQ(a->Left, 0);
    EXPECT_EQ(c->Left, 100);
    EXPECT_EQ(b->Left, 100) << "a hidden column keeps its last Left";
    EXPECT_EQ(plan->Columns()->TotalWidth, 130);
    // The right edge counts as part of the last column: a covers 0 to 100 and c 100 to 130, so 130
    // still hits c and 131 hits nothing.
    EXPECT_EQ(plan->ColumnAt(130), c);
    EXPECT_EQ(plan->ColumnAt(131), nullptr);
    EXPECT_EQ(plan->ColumnAt(100), a) << "the shared edge belongs to the left column";
    EXPECT_EQ(a->NextVisible(), c);
    EXPECT_EQ(c->PreviousVisible(true), a);
    EXPECT_EQ(c->PreviousVisible(false), nullptr) << "the fixed column is not offered";

    b->SetVisible(true);
    b->SetWidth(70);
    EXPECT_EQ(c->Left, 170);
    EXPECT_EQ(plan->Columns()->TotalWidth, 200);
    // Moving c to the front also makes it the fixed column, because that role goes with index 0.
    // The order is now c 0 to 30, a 30 to 130, b 130 to 200, so a is the first column that is not
    // fixed.
    c->SetIndex(0);
    EXPECT_EQ(c->Left, 0);
    EXPECT_EQ(a->Left, 30);
    EXPECT_EQ(plan->Columns()->FirstVisible(false), a);
    EXPECT_EQ(plan->Columns()->LastVisible(true), b);
}

// Setting the mask or the caption measures the column again at once, and the width is the widest
// text plus 4 pixels. The expected values multiply the advance of one W by a character count, so
// they hold only while the control's font gives each character the same width.
TEST_F(Plan_columns, ResetWidthMeasuresCaptionAndMaskInTheControlsFont) {
    TCanvas canvas;
    HDC dc = CreateCompatibleDC(nullptr);
    canvas.SetHandle(dc);
    canvas.Font()->Assign(plan->Font());
    int advance = canvas.TextWidth(u"W");
    // The canvas lets go of the device context before it is deleted, so it never holds a dead
    // handle.
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    ASSERT_GT(advance, 0);

    TColumn* c = addColumn(u"Name", 10);
    c->SetMask(u"0000000000");
    EXPECT_EQ(c->Width(), 10 * advance + 4) << "the mask is wider";
    c->SetCaption(u"A long\r\ncaption");
    EXPECT_EQ(c->Width(), 10 * advance + 4) << "both caption lines are narrower than the mask";
    // The first line has 15 characters against 10 in the mask, so the caption now decides the
    // width.
    c->SetCaption(u"The widest line\r\nx");
    EXPECT_EQ(c->Width(), 15 * advance + 4);
    // A DefaultWidth that is set wins over the measured text when the width is reset.
    c->DefaultWidth = 77;
    c->ResetWidth();
    EXPECT_EQ(c->Width(), 77);
    EXPECT_EQ(plan->Columns()->TotalWidth, 77);
}

// The default of LinkedColumn is -1 and not 0, because 0 is a valid column index. With 0 as the
// default, streaming would leave out a link to the first column and it would be lost on loading.
TEST_F(Plan_columns, ALinkToColumnZeroIsStored) {
    TColumn* c = addColumn(u"A", 10);
    PPropInfo linked = GetPropInfo(*c, "LinkedColumn");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(c->LinkedColumn, -1);
    EXPECT_TRUE(IsDefaultPropValue(*c, linked));
    SetOrdProp(*c, linked, 0);
    EXPECT_FALSE(IsDefaultPropValue(*c, linked)) << "a link to column 0 must be written";
    EXPECT_EQ(GetOrdProp(*c, linked), 0);

    TObjectPtr<ZK::TPlan> copy = NewObject<ZK::TPlan>(nullptr);
    copy->SetColumns(plan->Columns());
    EXPECT_EQ(copy->Columns()->Items(0)->LinkedColumn, 0);
    EXPECT_EQ(copy->Columns()->Items(0)->GetDisplayName(), u"A");
    EXPECT_EQ(GetObjectProp(*plan, GetPropInfo(*plan, "Columns")), plan->Columns());
    EXPECT_TRUE(IsDefaultPropValue(*plan, GetPropInfo(*plan, "Options")));
    EXPECT_TRUE(IsDefaultPropValue(*plan, GetPropInfo(*plan, "LinkImage")));
}

using Plan_rebuild = Plan_fixture;

TEST_F(Plan_rebuild, RefusedNodeGivesNoRowButItsChildrenDo) {
    Smp_Node_Ex* r = node(1);
    Smp_Node_Ex* a = node(2, r);
    node(3, a);
    node(4, r)->set_hidden(true);
    node(5, r);
    // Only node 2 is refused. Its child 3 still gets a row, while node 4 is left out by its own
    // hidden flag, which leaves nodes 1, 3 and 5.
    plan->OnGetNodeVisible = [&](TObject*, Smp_Node_Ex* n, bool& visible) {
        visible = n != a;
    };
    plan->SetRoot(r);
    ASSERT_EQ(plan->Rows.Count(), 3);
    EXPECT_EQ(plan->Rows[0]->Node->Data, 1u);
    EXPECT_EQ(plan->Rows[1]->Node->Data, 3u);
    EXPECT_EQ(plan->Rows[2]->Node->Data, 5u) << "a hidden node is skipped";
    EXPECT_EQ(plan->Rows.NodeRows.at(plan->Rows[1]->Node), 1);
    EXPECT_EQ(plan->CurrentRow, plan->Rows[0]);

    // The count is 3 again but for other rows: node 2 is now accepted and, being collapsed, keeps
    // node 3 out, which leaves 1, 2 and 5.
    a->set_expanded(false);
    plan->OnGetNodeVisible = nullptr;
    plan->SetRoot(r);
    EXPECT_EQ(plan->Rows.Count(), 3) << "a collapsed node hides its children";
}

TEST_F(Plan_rebuild, SetRootNoneEmptiesRowsAndLinksAndKeepsTheColumn) {
    addColumn(u"Fixed", 40);
    TColumn* name = addColumn(u"Name", 80);
    place(600, 200);
    Smp_Node_Ex* r = node(1);
    node(2, r);
    int linkCalls = 0;
    plan->OnGetLinks = [&](TObject*, ZK::TLinks& links) {
        ++linkCalls;
        links.Add(new ZK::TLink);
    };
    plan->SetRoot(r);
    EXPECT_EQ(plan->CurrentColumn, name) << "the first visible column after the fixed ones";
    EXPECT_EQ(plan->Links.Count(), 1);
    EXPECT_EQ(plan->Rows.Last, 2);

    plan->SetRoot(nullptr);
    EXPECT_EQ(plan->Rows.Count(), 0);
    EXPECT_EQ(plan->Links.Count(), 0);
    // The handler ran for the first root only; with no root there is nothing to ask links for.
    EXPECT_EQ(linkCalls, 1);
    EXPECT_EQ(plan->CurrentColumn, name);
    EXPECT_EQ(plan->CurrentRow, nullptr);
    EXPECT_EQ(plan->Rows.Last, 0) << "the ranges follow the empty rows";
    EXPECT_FALSE(plan->PaintSuspended);
}

TEST_F(Plan_rebuild, SelectionIsFoundAgainByTheCopiedDataAndTheWorkId) {
    addColumn(u"Name", 80);
    place(600, 200);
    works[2] = {work(1, 4, 7), work(5, 8, 8)};
    works[3] = {work(2, 3, 0)};
    // Each call makes new nodes with the same numbers, so a row can be matched across rebuilds by
    // its node's data but not by the node's address.
    auto build = [&] {
        Smp_Node_Ex* r = node(1);
        node(2, r);
        node(3, r);
        return r;
    };
    int selectEvents = 0;
    plan->OnSelectWork = [&](TObject*, TWork*) {
        ++selectEvents;
        return true;
    };
    plan->OnSelectCell = [&](TObject*, TRow*, TColumn*) {
        ++selectEvents;
        return true;
    };
    plan->SetRoot(build());
    ASSERT_TRUE(plan->SelectCell(plan->Rows[1], plan->CurrentColumn));
    ASSERT_TRUE(plan->SelectWork(&plan->Rows[1]->Works[1]));
    // The two selections above fire events themselves, so the count restarts here to cover the
    // rebuild alone.
    selectEvents = 0;

    // The owner replaces its tree: the old nodes are freed before the rebuild, which must not read them.
    plan->SetRoot(build());
    ASSERT_EQ(plan->CurrentRow, plan->Rows[1]);
    ASSERT_NE(plan->SelectedWork, nullptr);
    EXPECT_EQ(plan->SelectedWork->Id, 8u);
    EXPECT_EQ(plan->SelectedWork->Row, plan->Rows[1]);
    EXPECT_EQ(selectEvents, 0) << "a rebuild fires no selection events";

    // A work with id 0 is never selected again.
    ASSERT_TRUE(plan->SelectCell(plan->Rows[2], plan->CurrentColumn));
    ASSERT_TRUE(plan->SelectWork(&plan->Rows[2]->Works[0]));
    plan->SetRoot(build());
    EXPECT_EQ(plan->CurrentRow, plan->Rows[2]);
    EXPECT_EQ(plan->SelectedWork, nullptr);
}

TEST_F(Plan_rebuild, LinksOfTheSelectedWorkAreHighlighted) {
    place(600, 200);
    works[2] = {work(1, 4, 7)};
    works[3] = {work(6, 9, 9)};
    Smp_Node_Ex* r = node(1);
    node(2, r);
    node(3, r);
    // The handler points into Rows and their Works, so SetRoot has to build the rows before it
    // asks for links.
    plan->OnGetLinks = [&](TObject* sender, ZK::TLinks& links) {
        auto* p = static_cast<ZK::TPlan*>(sender);
        auto* link = links.Add(new ZK::TLink);
        link->First = {ZK::ltStop, 4, 1, 0, &p->Rows[1]->Works[0]};
        link->Second = {ZK::ltStart, 6, 2, 0, &p->Rows[2]->Works[0]};
        link->Plan = p;
    };
    plan->SetRoot(r);
    EXPECT_FALSE(plan->Links.Item(0)->Highlighted);
    plan->SelectCell(plan->Rows[2], nullptr);
    plan->SelectWork(&plan->Rows[2]->Works[0]);
    EXPECT_TRUE(plan->Links.Item(0)->Highlighted);
    // The handler adds a new link on each rebuild, so the highlight can't carry over and has to be
    // worked out again once the work with id 9 is reselected.
    plan->SetRoot(r);
    EXPECT_TRUE(plan->Links.Item(0)->Highlighted) << "highlighted again for the reselected work";
    plan->SelectWork(nullptr);
    EXPECT_FALSE(plan->Links.Item(0)->Highlighted);
}

struct Plan_selection : Plan_fixture {
    // Two rows shown and painted, with no repaint request pending.
    void showTwoRows() {
        place(600, 200);
        form->Show();
        Smp_Node_Ex* r = node(1);
        node(2, r);
        plan->SetRoot(r);
        win::processMessages();
        // Clearing comes last, because showing the form and setting the root can request repaints
        // of their own. Tests add their columns before calling this for the same reason.
        win::clearInvalidations();
    }
};

TEST_F(Plan_selection, RefusedSelectCellChangesAndRepaintsNothing) {
    TColumn* a = addColumn(u"A", 80);
    TColumn* b = addColumn(u"B", 80);
    showTwoRows();
    plan->OnSelectCell = [](TObject*, TRow*, TColumn*) {
        return false;
    };
    ASSERT_EQ(plan->CurrentColumn, b);
    // The request differs from the current cell in both row and column, so a partly applied change
    // would show in either check.
    EXPECT_FALSE(plan->SelectCell(plan->Rows[1], a));
    EXPECT_EQ(plan->CurrentRow, plan->Rows[0]);
    EXPECT_EQ(plan->CurrentColumn, b);
    EXPECT_TRUE(win::invalidations(plan->Handle()).empty());
}

TEST_F(Plan_selection, SelectCellRepaintsBothRowsWithoutErasing) {
    addColumn(u"A", 80);
    showTwoRows();
    ASSERT_TRUE(plan->SelectCell(plan->Rows[1], nullptr));
    auto calls = win::invalidations(plan->Handle());
    ASSERT_EQ(calls.size(), 2u);
    // The rows start at 50 and are 24 high. The repainted area begins one pixel above the row, so
    // row 0 gives 49 to 74 and row 1 starts at 73.
    EXPECT_EQ(calls[0].rect.top, 50 - 1) << "the old row";
    EXPECT_EQ(calls[0].rect.bottom, 50 + 24);
    EXPECT_EQ(calls[1].rect.top, 74 - 1) << "the new row";
    EXPECT_EQ(calls[1].rect.right, 600);
    for (const auto& call : calls)
        EXPECT_FALSE(call.erase);
}

TEST_F(Plan_selection, MovingPastTheWindowScrollsTheRows) {
    addColumn(u"A", 80);
    place(600, 50 + 4 * 24); // four rows show
    Smp_Node_Ex* r = node(0);
    for (int i = 1; i < 10; ++i)
        node(uintptr_t(i), r);
    works[3] = {work(1, 3, 1)};
    plan->SetRoot(r);
    // Last is one past the final row shown: rows 0 to 3 are in view.
    EXPECT_EQ(plan->Rows.Last, 4);
    plan->MoveDown(5);
    EXPECT_EQ(plan->CurrentRow->Index, 5);
    // The view moves just far enough to show row 5 at the bottom, giving rows 2 to 5. Moving up
    // past the top puts the current row first instead.
    EXPECT_EQ(plan->Rows.First, 2);
    EXPECT_EQ(plan->Rows.Last, 6);
    // A move past either end stops at the last or first row.
    plan->MoveDown(50);
    EXPECT_EQ(plan->CurrentRow->Index, 9);
    EXPECT_EQ(plan->Rows.Last, 10) << "the last row shows and the range ends there";
    plan->MoveUp(8);
    EXPECT_EQ(plan->CurrentRow->Index, 1);
    EXPECT_EQ(plan->Rows.First, 1);
    plan->MoveUp(3);
    EXPECT_EQ(plan->CurrentRow->Index, 0);

    plan->SelectCell(plan->Rows[3], nullptr);
    plan->SelectWork(&plan->Rows[3]->Works[0]);
    plan->MoveDown(1);
    EXPECT_EQ(plan->SelectedWork, nullptr) << "moving the row drops the selected work";
}

TEST_F(Plan_selection, SelectingAWorkOutsideTheDaysScrollsToIt) {
    addColumn(u"A", 100);
    place(100 + 20 + 19 * 10, 200); // ten days show
    plan->Days.SetMax(200);
    works[1] = {work(50, 60, 1), work(-5, -2, 2)};
    plan->SetRoot(node(1));
    EXPECT_EQ(plan->Days.First, 0);
    EXPECT_EQ(plan->Days.Last, 10);
    plan->SelectWork(&plan->Rows[0]->Works[0]);
    // A work right of the view is brought in by its start, placed on the last day shown: 50 + 0 -
    // 10 + 1 = 41, so days 41 to 50 show and the rest of the work stays outside.
    EXPECT_EQ(plan->Days.First, 50 + 0 - 10 + 1);
    EXPECT_EQ(plan->Days.Last, 51);
    // The lower limit has to go below zero first, so that the range may start at a negative day. A
    // work left of the view is brought in by its end: stop -2 puts First at -3, one day before it,
    // and the start at -5 stays out of view.
    plan->Days.SetMin(-20);
    plan->SelectWork(&plan->Rows[0]->Works[1]);
    EXPECT_EQ(plan->Days.First, -3);
}

TEST_F(Plan_selection, MenusAndImagesOfOtherOwnersAreDroppedWhenFreed) {
    auto* menu = new TPopupMenu(nullptr);
    auto* images = new TImageList(nullptr);
    plan->SetPopup(ZK::TPlan::ppWork, menu);
    // The same menu fills two slots, so freeing it once has to clear both.
    plan->SetPopup(ZK::TPlan::ppGrid, menu);
    plan->SetImages(images);
    menu->Free();
    images->Free();
    EXPECT_EQ(plan->Popup(ZK::TPlan::ppWork), nullptr);
    EXPECT_EQ(plan->Popup(ZK::TPlan::ppGrid), nullptr);
    EXPECT_EQ(plan->Images(), nullptr);

    // A menu that outlives the control does not call back into it.
    TObjectPtr<TPopupMenu> survivor = NewObject<TPopupMenu>(nullptr);
    plan->SetPopup(ZK::TPlan::ppPlan, survivor.get());
    // The control goes first and the menu second. There is nothing left to compare, so the test
    // passes if freeing the menu doesn't reach the destroyed control; plan must not be used after
    // this point.
    form.reset();
    survivor.reset();
}

} // namespace
