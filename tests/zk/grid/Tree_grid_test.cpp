// The tree grid: rows of the shown nodes after expanding and collapsing, several roots, the root
// count, refused nodes, checks over branches, sorting by a header click and the expand sign.
#include "Grid_fixture.h"

#include "zk/grid/Zk_tree_grid.h"

#include <filesystem>

namespace {

struct Named_node : Smp_Node {
    explicit Named_node(const char16_t* n) : name(n) {}
    UnicodeString name;
};

const GRID_COLUMN kTreeColumns[] = {
    {"None", nullptr, nullptr, 18, false},
    {"Name", u"Name", u"888888888888", 0, false},
    {"Qty", u"Qty", u"8888", 0, false},
};

struct Tree_grid : Grid_fixture<ZK_tree_grid> {
    Smp_Tree tree;
    Named_node *a = nullptr, *a1 = nullptr, *a2 = nullptr, *a2x = nullptr, *b = nullptr, *b1 = nullptr,
               *c = nullptr;
    INIT_GRID init;

    Named_node* node(Smp_Node* parent, const char16_t* name) {
        auto* n = new Named_node(name);
        if (parent)
            parent->append_child(n);
        else
            tree.add_root(n);
        return n;
    }
    void SetUp() override {
        Grid_fixture::SetUp();
        // a (a1, a2 (a2x)), b (b1), c
        a = node(nullptr, u"a");
        a1 = node(a, u"a1");
        a2 = node(a, u"a2");
        a2x = node(a2, u"a2x");
        b = node(nullptr, u"b");
        b1 = node(b, u"b1");
        c = node(nullptr, u"c");
        tree.recount();
        init.col_count = 3;
        init.row_count = 2;
        init.align_col = 1;
        init.fixed_cols = 1;
        init.fixed_rows = 1;
        init.tree_col = 1;
        grid->OnCellData = [](TObject*, GridCellData& cell) {
            if (auto* n = static_cast<Named_node*>(cell.row_data); n && cell.col_id == 1)
                cell.text = n->name;
        };
        grid->init_grid(&init, kTreeColumns, tree.first_root);
    }
    std::vector<UnicodeString> rows() const {
        std::vector<UnicodeString> names;
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
            auto* n = static_cast<Named_node*>(grid->getNode(r));
            names.push_back(n ? n->name : UnicodeString(u"-"));
        }
        return names;
    }
    using Names = std::vector<UnicodeString>;
};

TEST_F(Tree_grid, RowsFollowExpandAndCollapse) {
    EXPECT_EQ(rows(), (Names{u"a", u"b", u"c"}));
    EXPECT_EQ(grid->RowCount(), 4);
    a->set_expanded(true);
    a2->set_expanded(true);
    grid->ForceRedraw(true);
    EXPECT_EQ(rows(), (Names{u"a", u"a1", u"a2", u"a2x", u"b", u"c"}));
    EXPECT_EQ(grid->getRowFromNodesMap(a2x), 4);
    EXPECT_EQ(grid->getRowFromNodesMap(b1), -1);
    a2->set_children_hidden(true);
    a1->set_hidden(true);
    grid->ForceRedraw(true);
    EXPECT_EQ(rows(), (Names{u"a", u"a2", u"b", u"c"}));
    grid->change_all_state(true);
    EXPECT_EQ(rows(), (Names{u"a", u"a2", u"b", u"b1", u"c"}));
    grid->change_all_state(false);
    EXPECT_EQ(rows(), (Names{u"a", u"b", u"c"}));
}

