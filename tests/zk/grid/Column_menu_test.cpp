// The header menu button and its menu, and the column chooser driven as a user drives it: check marks
// clicked, columns moved up and down, the defaults restored and the align column switched off.
#include "Column_order.h"
#include "Grid_fixture.h"

#include "zk/grid/Zk_columns_dialog.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Zk_custom_button.h"

#include <filesystem>

namespace {

const GRID_COLUMN kMenuColumns[] = {
    {nullptr, nullptr, nullptr, 30, false}, {"Name", u"Name", nullptr, 90, false},
    {"Unit", u"Unit", nullptr, 40, false},  {"Qty", u"Quantity\nmeasured", nullptr, 70, true},
    {"Note", u"Note", nullptr, 60, false},
};

struct Column_menu : Grid_fixture<ZK_tree_grid> {
    void SetUp() override {
        Grid_fixture::SetUp();
        data.rows[0].clear();
        INIT_GRID init;
        init.col_count = 5;
        init.row_count = 5;
        init.align_col = 1;
        init.fixed_cols = 1;
        init.fixed_rows = 1;
        grid->init_grid(&init, kMenuColumns);
        PopupRequests().clear();
    }
    POINT buttonPoint(int dx) { return cellPoint(0, 0, dx, 5); }
    std::vector<UnicodeString> shownItems() const {
        std::vector<UnicodeString> out;
        TMenuItem* items = grid->gridMenu()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->Visible)
                out.push_back(items->Items(i)->Caption);
        return out;
    }
    std::vector<int> order() const { return columnOrder(*grid); }
};

TEST_F(Column_menu, TheButtonOpensTheMenuBelowTheHeaderCell) {
    show();
    win::click(buttonPoint(3));
    ASSERT_EQ(PopupRequests().size(), 1u);
    TRect cell = grid->CellRect(0, 0);
    TPoint corner = grid->ClientToScreen(TPoint(cell.left, cell.bottom));
    EXPECT_EQ(PopupRequests()[0].point, corner);
    EXPECT_FALSE(grid->menuButtonPressed());
    // Without a save dialog the export is not offered; a tree without root offers no expanding.
    EXPECT_EQ(shownItems(), (std::vector<UnicodeString>{u"Wybierz kolumny", u"Lista jednowierszowa"}));
    grid->gridMenu()->Items()->Items(2)->Click();
    EXPECT_TRUE(grid->OneLineList());
    grid->popupGridMenu();
    EXPECT_TRUE(grid->gridMenu()->Items()->Items(2)->Checked);

    // Pressed on the button, released elsewhere: no menu, the button drawn released.
    POINT down = buttonPoint(3), up = cellPoint(2, 2);
    win::mouseDown(down);
    EXPECT_TRUE(grid->menuButtonPressed());
    win::mouseUp(up);
    EXPECT_FALSE(grid->menuButtonPressed());
    EXPECT_EQ(PopupRequests().size(), 2u);
    // With the button off a press on the cell goes to the grid.
    grid->setShowButtonAndMenu(false);
    win::click(buttonPoint(3));
    EXPECT_EQ(PopupRequests().size(), 2u);
}

TEST_F(Column_menu, ANarrowCellGetsANarrowerButton) {
    grid->SetColWidths(0, 12);
    TRect cell = grid->CellRect(0, 0);
    EXPECT_TRUE(grid->pointInMenuButtonRect(cell.left + 9, cell.top + 2));
    EXPECT_FALSE(grid->pointInMenuButtonRect(cell.left + 10, cell.top + 2));
}

