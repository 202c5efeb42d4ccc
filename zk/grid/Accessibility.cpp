#include "zk/grid/Accessibility.h"

#include "zk/grid/Zk_standard_grid.h"
#include "zk/util/Zk_localization.h"

#include "platform/vcl/Sysutils.h"

#include <new>

namespace ZK {

GridAccessible::GridAccessible(ZK_standard_grid* grid)
    : Accessible(grid && grid->HandleAllocated() ? grid->Handle() : nullptr), grid_(grid) {}

void GridAccessible::detach() {
    grid_ = nullptr;
    attach(nullptr);
}

Accessible* GridAccessible::clone() {
    return new (std::nothrow) GridAccessible(grid_);
}

LONG GridAccessible::childCount() {
    return grid_ ? grid_->ColCount() + grid_->RowCount() * 1000 : 0;
}

bool GridAccessible::validChild(LONG id) {
    if (!grid_ || id < 0)
        return false;
    if (id == 0)
        return true;
    // Only ids of cells inside the grid, so that the owner is never asked for a cell that is not there.
    LONG row = (id - 1) / 1000, col = (id - 1) % 1000;
    return row < grid_->RowCount() && col < grid_->ColCount();
}

LONG GridAccessible::nextChild(LONG after) {
    if (!grid_)
        return 0;
    LONG id = after + 1;
    if (!validChild(id))
        id = ((id - 1) / 1000 + 1) * 1000 + 1; // the next row's first cell
    return validChild(id) && id > 0 ? id : 0;
}

BSTR GridAccessible::childName(LONG id) {
    if (!grid_)
        return SysAllocString(u"");
    if (id == 0)
        return SysAllocString(
            (grid_->AccessibleName.IsEmpty() ? grid_->gridId() : grid_->AccessibleName).c_str());
    int row = int((id - 1) / 1000);
    UnicodeString name;
    if (grid_->Options() & goRowSelect) {
        for (int c = 0; c < grid_->ColCount(); ++c)
            name += u"\n- " + grid_->GetSpokenCell(c, row).text;
        return SysAllocString(name.c_str());
    }
    int col = int((id - 1) % 1000);
    name = grid_->GetSpokenCell(col, row).text;
    // Only the focused cell announces a move to another column, as a screen reader reads a move: a cell
    // read while listing the grid is not where the user went. A header cell already names its column.
    if (grid_->Col() != announcedCol_ && col == grid_->Col() && row == grid_->Row() &&
        row >= grid_->FixedRows()) {
        announcedCol_ = grid_->Col();
        if (!name.Trim().IsEmpty()) {
            // The column is named by its header text, or by its number in a grid without a header row.
            UnicodeString column =
                grid_->FixedRows() > 0 ? grid_->GetSpokenCell(col, 0).text : IntToStr(col + 1);
            name = UnicodeString(library_text(LT_GRID_COLUMN)) + u":" + column + u":" + name;
        }
    }
    return SysAllocString(name.c_str());
}

namespace {

// The cell of a child id, or in row-select mode the row's first check-box cell, by which it reads as
// checked.
ZK_standard_grid::SpokenCell checkOf(ZK_standard_grid* grid, LONG id) {
    ZK_standard_grid::SpokenCell found;
    if (!grid || id <= 0)
        return found;
    int row = int((id - 1) / 1000);
    if (!(grid->Options() & goRowSelect))
        return grid->GetSpokenCell(int((id - 1) % 1000), row);
    for (int c = 0; c < grid->ColCount() && !found.checkable; ++c)
        found = grid->GetSpokenCell(c, row);
    return found;
}

} // namespace

LONG GridAccessible::childRole(LONG id) {
    if (id == 0)
        return ROLE_SYSTEM_TABLE;
    if (grid_ && (grid_->Options() & goRowSelect))
        return ROLE_SYSTEM_ROW;
    // A check-box cell is read as a check box, so that its state means checked or not.
    return checkOf(grid_, id).checkable ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_CELL;
}

LONG GridAccessible::childState(LONG id) {
    LONG state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (grid_ && grid_->Focused() && id == selectedChild())
        state |= STATE_SYSTEM_FOCUSED;
    if (auto cell = checkOf(grid_, id); cell.checkable)
        state |= cell.check == 1 ? STATE_SYSTEM_CHECKED : cell.check == 2 ? STATE_SYSTEM_MIXED : 0;
    return state;
}

LONG GridAccessible::selectedChild() {
    return grid_ ? ZK_standard_grid::accessibleChildId(grid_->Col(), grid_->Row()) : 0;
}

} // namespace ZK