TEST_F(Tree_grid, RootsRootCountAndRefusedNodes) {
    grid->setRootCount(2);
    EXPECT_EQ(rows(), (Names{u"a", u"b"}));
    grid->setRootCount(0);
    // A hidden first sibling: the root starts at the next one; all hidden gives no rows.
    a->set_hidden(true);
    grid->setRoot(a);
    EXPECT_EQ(rows(), (Names{u"b", u"c"}));
    a->set_hidden(false);
    // Refusing a node hides only its row; its expanded children still get theirs.
    a->set_expanded(true);
    grid->OnNodeCount = [this](TObject*, Smp_Node* n, bool& show) {
        show = n != a;
    };
    grid->ForceRedraw(true);
    EXPECT_EQ(rows(), (Names{u"a1", u"a2", u"b", u"c"}));
    grid->OnNodeCount = nullptr;
    // Two roots, the second selected through a collapsed ancestor.
    grid->setRoot(a2);
    EXPECT_EQ(grid->AddRoot(b), 1);
    b->set_expanded(false);
    EXPECT_TRUE(grid->select_node(b1, false));
    EXPECT_EQ(grid->Row(), grid->getRowFromNodesMap(b1));
    EXPECT_EQ(rows(), (Names{u"a2", u"b", u"b1", u"c"}));
    grid->RemoveRoot(a2);
    EXPECT_EQ(grid->rootListCount(), 1);
    EXPECT_EQ(rows(), (Names{u"b", u"b1", u"c"}));
    grid->setRoot(nullptr);
    EXPECT_EQ(rows(), (Names{u"-"})); // one empty data row
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(Tree_grid, ChecksOverBranchesLiveOnTheNodes) {
    a->set_expanded(true);
    grid->AdditionalsRows = 1;
    grid->ForceRedraw(true);
    EXPECT_EQ(rows(), (Names{u"a", u"a1", u"a2", u"b", u"c", u"-"}));
    grid->check_branch(2, true); // a2 collapsed: its own row only
    EXPECT_EQ(grid->CheckCount(), 1);
    grid->check_branch(1, true); // a: itself and its shown descendants, up to b
    EXPECT_TRUE(grid->get_checks(1) && grid->get_checks(2) && grid->get_checks(3));
    EXPECT_FALSE(grid->get_checks(4));
    EXPECT_TRUE(a1->flags & Smp_Node::GRID_CHECKED);
    grid->checkRow(6, true); // the additional row has no node
    EXPECT_TRUE(grid->get_checks(6));
    // Collapsing and rebuilding keeps the node checks.
    a->set_expanded(false);
    grid->ForceRedraw(true);
    EXPECT_TRUE(grid->get_checks(1));
    EXPECT_FALSE(grid->get_checks(2)); // b
}

TEST_F(Tree_grid, HeaderClickSortsTheNodes) {
    a->set_expanded(true);
    grid->OnSortCol = [](TObject*, int col, void* x, void* y) {
        auto* p = static_cast<Named_node*>(x);
        auto* q = static_cast<Named_node*>(y);
        return col == 1 ? p->name.compare(q->name) : 0;
    };
    grid->ForceRedraw(true);
    form->Show();
    Application->ProcessMessages();
    auto clickHeader = [this](int col) {
        TRect r = grid->CellRect(col, 0);
        TPoint p = grid->ClientToScreen(TPoint((r.left + r.right) / 2, r.top + 5));
        win::click(POINT{p.x, p.y});
    };
    a->first_child->unlink();
    a->append_child(a1); // a2, a1
    grid->ForceRedraw(true);
    clickHeader(1); // another column: the direction stays
    EXPECT_EQ(grid->getSortColId(), 1);
    EXPECT_EQ(grid->SortColType(), sctDown);
    EXPECT_EQ(rows(), (Names{u"a", u"a1", u"a2", u"b", u"c"}));
    clickHeader(1);
    EXPECT_EQ(grid->SortColType(), sctUp);
    // Top-level nodes keep their order; the children come reversed.
    EXPECT_EQ(rows(), (Names{u"a", u"a2", u"a1", u"b", u"c"}));
    // A press next to a column border resizes and does not sort.
    TRect r = grid->CellRect(2, 0);
    TPoint p = grid->ClientToScreen(TPoint(r.left + 2, r.top + 5));
    win::click(POINT{p.x, p.y});
    EXPECT_EQ(grid->getSortColId(), 1);
}

TEST_F(Tree_grid, TheSignTogglesOnlyInsideItsBand) {
    form->Show();
    Application->ProcessMessages();
    int offset = grid->GetNodeOffset(a, true);
    EXPECT_EQ(offset, 16);
    EXPECT_EQ(grid->GetNodeOffset(c, true), 0); // no children on the first level
    EXPECT_EQ(grid->GetNodeOffset(a1, false), 20);
    auto press = [this](int dx) {
        TRect r = grid->CellRect(1, 1);
        TPoint p = grid->ClientToScreen(TPoint(r.left + dx, (r.top + r.bottom) / 2));
        win::click(POINT{p.x, p.y});
    };
    press(offset);
    press(offset - 18);
    EXPECT_FALSE(a->is_expanded());
    press(offset - 9);
    EXPECT_TRUE(a->is_expanded());
    EXPECT_EQ(rows(), (Names{u"a", u"a1", u"a2", u"b", u"c"}));
    // Shift+Left collapses the current node.
    grid->SelectRow(1);
    grid->SetFocus();
    win::pressKey(VK_LEFT, win::Shift);
    EXPECT_FALSE(a->is_expanded());
}

TEST_F(Tree_grid, HidingTheTreeColumnMovesTheTree) {
    EXPECT_EQ(grid->realTreeColumnId(), 1);
    grid->setColHidden(1, true);
    EXPECT_EQ(grid->realTreeColumnId(), 2);
    ASSERT_TRUE(grid->getCellData(2, 1, false, nullptr, grid->CellRect(2, 1)));
    EXPECT_TRUE(grid->cellData().hasFlags(CS_TREE_COLUMN));
}

} // namespace