TEST_F(Column_menu, TreeGridsAddExpandAndCollapse) {
    Smp_Tree tree;
    Smp_Node* top = tree.add_root(new Smp_Node);
    top->append_child(new Smp_Node);
    tree.recount();
    INIT_GRID init = grid->initGrid();
    grid->init_grid(&init, top);
    grid->setShowButtonAndMenu(true);
    grid->DblClickAdjustColumnSize = true;
    grid->popupGridMenu();
    EXPECT_EQ(shownItems(), (std::vector<UnicodeString>{u"Wybierz kolumny", u"Lista jednowierszowa",
                                                        u"Dopasuj szerokości kolumn", u"-",
                                                        u"Rozwiń wszystkie", u"Zwiń wszystkie"}));
    grid->gridMenu()->Items()->Items(5)->Click();
    EXPECT_TRUE(top->is_expanded());
    EXPECT_EQ(grid->RowCount(), 3);
    grid->gridMenu()->Items()->Items(6)->Click();
    EXPECT_FALSE(top->is_expanded());
    grid->setRoot(nullptr);
}

// Runs the chooser from the menu; the action plays the user while it is open.
void withChooser(ZK_column_grid* grid, std::function<void(Tdlg_cols&)> action) {
    Script user;
    user.then([&] {
        auto* dialog = dynamic_cast<Tdlg_cols*>(Screen->ActiveForm());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
    grid->gridMenu()->Items()->Items(0)->Click();
}

void clickItem(Tdlg_cols& d, int index, int x) {
    TRect r = d.list()->ItemRect(d.item(index));
    TPoint p = d.list()->ClientToScreen(TPoint(x, (r.top + r.bottom) / 2));
    win::click(POINT{p.x, p.y});
}

void press(TControl* button) {
    TPoint p = button->ClientToScreen(TPoint(5, 5));
    win::click(POINT{p.x, p.y});
}

TEST_F(Column_menu, TheChooserSwitchesAndMovesColumns) {
    show();
    grid->column(4)->setVisible(false); // not listed
    grid->setColHidden(4, false);
    std::vector<std::pair<UnicodeString, int>> listed;
    withChooser(grid, [&](Tdlg_cols& d) {
        for (int i = 0; i < d.itemCount(); ++i)
            listed.emplace_back(d.itemText(i), d.item(i)->StateIndex());
        EXPECT_EQ(d.selectedIndex(), 1);
        EXPECT_EQ(d.alignSwitch()->Caption(), u"Dolicz kolumnę Name");
        EXPECT_TRUE(d.alignSwitch()->Checked());
        clickItem(d, 0, 7);  // id 0: locked
        clickItem(d, 1, 7);  // the align column: locked
        clickItem(d, 3, 7);  // Quantity: shown now
        clickItem(d, 2, 40); // on the name, not the mark: nothing
        // Up from the first two places does nothing; the Quantity item moves up once, then down twice.
        d.selectIndex(1);
        press(d.upButton());
        EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
        d.selectIndex(3);
        press(d.upButton());
        EXPECT_EQ(order(), (std::vector<int>{0, 1, 3, 2, 4}));
        EXPECT_EQ(d.selectedIndex(), 2);
        // The locked align item moved down keeps its lock.
        d.selectIndex(1);
        press(d.downButton());
        EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2, 4}));
        EXPECT_EQ(d.item(2)->StateIndex(), Tdlg_cols::stShown + Tdlg_cols::stLocked);
        d.selectIndex(3);
        press(d.downButton()); // the last item: nothing
        EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2, 4}));
        press(d.alignSwitch());
        press(d.okButton());
    });
    EXPECT_EQ(listed, (std::vector<std::pair<UnicodeString, int>>{
                          {u"Zaznaczenie", 3}, {u"Name", 3}, {u"Unit", 1}, {u"Quantity measured", 0}}));
    EXPECT_FALSE(grid->getColHidden(3));
    EXPECT_EQ(grid->getAlignColId(), -1); // switched off although the grid's defaults name one
}

TEST_F(Column_menu, TheChooserRestoresTheDefaults) {
    show();
    grid->ExchangeColumns(1, 4, true);
    grid->setColHidden(2, true);
    withChooser(grid, [&](Tdlg_cols& d) {
        press(d.defaultButton());
        EXPECT_EQ(d.itemText(3), u"Quantity measured");
        EXPECT_EQ(d.item(2)->StateIndex(), Tdlg_cols::stShown);
        auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "column-chooser.png";
        std::filesystem::create_directories(png.parent_path());
        HBITMAP bitmap = win::snapshotWindow(d.Handle());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(win::writePng(bitmap, png));
        DeleteObject(bitmap);
        press(d.okButton());
    });
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(grid->getColHidden(2));
    EXPECT_TRUE(grid->getColHidden(3));
}

} // namespace

