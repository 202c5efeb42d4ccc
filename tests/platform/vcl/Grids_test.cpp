// The VCL grid base: layout with hidden columns and rows, hit tests, the current cell and its
// selection events, scrolling, sizing and moving by mouse, and the string grid's in-place editor.
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/win/Win_input.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Grids : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TStringGrid* grid = new TStringGrid(form.get());
    void SetUp() override {
        form->SetBounds(50, 50, 400, 300);
        grid->SetParent(form.get());
        grid->SetBorderStyle(bsNone);
        grid->SetBounds(0, 0, 300, 200);
        grid->SetColCount(6);
        grid->SetRowCount(20);
        form->Show();
        grid->SetFocus();
    }
    POINT screen(int x, int y) {
        TPoint p = grid->ClientToScreen(TPoint(x, y));
        return POINT{p.x, p.y};
    }
};

TEST_F(Grids, LayoutAndHitTestsSkipHiddenCells) {
    EXPECT_EQ(grid->CellRect(0, 0), TRect(0, 0, 64, 24));
    EXPECT_EQ(grid->CellRect(2, 1), TRect(130, 25, 194, 49));
    grid->SetColWidths(1, -1);
    EXPECT_EQ(grid->CellRect(2, 1), TRect(65, 25, 129, 49));
    EXPECT_TRUE(grid->CellRect(1, 1).IsEmpty());
    int col = 0, row = 0;
    grid->MouseToCell(70, 30, col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    grid->MouseToCell(299, 199, col, row); // past the last visible cell: nothing
    EXPECT_EQ(grid->MouseCoord(2000, 10), (TGridCoord{-1, -1}));
    EXPECT_EQ(grid->VisibleRowCount(),
              6); // above the horizontal scroll bar: 183 / 25, the last one not whole
    grid->SetBorderWidth(1);
    EXPECT_EQ(grid->CellRect(0, 0), TRect(1, 1, 65, 25));
}

TEST_F(Grids, SelectCellIsAskedAgainForACellAHandlerMovesTo) {
    std::vector<std::pair<int, int>> asked;
    grid->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
        asked.push_back({c, r});
        if (r == 3)
            grid->SetRow(4); // a handler that moves on: its own move is asked and stands
        can = r != 5;
    };
    grid->SetRow(3);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}}));
    grid->SetRow(5);
    EXPECT_EQ(grid->Row(), 4);
    win::pressKey(VK_NEXT);
    EXPECT_GT(grid->Row(), 8);
    EXPECT_GT(grid->TopRow(), 1); // scrolled into view
    EXPECT_EQ(GetScrollPos(grid->Handle(), SB_VERT), grid->TopRow() - 1);
}

TEST_F(Grids, ScrollMessagesMoveTheTopRow) {
    int changes = 0;
    grid->OnTopLeftChanged = [&](TObject*) {
        ++changes;
    };
    grid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(grid->TopRow(), 2);
    grid->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    EXPECT_EQ(grid->TopRow(), 11);
    grid->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(grid->TopRow(), 20 - 6); // the last six rows fill the grid
    EXPECT_EQ(changes, 3);
    grid->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(grid->LeftCol(), 2);
}

TEST_F(Grids, ScrollBarsShowWhenTheCellsDoNotFitAndScrollWhenClicked) {
    TRect v = grid->ScrollBarRect(SB_VERT), h = grid->ScrollBarRect(SB_HORZ);
    EXPECT_EQ(v, TRect(300 - 17, 0, 300, 200 - 17));
    EXPECT_EQ(h, TRect(0, 200 - 17, 300 - 17, 200));
    EXPECT_EQ(grid->ClientWidth(), 300 - 17);
    win::click(screen(v.left + 8, v.bottom - 8)); // the down arrow
    EXPECT_EQ(grid->TopRow(), 2);
    win::advanceClock(1000);
    win::click(screen(v.left + 8, v.bottom - 30)); // the track below the thumb: a page
    EXPECT_EQ(grid->TopRow(), 2 + 6);
    win::advanceClock(1000);
    win::click(screen(h.right - 8, h.top + 8)); // the right arrow
    EXPECT_EQ(grid->LeftCol(), 2);
    // Fewer rows and narrower columns: no bars, the whole grid is client area.
    grid->SetRowCount(3);
    grid->SetDefaultColWidth(40);
    EXPECT_TRUE(grid->ScrollBarRect(SB_VERT).IsEmpty());
    EXPECT_TRUE(grid->ScrollBarRect(SB_HORZ).IsEmpty());
    EXPECT_EQ(grid->ClientWidth(), 300);
}