namespace {

TEST_F(Tree_grid, PaintsTreeLinesChecksAndTheSortArrow) {
    form->SetCaption(u"Tree grid");
    grid->setTables(&ZK_common_grid::DefFonts, &ZK_common_grid::DefElems);
    grid->SetOptions(grid->Options() & ~goEditing);
    grid->OnCellData = [](TObject*, GridCellData& cell) {
        auto* n = static_cast<Named_node*>(cell.row_data);
        if (!n)
            return;
        if (cell.col_id == 1)
            cell.text = u"Element " + n->name;
        if (cell.col_id == 2) {
            cell.text = UnicodeString(std::u16string(1, char16_t(u'0' + n->name.Length()))) + u".50";
            cell.setOptions(DT_RIGHT);
        }
    };
    grid->change_all_state(true);
    grid->check_branch(grid->getRowFromNodesMap(a2), true);
    grid->checkRow(grid->getRowFromNodesMap(c), true);
    grid->setSortColId(1);
    show();
    grid->SelectRow(grid->getRowFromNodesMap(b1));
    Application->ProcessMessages();
    auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "tree-grid.png";
    std::filesystem::create_directories(png.parent_path());
    HBITMAP bitmap = win::snapshotWindow(form->Handle());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(win::writePng(bitmap, png));
    DeleteObject(bitmap);
}

} // namespace

namespace {

// A text that fits the column but not the room its indentation leaves wraps when drawn; its row is
// measured in that room, so the second line is not cut off.
TEST_F(Tree_grid, RowsAreMeasuredInTheRoomTheIndentationLeaves) {
    a2x->name = u"wall panel";
    a1->name = u"wall";
    grid->setAlignColId(-1);
    grid->SetColWidths(1, 100);
    grid->change_all_state(true);
    show();
    grid->ForceRedraw();
    int line = tables.slots[0].text_height;
    int deep = grid->getRowFromNodesMap(a2x), shallow = grid->getRowFromNodesMap(a1);
    EXPECT_GE(grid->RowHeights(deep), 2 * line) << "indented by " << grid->GetNodeOffset(a2x, true);
    EXPECT_LT(grid->RowHeights(shallow), 2 * line);
}

} // namespace