namespace {

TEST_F(Column_menu, RowsAreDraggedAfterMoreThanTenPixels) {
    show();
    grid->SetOptions(grid->Options() | goRowMoving);
    std::vector<std::pair<int, int>> moved;
    grid->OnRowMoved = [&](TObject*, int from, int to) {
        moved.emplace_back(from, to);
    };
    int asked = 0;
    grid->OnCanDragRow = [&](TObject*, int from, int to, const TPoint&, bool&) {
        ++asked;
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, 1);
    };
    POINT start = cellPoint(1, 1, 5, 3);
    win::mouseDown(start);
    win::mouseMove(POINT{start.x, start.y + 10});
    EXPECT_EQ(asked, 0); // exactly ten pixels: no drag yet
    win::mouseMove(POINT{start.x, start.y + 11});
    EXPECT_EQ(asked, 1);
    win::mouseUp(cellPoint(1, 3));
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{1, 3}}));
    // A refused drop moves nothing.
    grid->OnCanDropRow = [](TObject*, int, int, const TPoint&, bool& can) {
        can = false;
    };
    win::mouseDown(start);
    win::mouseMove(POINT{start.x, start.y + 30});
    win::mouseUp(cellPoint(1, 3));
    EXPECT_EQ(moved.size(), 1u);
}

// A grid whose row drags are asked for straight, as the platform grid asks for them.
struct DragAskedGrid : ZK_tree_grid {
    using ZK_column_grid::BeginRowDrag;
    using ZK_tree_grid::ZK_tree_grid;
};
using Row_drag = Grid_fixture<DragAskedGrid>;

// A drag that begins while the grid saw no press (the press went to its menu button) first ends that
// press at the drag point, as a left release without shift keys; a refused drag or one after a press the
// grid saw leaves the press alone.
TEST_F(Row_drag, BeginningWithoutARecordedPressReleasesItFirst) {
    std::vector<std::string> releases;
    grid->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        releases.push_back(std::to_string(int(button)) + (shift == TShiftState() ? " plain " : " shifted ") +
                           std::to_string(x) + "," + std::to_string(y));
    };
    bool allow = true;
    grid->OnCanDragRow = [&](TObject*, int, int, const TPoint&, bool& can) {
        can = allow;
    };
    int from = 1, to = 1;
    EXPECT_TRUE(grid->BeginRowDrag(from, to, TPoint(40, 30)));
    EXPECT_EQ(releases, std::vector<std::string>{std::to_string(int(mbLeft)) + " plain 40,30"});
    allow = false;
    EXPECT_FALSE(grid->BeginRowDrag(from, to, TPoint(40, 30)));
    EXPECT_EQ(releases.size(), 1u);
    allow = true;
    show();
    win::mouseDown(cellPoint(1, 1));
    ASSERT_TRUE(grid->IsMouseDown());
    EXPECT_TRUE(grid->BeginRowDrag(from, to, TPoint(40, 30)));
    EXPECT_EQ(releases.size(), 1u);
    win::mouseUp(cellPoint(1, 1));
}

