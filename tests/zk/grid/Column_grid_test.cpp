// The column model: ids and positions across hiding, exchanging and moving, widths, fixed columns,
// the align column, navigation across hidden columns and the stored layout.
#include "Column_order.h"
#include "Grid_fixture.h"

#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Zk_localization.h"

namespace {

// Moves the current cell as the platform does for a key or a click.
struct Column_grid_under_test : ZK_column_grid {
    using TCustomGrid::FocusCell;
    using ZK_column_grid::ZK_column_grid;
};

// A null key gives the column its number as text, so the first one answers to "0". A width of 0
// asks the grid to measure one from mask and caption, while a given width such as Unit's 40 is
// taken as it is.
const GRID_COLUMN kColumns[] = {
    {nullptr, nullptr, nullptr, 0, false},        {"Name", u"column.Name", u"88888888", 0, false},
    {"Unit", u"column.Unit", nullptr, 40, false}, {"Qty", u"column.Qty", u"8888", 0, false},
    {"Note", u"Note", nullptr, 50, false},
};

// The name is the key under which a layout is stored; left empty, the grid keeps nothing. align is
// a column id, or -2 to share the spare width among the columns marked with Align. A name longer
// than the fixed buffer is cut by snprintf.
INIT_GRID makeInit(int align = 1, const char* name = "") {
    INIT_GRID init;
    init.col_count = 5;
    init.row_count = 5;
    init.align_col = align;
    init.fixed_cols = 1;
    init.fixed_rows = 1;
    snprintf(init.name, sizeof init.name, "%s", name);
    return init;
}

struct Column_grid : Grid_fixture<Column_grid_under_test> {
    void SetUp() override {
        Grid_fixture::SetUp();
        // The fixture's rows hold four texts; the fifth gives the Note column a cell in each row.
        for (auto& row : data.rows)
            row.push_back(u"n");
        init();
    }
    // May be called again within a test: init_grid then rebuilds the columns of the same grid from
    // the table, which is how the layout tests restore what was stored.
    void init(int align = 1, const char* name = "") {
        INIT_GRID i = makeInit(align, name);
        grid->init_grid(&i, kColumns);
    }
    std::vector<int> order() const { return columnOrder(*grid); }
};

TEST_F(Column_grid, InitBuildsTheColumnsFromTheTables) {
    ZK_column* zero = grid->column(0);
    EXPECT_EQ(zero->Id, "0");
    EXPECT_TRUE(zero->Caption.IsEmpty());
    const ZK_FONT* header = grid->GetZkFont(gctHeader);
    ASSERT_NE(header, nullptr);
    // Column 0 carries the header button, so even without a caption it has room for the button,
    // one pixel and an average header character.
    EXPECT_GE(zero->Width, grid->ButtonWidth() + 1 + header->ave_char_width);
    EXPECT_EQ(grid->column(1)->Id, "Name");
    EXPECT_EQ(grid->column(2)->Width, 40);
    // The measured width is the wider of mask and caption, ten more and a margin.
    EXPECT_EQ(grid->column(3)->Width, grid->FindColWidth(u"8888", u"column.Qty", 0));
    // The lookups take out-of-range input without failing: -2 passes through unchanged, a position
    // past the end gives -1, and so does an unknown key. Keys are compared case-sensitively.
    EXPECT_EQ(grid->get_col_id(-2), -2);
    EXPECT_EQ(grid->get_col_id(grid->ColCount()), -1);
    EXPECT_EQ(grid->get_col_nr(-1), -1);
    EXPECT_EQ(grid->getColumnIdFromString("Qty"), 3);
    EXPECT_EQ(grid->getColumnIdFromString("qty"), -1);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->Col(), 1); // the first visible column is current
    EXPECT_EQ(grid->Id, u"");
}

TEST_F(Column_grid, HeaderCellsShowTheCaptions) {
    data.rows[0].clear(); // the owner leaves the header to the grid
    ASSERT_TRUE(grid->getCellData(3, 0, false, nullptr, grid->CellRect(3, 0)));
    EXPECT_EQ(grid->cellData().cell_type, gctHeader);
    EXPECT_EQ(grid->cellData().text, u"column.Qty");
    // Position 2 now holds the column with id 3. The cell is asked for by position, and the answer
    // carries the id along with that column's caption.
    grid->ExchangeColumns(2, 3, true);
    ASSERT_TRUE(grid->getCellData(2, 0, false, nullptr, grid->CellRect(2, 0)));
    EXPECT_EQ(grid->cellData().col_id, 3);
    EXPECT_EQ(grid->cellData().text, u"column.Qty");
    grid->setColHidden(1, true);
    EXPECT_FALSE(grid->getCellData(1, 1, false, nullptr, grid->CellRect(1, 1)));
}

