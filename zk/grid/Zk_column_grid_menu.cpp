// The header menu of a column grid: the drop-down button in cell (0,0) and the menu it opens.
#include "zk/grid/Zk_column_grid.h"
#include "zk/grid/Zk_columns_dialog.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_localization.h"

#include <cstdlib>

// The list is handed to the menu at each opening, so it can be set after the grids are built.
// makeGridMenu uses the place of an item as its image index, so pictures 0 to 3 must follow
// Menu_place.
TCustomImageList* ZK_column_grid::Images = nullptr;

namespace {
// Each value serves as menu index, Tag and image index at once, and the order of texts in
// makeGridMenu must match it.
enum Menu_place { mpChooseColumns = 0, mpExport = 1, mpOneLineList = 2, mpAdjustSizes = 3 };
}

// The grid owns the menu and the menu owns its items. EnableExport is read once here into
// exportAllowed_, so a later change of the class-wide flag does not reach a menu already made.
void ZK_column_grid::makeGridMenu() {
    menu_ = new TPopupMenu(this);
    exportAllowed_ = EnableExport;
    const int texts[] = {LT_GRID_CHOOSE_COLUMNS, LT_GRID_EXPORT_INTO_FILE, LT_GRID_ONE_ROW_LIST,
                         LT_GRID_ADJUST_COL_SIZE};
    for (int place = 0; place < 4; ++place) {
        auto* item = new TMenuItem(menu_);
        item->Caption = UnicodeString(library_text(texts[place]));
        item->ImageIndex = place;
        item->Tag = place;
        item->OnClick = [this, item](TObject*) {
            menuItemClick(item);
        };
        menu_->Items()->Add(item);
    }
    // The chooser item stays hidden until setMenuColsVisible(true) is called.
    menu_->Items()->Items(mpChooseColumns)->Visible = false;
    menu_->Items()->Items(mpExport)->Enabled = exportAllowed_;
}

bool ZK_column_grid::getMenuColsVisible() const {
    return menu_->Items()->Items(mpChooseColumns)->Visible;
}

void ZK_column_grid::setMenuColsVisible(bool visible) {
    menu_->Items()->Items(mpChooseColumns)->Visible = visible;
}

void ZK_column_grid::menuItemClick(TMenuItem* item) {
    switch (item->Tag) {
    case mpChooseColumns:
        executeColumnDialog();
        break;
    case mpExport:
        // A file that could not be written was shown to the user already.
        if (exportAllowed_)
            (void)ExportGridToFile();
        break;
    case mpOneLineList:
        switchOneLineList();
        break;
    case mpAdjustSizes:
        AdjustAllColSizes(0);
        break;
    }
}

// The event runs first, so a handler can still change OneLineList, SaveDialog or
// DblClickAdjustColumnSize and have it count for this opening. What it sets directly on the
// properties refreshed below is overwritten.
void ZK_column_grid::popupGridMenu() {
    if (OnBeforePopupGridMenu)
        OnBeforePopupGridMenu(this);
    TMenuItem* items = menu_->Items();
    items->Items(mpOneLineList)->Checked = OneLineList();
    items->Items(mpExport)->Visible = SaveDialog != nullptr;
    items->Items(mpAdjustSizes)->Visible = DblClickAdjustColumnSize;
    menu_->Images = Images;
    TRect cell = CellRect(0, 0);
    TPoint at = ClientToScreen(TPoint(cell.left, cell.bottom));
    menu_->Popup(at.x, at.y);
}

void ZK_column_grid::switchOneLineList() {
    DontUpdateView();
    setOneLineList(!OneLineList());
    if (OnOneLineListChanged)
        OnOneLineListChanged(this);
    UpdateView();
    // Stored last, after the event handler has made its own changes to the grid.
    WriteColumnsToConfig();
}

// Both edges count as inside. The width is capped 3 pixels short of the cell: with buttonWidth_
// 15, a cell of 64 gives 15 and a cell of 10 gives 7. A hidden first column has width -1 and never
// hits.
bool ZK_column_grid::pointInMenuButtonRect(int x, int y) {
    int cellWidth = ColWidths(0);
    if (!showButtonAndMenu_ || cellWidth < 0 || RowCount() == 0)
        return false;
    TRect cell = CellRect(0, 0);
    int width = std::min(buttonWidth_, cellWidth - 3);
    return cell.left <= x && x <= cell.left + width && cell.top <= y && y <= cell.bottom;
}