TEST_F(Grids, ColumnsAreSizedAndMovedWithTheMouse) {
    grid->SetOptions(grid->Options() | goColSizing | goColMoving);
    win::mouseDown(screen(64, 10)); // the border after column 0, in the fixed row
    win::mouseMove(screen(90, 10), win::NoShift);
    win::mouseUp(screen(90, 10));
    EXPECT_EQ(grid->ColWidths(0), 90);
    grid->SetCells(2, 1, u"two");
    std::vector<std::pair<int, int>> moves;
    grid->OnColumnMoved = [&](TObject*, int from, int to) {
        moves.push_back({from, to});
    };
    TRect c2 = grid->CellRect(2, 0), c3 = grid->CellRect(3, 0);
    win::advanceClock(1000); // no double click
    win::mouseDown(screen(c2.left + 20, 10));
    win::mouseUp(screen(c3.left + 20, 10));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(grid->Cells(3, 1), u"two");
}

// A grid whose row drags are allowed or refused by its owner.
class Asking_grid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    bool allow = true;
    int asked = 0;

protected:
    bool BeginRowDrag(int&, int&, const TPoint&) override {
        ++asked;
        return allow;
    }
};

TEST_F(Grids, RowsDraggedByTheFixedColumnAskFirstAndMarkTheirPlace) {
    auto* rows = new Asking_grid(form.get());
    rows->SetParent(form.get());
    rows->SetBounds(0, 0, 300, 200);
    rows->SetRowCount(20);
    rows->SetOptions(rows->Options() | goRowMoving);
    std::vector<std::pair<int, int>> moves;
    rows->OnRowMoved = [&](TObject*, int from, int to) {
        moves.push_back({from, to});
    };
    auto at = [&](int row) {
        TRect r = rows->CellRect(0, row);
        TPoint p = rows->ClientToScreen(TPoint(r.left + 10, (r.top + r.bottom) / 2));
        return POINT{p.x, p.y};
    };
    win::advanceClock(1000);
    win::mouseDown(at(2));
    EXPECT_EQ(rows->asked, 1);
    win::mouseMove(at(4));
    EXPECT_EQ(rows->MovePos(), 4);
    win::mouseUp(at(4));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{2, 4}}));
    // Refused: nothing moves.
    rows->allow = false;
    win::advanceClock(1000);
    win::mouseDown(at(2));
    EXPECT_EQ(rows->GridState(), gsNormal);
    win::mouseUp(at(4));
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(Grids, StringGridEditsInPlace) {
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(1, 1, u"old");
    win::pressKey(VK_F1 + 1); // F2
    ASSERT_TRUE(grid->EditorMode());
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->Visible());
    EXPECT_EQ(grid->InplaceEditor()->BoundsRect(), grid->CellRect(1, 1));
    win::typeText(u"new");
    win::pressKey(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), u"new");
    EXPECT_TRUE(grid->Focused());
    win::typeText(u"x"); // typing opens the editor with the character
    EXPECT_EQ(grid->InplaceEditor()->Text(), u"x");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(grid->Cells(1, 1), u"new");
    grid->SetCells(1, 0, u"Name");
    grid->SetCells(2, 2, u"Slab");
    auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "string-grid.png";
    std::filesystem::create_directories(png.parent_path());
    EXPECT_TRUE(form->SaveToPng(UnicodeString(png.u16string())));
}

} // namespace