// An empty answer stands for an unknown key; the grid then keeps the caption from the table, as
// Note shows.
std::u16string translator(const char* key) {
    return std::string(key) == "column.Name" ? u"Nazwa" : u"";
}

TEST_F(Column_grid, LocalisedCaptionsKeepTheCaptionForUnknownKeys) {
    ZK_column_grid::EnableColumnLocalization = true;
    set_library_translator(translator);
    init();
    // Captions are translated during init, so the translator and the switch, both shared by all
    // grids, can be put back before the checks.
    set_library_translator(nullptr);
    ZK_column_grid::EnableColumnLocalization = false;
    EXPECT_EQ(grid->column(1)->Caption, u"Nazwa");
    EXPECT_EQ(grid->column(4)->Caption, u"Note");
}

TEST_F(Column_grid, IdsAndPositionsFollowHideExchangeAndMove) {
    grid->setColHidden(2, true);
    EXPECT_TRUE(grid->getColHidden(2));
    // A hidden column has the platform width -1, while its real width stays in the cache for when
    // it is shown again.
    EXPECT_EQ(grid->ColWidths(2), -1);
    EXPECT_EQ(grid->cachedWidth(2), 40);
    grid->ExchangeColumns(1, 3, true);
    EXPECT_EQ(order(), (std::vector<int>{0, 3, 2, 1, 4}));
    EXPECT_EQ(grid->get_col_nr(1), 3);
    EXPECT_EQ(grid->get_col_nr(3), 1);
    grid->setColHidden(2, false);
    EXPECT_EQ(grid->ColWidths(grid->get_col_nr(2)), 40);
    // The platform's move rotates the ids with the widths.
    int unitWidth = grid->ColWidths(2);
    grid->MoveColumn(4, 1);
    EXPECT_EQ(order(), (std::vector<int>{0, 4, 3, 2, 1}));
    EXPECT_EQ(grid->ColWidths(3), unitWidth);
    grid->MoveColumn(1, 3);
    EXPECT_EQ(order(), (std::vector<int>{0, 3, 2, 4, 1}));
    // Whatever the moves, the id-to-position and position-to-id lookups must stay exact inverses.
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(grid->get_col_id(grid->get_col_nr(id)), id);
    grid->set_to_default();
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(grid->ColWidths(2), 40);
}

TEST_F(Column_grid, HiddenColumnsAfterTheFixedOnesCountAsFixed) {
    grid->setColHidden(1, true);
    grid->setColHidden(2, true);
    // FixedCols counts the one real fixed column plus the unbroken run of hidden ones after it, 1
    // + 2 = 3; getFixedCols gives only the real one. Showing column 1 ends the run at once, so
    // column 2, though still hidden, no longer counts.
    EXPECT_EQ(grid->FixedCols(), 3);
    EXPECT_EQ(grid->getFixedCols(), 1);
    grid->setColHidden(1, false);
    EXPECT_EQ(grid->FixedCols(), 1);
}

TEST_F(Column_grid, VisibleColumnHelpers) {
    grid->setColHidden(3, true);
    // The argument is the position the search starts from, itself excluded, and -1 searches the
    // whole grid. The fixed column 0 is passed over as long as another column is shown, and is the
    // answer only when none is.
    EXPECT_EQ(grid->GetFirstVisibleCol(-1), 1);
    EXPECT_EQ(grid->GetFirstVisibleCol(2), 4);
    EXPECT_EQ(grid->GetLastVisibleCol(-1), 4);
    EXPECT_EQ(grid->GetLastVisibleCol(4), 2);
    // Counts shown columns from zero: with 3 hidden they are 0, 1, 2 and 4, so number 3 is
    // position 4 and number 4 does not exist.
    EXPECT_EQ(grid->get_visible_col_nr(3), 4);
    EXPECT_EQ(grid->get_visible_col_nr(4), -1);
    EXPECT_EQ(grid->get_visible_col_nr(-1), -1);
    for (int id : {1, 2, 4})
        grid->setColHidden(id, true);
    EXPECT_EQ(grid->GetFirstVisibleCol(-1), 0);
    EXPECT_EQ(grid->GetLastVisibleCol(-1), 0);
}