void ZK_column_grid::finishCellDrawing() {
    ZK_editors_grid::finishCellDrawing();
    if (showButtonAndMenu_ && cell_.col == 0 && cell_.row == 0) {
        // Drawn after the base class, so the button lies on top of the cell. With buttonWidth_ 15
        // it is 16 wide, or 10 when cellRect_.right is 12; the inner maximum keeps a very narrow
        // cell from giving a negative width.
        int width = std::min(buttonWidth_ + 1, std::max(cellRect_.right - 2, 0));
        draw_drop_button(cellCanvas(), RECT{0, 0, width, cellRect_.bottom + 1}, buttonPressed_, *Colors());
    }
}

void ZK_column_grid::drawCellBackground() {
    if (OnDrawBackground) {
        bool defaultDrawing = true;
        OnDrawBackground(this, cellCanvas(), cell_.col, cell_.row, cell_.elem, cellRect_, cell_.cell_type,
                         cell_.cell_state, defaultDrawing);
        if (!defaultDrawing)
            return;
    }
    ZK_editors_grid::drawCellBackground();
}

// Moves the text of cell (0,0) clear of the button, 16 pixels at the default width.
void ZK_column_grid::offsetTextRect(TRect& rect) {
    ZK_editors_grid::offsetTextRect(rect);
    if (showButtonAndMenu_ && cell_.col == 0 && cell_.row == 0)
        rect.left += buttonWidth_ + 1;
}

// The press is recorded before the button test because MouseMove measures a row drag from it. A
// press on the menu button returns before the base class, so it starts no selection or sizing
// there.
void ZK_column_grid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGridCoord cell = MouseCoord(x, y);
    pressY_ = y;
    pressCol_ = cell.X;
    pressRow_ = cell.Y;
    if (FixedRows() > 0 && pointInMenuButtonRect(x, y)) {
        buttonPressed_ = true;
        InvalidateCell(0, 0);
        return;
    }
    ZK_editors_grid::MouseDown(button, shift, x, y);
}

void ZK_column_grid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (showButtonAndMenu_ && buttonPressed_) {
        // The pressed look ends wherever the release lands, but the menu opens only when the
        // release is on the button too. The flag must go before popupGridMenu, or the button would
        // still count as pressed while the menu is handled.
        buttonPressed_ = false;
        InvalidateCell(0, 0);
        if (pointInMenuButtonRect(x, y)) {
            if (Enabled() && CanFocus())
                SetFocus();
            popupGridMenu();
        }
    }
    ZK_editors_grid::MouseUp(button, shift, x, y);
}

void ZK_column_grid::executeColumnDialog() {
    {
        // The inner block destroys the dialog before OnColumnDialogClose runs.
        Tdlg_cols dialog(this);
        dialog.ShowModal();
        WriteColumnsToConfig();
        // The switch is disabled when init_.align_col is -1; the alignment then stays as it was.
        if (dialog.alignSwitch()->Enabled()) {
            if (dialog.alignSwitch()->Checked()) {
                setAlignColId(init_.align_col);
                if (ZK_column* c = column(init_.align_col))
                    AlignColMinWidth = c->Width;
            } else {
                setAlignColId(-1);
            }
        }
    }
    if (OnColumnDialogClose)
        OnColumnDialogClose(this);
}

// ---- row dragging

void ZK_column_grid::MouseMove(TShiftState shift, int x, int y) {
    TWinControl* editor = ZK_editors_grid::getColEditors(Col());
    // A row drag needs more than 10 pixels of vertical travel: pressed at y 100, it starts at 111,
    // not at 110. Presses on fixed cells and a visible editor in the current column rule it out.
    if ((Options() & goRowMoving) && IsMouseDown() && GridState() != gsRowMoving &&
        std::abs(y - pressY_) > 10 && pressCol_ >= FixedCols() && pressRow_ >= FixedRows() &&
        !(editor && editor->Visible())) {
        int from = pressRow_, to = pressRow_;
        if (BeginRowDrag(from, to, TPoint(x, y))) {
            CancelMouseDown();
            StartRowMove(pressRow_, clSilver); // the marker in silver, scrolled by a 60 ms timer
        }
    }
    ZK_editors_grid::MouseMove(shift, x, y);
}

bool ZK_column_grid::BeginRowDrag(int& origin, int& destination, const TPoint& mouse) {
    bool can = true;
    if (OnCanDragRow)
        OnCanDragRow(this, origin, destination, mouse, can);
    // A drag that begins without a press this grid saw (the press went to its menu button, or it ended
    // unseen) first ends that press here, so that nothing waits for a release the move will swallow.
    if (can && !IsMouseDown())
        MouseUp(mbLeft, TShiftState(), mouse.x, mouse.y);
    return can;
}

// Without a handler every drop is accepted.
bool ZK_column_grid::EndRowDrag(int& origin, int& destination, const TPoint& mouse) {
    bool can = true;
    if (OnCanDropRow)
        OnCanDropRow(this, origin, destination, mouse, can);
    return can;
}
