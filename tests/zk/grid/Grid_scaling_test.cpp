// The work a grid does to fill, paint, scroll, sort, expand and hit-test a large tree grows with the rows
// it is given or shows, never with their square: the grid's own count of placing steps and the cells it
// asks its owner for are compared at 10,000 and at 100,000 rows, nothing is timed.
#include "Grid_fixture.h"

#include "zk/grid/Zk_tree_grid.h"

namespace {

const GRID_COLUMN kColumns[] = {
    {"None", nullptr, nullptr, 18, false},
    {"Name", u"Name", u"888888888888", 0, false},
    {"Qty", u"Qty", u"8888", 0, false},
};

struct Counted_node : Smp_Node {
    explicit Counted_node(int n) : number(n) {}
    int number;
};

struct Work {
    uint64_t placing = 0;
    int cellsAsked = 0;
};

struct Grid_scaling : Grid_fixture<ZK_tree_grid> {
    // A report's shape: groups of ten rows, every group a node with its rows below it.
    Work run(int rows) {
        Smp_Tree tree;
        for (int g = 0; g < rows / 10; ++g) {
            auto* group = new Counted_node(g);
            tree.add_root(group);
            for (int r = 0; r < 9; ++r)
                group->append_child(new Counted_node(rows - g * 10 - r));
        }
        tree.recount();
        INIT_GRID init;
        init.col_count = 3;
        init.row_count = 2;
        init.align_col = 1;
        init.fixed_cols = 1;
        init.fixed_rows = 1;
        init.tree_col = 1;
        auto grid = std::unique_ptr<ZK_tree_grid>(add<ZK_tree_grid>(10, 10, 360, 200));
        grid->setTables(&tables.slots, &tables.elems);
        int asked = 0;
        grid->OnCellData = [&asked](TObject*, GridCellData& cell) {
            ++asked;
            if (auto* n = static_cast<Counted_node*>(cell.row_data); n && cell.col_id > 0)
                cell.text = IntToStr(n->number);
        };
        grid->OnSortCol = [](TObject*, int, void* x, void* y) {
            int p = static_cast<Counted_node*>(x)->number, q = static_cast<Counted_node*>(y)->number;
            return p < q ? -1 : p > q ? 1 : 0;
        };
        uint64_t before = grid->AxisWork();
        grid->init_grid(&init, kColumns, tree.first_root);
        form->Show();
        grid->SetFocus();
        Application->ProcessMessages();
        grid->change_all_state(true);
        EXPECT_EQ(grid->RowCount(), rows + 1);
        Application->ProcessMessages();
        grid->setSortColId(2);
        grid->sort();
        grid->ForceRedraw(true);
        Application->ProcessMessages();
        // Ctrl+End, then a page up, then every shown cell hit by the mouse and placed again.
        grid->SelectRow(grid->RowCount() - 1);
        Application->ProcessMessages();
        TRect last = grid->CellRect(1, grid->RowCount() - 1);
        EXPECT_FALSE(last.IsEmpty());
        EXPECT_EQ(grid->MouseCoord(last.left + 2, (last.top + last.bottom) / 2).Y, grid->RowCount() - 1);
        grid->Perform(WM_VSCROLL, SB_PAGEUP, 0);
        for (int y = 0; y < grid->ClientHeight(); y += 4)
            for (int x = 0; x < grid->ClientWidth(); x += 40) {
                TGridCoord cell = grid->MouseCoord(x, y);
                if (cell.Y < 0)
                    continue;
                // The cell with its grid line holds the point.
                TRect r = grid->CellRect(cell.X, cell.Y);
                r.right += grid->GridLineWidth();
                r.bottom += grid->GridLineWidth();
                EXPECT_TRUE(r.Contains(TPoint(x, y))) << x << "," << y;
            }
        Application->ProcessMessages();
        grid->change_all_state(false);
        EXPECT_EQ(grid->RowCount(), rows / 10 + 1);
        Application->ProcessMessages();
        Work work{grid->AxisWork() - before, asked};
        grid.reset();
        return work;
    }
};

TEST_F(Grid_scaling, WorkGrowsWithTheRowsNotTheirSquare) {
    Work small = run(10000), large = run(100000);
    // Ten times the rows: ten times the work at most, with a logarithm's room for the offsets kept
    // in trees (1.25 = log 100,000 / log 10,000); a square would be a hundred times.
    EXPECT_LE(large.placing, small.placing * 14) << small.placing << " then " << large.placing;
    EXPECT_LE(large.cellsAsked, small.cellsAsked * 14) << small.cellsAsked << " then " << large.cellsAsked;
}

} // namespace