TEST_F(Column_menu, ADraggedRowShowsItsPlaceAndScrollsEverySixtyMilliseconds) {
    show();
    grid->SetOptions(grid->Options() | goRowMoving);
    grid->SetRowCount(40);
    Application->ProcessMessages();
    std::vector<std::pair<int, int>> moved;
    grid->OnRowMoved = [&](TObject*, int from, int to) {
        moved.emplace_back(from, to);
    };
    win::mouseDown(cellPoint(1, 2));
    win::mouseMove(cellPoint(1, 4));
    ASSERT_EQ(grid->GridState(), gsRowMoving);
    EXPECT_EQ(grid->MoveIndex(), 2);
    EXPECT_EQ(grid->MovePos(), 4);
    // Going down, the silver marker lies on the bottom edge of the target row.
    TObjectPtr<TBitmap> bmp = painted(grid);
    TRect target = grid->CellRect(2, 4);
    EXPECT_EQ(bmp->Canvas()->GetPixel(target.left + 5, target.bottom), clSilver);
    EXPECT_NE(bmp->Canvas()->GetPixel(target.left + 5, target.top), clSilver);

    // Below the grid the timer scrolls one row at each 60 ms tick, the place following.
    TPoint below = grid->ClientToScreen(TPoint(40, grid->ClientHeight() + 15));
    win::mouseMove(POINT{below.x, below.y});
    int top = grid->TopRow();
    win::advanceClock(59);
    EXPECT_EQ(grid->TopRow(), top);
    win::advanceClock(1);
    EXPECT_EQ(grid->TopRow(), top + 1);
    win::advanceClock(120);
    EXPECT_EQ(grid->TopRow(), top + 3);
    int place = grid->MovePos();
    EXPECT_GT(place, 4);
    win::mouseUp(POINT{below.x, below.y});
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{2, place}}));
    // The timer stops with the drop.
    top = grid->TopRow();
    win::advanceClock(600);
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(grid->MovePos(), -1);
}

TEST_F(Column_menu, AnOwnerMayPaintACellsBackgroundItself) {
    show();
    std::vector<std::pair<int, int>> asked;
    TColor below = clNone;
    grid->OnDrawBackground = [&](TObject*, TCanvas* canvas, int col, int row, const TEXT_ELEM& elem,
                                 const TRect& rect, uint8_t type, uint32_t, bool& defaultDrawing) {
        asked.emplace_back(col, row);
        if (col == 2 && row == 3)
            below = elem.back_color;
        if (col == 2 && row == 2) {
            EXPECT_NE(type, gctHeader);
            canvas->Brush()->SetColor(clYellow);
            canvas->FillRect(rect);
            defaultDrawing = false;
        }
    };
    TObjectPtr<TBitmap> bmp = painted(grid);
    TRect own = grid->CellRect(2, 2), other = grid->CellRect(2, 3);
    EXPECT_EQ(bmp->Canvas()->GetPixel(own.left + 2, own.bottom - 2), clYellow);
    EXPECT_EQ(bmp->Canvas()->GetPixel(other.left + 2, other.bottom - 2), below);
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair{0, 0}), asked.end()); // headers too
}

TEST_F(Column_menu, ClippedTextsShowAHint) {
    show();
    data.rows[1][2] = u"a unit name far too long for its column";
    grid->column(2)->Hint = true;
    POINT over = cellPoint(2, 1);
    TPoint client = grid->ScreenToClient(TPoint(over.x, over.y));
    grid->updateHint(client.x, client.y);
    ASSERT_TRUE(ZK_common_grid::m_hint->Active());
    EXPECT_EQ(ZK_common_grid::m_hint->Text(), u"a unit name far too long for its column");
    // Its picture: the whole text on one line inside a frame, over the clipped cell.
    auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "grid-hint.png";
    std::filesystem::create_directories(png.parent_path());
    HBITMAP bitmap = win::snapshotWindow(ZK_common_grid::m_hint->Handle());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(win::writePng(bitmap, png));
    DeleteObject(bitmap);
    // A text that fits, and a column without hints, show none.
    TPoint fits = grid->ScreenToClient(TPoint(cellPoint(2, 2).x, cellPoint(2, 2).y));
    grid->updateHint(fits.x, fits.y);
    EXPECT_FALSE(ZK_common_grid::m_hint->Active());
    grid->updateHint(client.x, client.y);
    grid->column(2)->Hint = false;
    grid->updateHint(client.x, client.y);
    EXPECT_FALSE(ZK_common_grid::m_hint->Active());
}

} // namespace