TEST_F(Column_grid, MovingRightAcrossHiddenColumnsWrapsToTheNextRow) {
    show();
    grid->setColHidden(3, true);
    grid->setColHidden(4, true);
    grid->FocusCell(2, 1);
    grid->FocusCell(3, 1); // what the Right key asks for
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 2);
    // Left from the first shown column goes to the last shown column of the row above.
    grid->setColHidden(1, true);
    EXPECT_EQ(grid->FixedCols(), 2);
    grid->FocusCell(2, 2);
    win::pressKey(VK_LEFT);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 1);
    // A hidden row is stepped over in the direction of travel.
    grid->setRowHidden(2, true);
    grid->FocusCell(2, 2);
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(Column_grid, NothingShownRefusesEveryCell) {
    for (int id = 1; id < 5; ++id)
        grid->setColHidden(id, true);
    // With no shown column to land on, the search must end and leave the current row where it was.
    grid->FocusCell(2, 2);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(Column_grid, SelectionEventsSeeColumnIds) {
    grid->ExchangeColumns(2, 3, false);
    GridSelectCell seen;
    grid->OnSelectCellEx = [&](TObject*, GridSelectCell& s) {
        seen = s;
    };
    // After the exchange position 2 holds id 3, so position and id differ and a mix-up of the two
    // would show.
    grid->FocusCell(2, 1);
    EXPECT_EQ(seen.new_col, 2);
    EXPECT_EQ(seen.new_col_id, 3);
    EXPECT_EQ(seen.old_col_id, 1);
}

TEST_F(Column_grid, ExchangingTheAlignColumnKeepsIt) {
    show();
    EXPECT_EQ(grid->getAlignColId(), 1);
    // The align and sort columns are remembered by id, so only their positions change. The first
    // exchange gives 0,4,2,3,1 and the second 0,4,3,2,1, which puts the sort column 3 at position
    // 2.
    grid->ExchangeColumns(1, 4, true);
    EXPECT_EQ(grid->getAlignColId(), 1);
    EXPECT_EQ(grid->AlignColNumber(), 4);
    grid->setSortColId(3);
    grid->ExchangeColumns(3, 2, true);
    EXPECT_EQ(grid->getSortColId(), 3);
    EXPECT_EQ(grid->SortColNumber(), 2);
}

TEST_F(Column_grid, UserNarrowedColumnComesBackAtTheMinimum) {
    // A width of 3 is raised to 10 both on the grid and in the cache, so hiding and showing the
    // column cannot bring the narrow width back.
    grid->SetColWidths(3, 3);
    EXPECT_EQ(grid->ColWidths(3), 10);
    EXPECT_EQ(grid->cachedWidth(3), 10);
}

TEST_F(Column_grid, SharedAlignColumns) {
    init(-2);
    int before = grid->ColWidths(2);
    grid->UpdateView();
    EXPECT_EQ(grid->ColWidths(2), before); // no column marked: nothing stretched
    grid->column(2)->Align = grid->column(4)->Align = true;
    // A low minimum lets the two marked columns shrink as far as the client width demands.
    grid->AlignColMinWidth = 5;
    grid->UpdateView();
    int used = 0;
    for (int p = 0; p < grid->ColCount(); ++p)
        used += grid->ColWidths(p) + grid->GridLineWidth();
    EXPECT_EQ(used, grid->ClientWidth());
    // The two share the spare width equally; an odd pixel goes to one of them, hence the tolerance
    // of 1.
    EXPECT_LE(std::abs(grid->ColWidths(2) - grid->ColWidths(4)), 1);
}

TEST_F(Column_grid, DisabledColumnsLeaveTheChooser) {
    grid->ColDisable(3, true);
    EXPECT_TRUE(grid->getColHidden(3));
    EXPECT_FALSE(grid->column(3)->Visible());
    EXPECT_TRUE(grid->column(3)->Disabled);
    grid->ColEnable(3, false);
    EXPECT_FALSE(grid->getColHidden(3));
    EXPECT_TRUE(grid->column(3)->Visible());
    grid->column(2)->setVisible(false);
    EXPECT_TRUE(grid->getColHidden(2));
}

// ---- the stored layout

struct Column_layout : Column_grid {
    config::GridsStore store;
    void SetUp() override {
        // Set before the base SetUp, because that already runs init. The pointer is static and the
        // store is a member of the test, so TearDown clears it before the store is gone.
        ZK_column_grid::GridsConfig = &store;
        Column_grid::SetUp();
    }
    void TearDown() override {
        Column_grid::TearDown();
        ZK_column_grid::GridsConfig = nullptr;
    }
    // Lays down a layout as if saved earlier, the columns in position order; call it before init
    // with the name Quantities, which reads it.
    config::Grid* stored(std::initializer_list<std::pair<const char*, int>> columns, bool align = true) {
        auto* item = static_cast<config::Grid*>(store.Grids.Add());
        item->Id = u"Quantities";
        item->AlignColumn = align;
        for (auto [key, width] : columns) {
            auto* c = static_cast<config::GridColumn*>(item->Columns.Add());
            c->Id = key;
            c->Width = width;
        }
        return item;
    }
};

TEST_F(Column_layout, AGridWithoutNameNeverWrites) {
    grid->SetColWidths(3, 70);
    EXPECT_EQ(store.Grids.Count(), 0);
}

TEST_F(Column_layout, StoredLayoutIsRestoredById) {
    init(1, "Quantities");
    grid->ExchangeColumns(2, 4, true);
    grid->setColHidden(3, true);
    grid->SetColWidths(1, 30); // the user's resize stores the layout
    config::Grid* item = store.find(u"Quantities");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Columns.Count(), 5);
    EXPECT_EQ(item->column(2)->Id, "Note");
    EXPECT_TRUE(item->column(3)->Hidden);
    EXPECT_TRUE(item->AlignColumn);

    // The second init starts from the table again, so order, hiding and widths checked below can
    // only come from the store.
    init(1, "Quantities");
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 4, 3, 2}));
    EXPECT_TRUE(grid->getColHidden(3));
    EXPECT_EQ(grid->getAlignColId(), 1);
    EXPECT_EQ(grid->ColWidths(4), 40);
}

TEST_F(Column_layout, RepeatedAndSurplusKeysStillShowEveryColumnOnce) {
    stored({{"0", 20},
            {"Qty", 60},
            {"Qty", 61},
            {"Unit", 44},
            {"Gone", 9},
            {"Note", 55},
            {"Name", 70},
            {"Unit", 45}});
    init(1, "Quantities");
    // The first entry of a repeated key wins and later ones are skipped: Qty takes position 1 with
    // 60, not 61, and Unit position 2 with 44, not 45.
    EXPECT_EQ(order(), (std::vector<int>{0, 3, 2, 4, 1}));
    EXPECT_EQ(grid->ColWidths(1), 60);
    EXPECT_EQ(grid->ColWidths(2), 44);
    // The key the grid no longer has left the store.
    config::Grid* item = store.find(u"Quantities");
    for (int i = 0; i < item->Columns.Count(); ++i)
        EXPECT_NE(item->column(i)->Id, "Gone");
}

TEST_F(Column_layout, MissingColumnsAreCompletedAtTheirIds) {
    stored({{"Note", 55}, {"Gone", 9}, {"Qty", 60}, {"0", 20}}, false);
    init(1, "Quantities");
    // Name (id 1) and Unit (id 2) were inserted at their ids, Gone removed.
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 2, 3, 0}));
    EXPECT_EQ(grid->getAlignColId(), -1); // stored without the align column
}

// A stored width of 0 or below leaves no column invisible: a shown one is at least the narrowest width, and
// a hidden one comes back at it when shown again.
TEST_F(Column_layout, StoredWidthsOfZeroOrBelowGiveTheNarrowestWidth) {
    config::Grid* item = stored({{"0", 20}, {"Name", 70}, {"Unit", 0}, {"Qty", -1}, {"Note", -7}}, false);
    item->column(4)->Hidden = true;
    init(1, "Quantities");
    for (int id : {2, 3}) {
        EXPECT_FALSE(grid->getColHidden(id)) << id;
        EXPECT_EQ(grid->ColWidths(grid->get_col_nr(id)), ZK_standard_grid::minColumnWidth) << id;
    }
    EXPECT_TRUE(grid->getColHidden(4));
    grid->setColHidden(4, false);
    EXPECT_EQ(grid->ColWidths(grid->get_col_nr(4)), ZK_standard_grid::minColumnWidth);
}

TEST_F(Column_layout, TheAlignColumnKeepsItsWidthByItsId) {
    stored({{"0", 20}, {"Name", 5}, {"Unit", 44}, {"Qty", 60}, {"Note", 55}});
    // Read before the stored layout is applied, so it is the width measured from the table; the
    // stored 5 for Name must not become the minimum, while Qty takes its stored 60.
    int alignWidth = grid->column(1)->Width;
    init(1, "Quantities");
    EXPECT_EQ(grid->AlignColMinWidth, alignWidth);
    EXPECT_EQ(grid->ColWidths(3), 60);
}

} // namespace

#include "zk/controls/Zk_edit.h"

namespace {

TEST_F(Column_grid, EditorsAreAddressedByIdAndFollowTheirColumn) {
    auto* qty = new ZK_number_edit(form.get());
    grid->setColEditors(3, qty);
    grid->ExchangeColumns(3, 1, true);
    EXPECT_EQ(grid->getColEditors(3), qty);
    // Editors are set by column id but looked up by position: after the exchange Qty sits at
    // position 1, and position 3 holds Name, which has no editor.
    EXPECT_EQ(grid->getEditorForCell(1, 1), qty);
    EXPECT_EQ(grid->getEditorForCell(3, 1), nullptr);
    // The owner may choose another editor per cell; it is told the column id.
    auto* other = new ZK_line_edit(form.get());
    int askedId = -1;
    // The handler's choice replaces the editor set for the column. It is asked about position 1
    // and must receive id 3.
    grid->OnGetEditor = [&](TObject*, int colId, int, TWinControl*& editor) {
        askedId = colId;
        editor = other;
    };
    EXPECT_EQ(grid->getEditorForCell(1, 2), other);
    EXPECT_EQ(askedId, 3);
}

} // namespace
