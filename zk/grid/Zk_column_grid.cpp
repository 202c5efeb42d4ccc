/*
 * Lets columns be moved, hidden and resized while the rest of the program goes on naming them by a
 * fixed id, the column's index in the collection. Two tables, each the inverse of the other, map
 * positions to ids and ids to positions, and a third keeps each id's last shown width, because the
 * platform marks a hidden column by the width -1. Whatever changes the order must keep both
 * tables, the editors and the widths in step. While mechanism_ is off, as during set-up, ids and
 * positions are the same and no layout is read or written. Once set up, the grid loads its layout
 * from the shared store by its Id and writes it back after width changes and on destruction.
 */
#include "zk/grid/Zk_column_grid.h"

#include "zk/util/Zk_localization.h"

#include <algorithm>
#include <utility>

bool ZK_column_grid::EnableColumnLocalization = false;
// While this is null no layout is read or written. Grids write to the store from their
// destructors, so it must outlive them or be set back to null first.
config::GridsStore* ZK_column_grid::GridsConfig = nullptr;

// ---- columns

UnicodeString ZK_column::GetDisplayName() const {
    return Caption + u" (" + Mask + u") = " + (Editor ? Editor->Name() : UnicodeString());
}

void ZK_column::Assign(const TPersistent* source) {
    auto* from = dynamic_cast<const ZK_column*>(source);
    if (!from) {
        TCollectionItem::Assign(source);
        return;
    }
    Id = from->Id;
    Caption = from->Caption;
    Mask = from->Mask;
    Width = from->Width;
    Hidden = from->Hidden;
    Disabled = from->Disabled;
    Align = from->Align;
    Hint = from->Hint;
    Editor = from->Editor;
    // Copied straight into the field, not through setVisible, so assigning does not hide anything
    // in the grid.
    visible_ = from->visible_;
    Tag = from->Tag;
}

// Only hiding reaches the grid. Passing true just sets the flag, and the caller shows the column
// itself, as ColEnable does. The collection index serves as the column id.
void ZK_column::setVisible(bool visible) {
    visible_ = visible;
    auto* columns = dynamic_cast<ZK_columns*>(Collection());
    if (!visible && columns && columns->Grid())
        columns->Grid()->setColHidden(Index(), true);
}

ZK_columns::ZK_columns(ZK_column_grid* grid)
    : TOwnedCollection(grid, TCollection::ItemClass<ZK_column>()), grid_(grid) {}

// ---- the layout store

void config::GridColumn::Assign(const TPersistent* source) {
    auto* from = dynamic_cast<const GridColumn*>(source);
    if (!from) {
        TCollectionItem::Assign(source);
        return;
    }
    Id = from->Id;
    Width = from->Width;
    Hidden = from->Hidden;
}

config::Grid::Grid(TCollection* collection)
    : TCollectionItem(collection), Columns(TCollection::ItemClass<GridColumn>()) {}

void config::Grid::Assign(const TPersistent* source) {
    auto* from = dynamic_cast<const Grid*>(source);
    if (!from) {
        TCollectionItem::Assign(source);
        return;
    }
    Id = from->Id;
    AlignColumn = from->AlignColumn;
    OneLineList = from->OneLineList;
    Columns.Assign(&from->Columns);
}

config::Grid* config::GridsStore::find(const UnicodeString& id) const {
    for (int i = 0; i < Grids.Count(); ++i)
        if (auto* item = static_cast<Grid*>(Grids.Items(i)); item->Id == id)
            return item;
    return nullptr;
}

// ---- the grid

ZK_column_grid::ZK_column_grid(TComponent* owner)
    : ZK_editors_grid(owner), columns_(std::make_unique<ZK_columns>(this)) {
    // The tables of this class did not exist yet while the base constructor ran, so they are
    // filled here.
    SizeChanged(0, RowCount());
    makeGridMenu();
}

ZK_column_grid::~ZK_column_grid() {
    // Written while columns_ and the tables still exist, as the keys and widths come from them.
    WriteColumnsToConfig();
    // An editor may have been bound to another grid since; only those still pointing here are
    // released, so none keeps a pointer to a destroyed grid.
    for (TWinControl* editor : boundByEvent_)
        if (ZK_grid_capability* capability = getGridCapability(editor);
            capability && capability->grid() == this)
            capability->set_grid(nullptr);
}

const TClassInfo& ZK_column_grid::StaticClassInfo() {
    static const TClassInfo info("ZK_column_grid", &ZK_editors_grid::StaticClassInfo());
    return info;
}

void ZK_column_grid::SizeChanged(int oldColCount, int oldRowCount) {
    ZK_editors_grid::SizeChanged(oldColCount, oldRowCount);
    // A change of rows alone keeps the column order. A new column count resets it to ids equal to
    // positions, and an old count of -1 forces that even when the count is the same.
    if (oldColCount == ColCount() && size_t(ColCount()) == ids_.size())
        return;
    size_t n = size_t(ColCount());
    ids_.resize(n);
    positions_.resize(n);
    widths_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        ids_[i] = positions_[i] = int(i);
        widths_[i] = ColWidths(int(i));
    }
}

ZK_column* ZK_column_grid::column(int id) const {
    return id >= 0 && id < columns_->Count() ? (*columns_)[id] : nullptr;
}

// ---- initialisation

void ZK_column_grid::init_grid(const INIT_GRID* init, const GRID_COLUMN* columns) {
    // Expects init->col_count entries in columns. Columns left from an earlier call are dropped,
    // then the other overload builds the grid from the collection.
    columns_->Clear();
    for (int i = 0; i < init->col_count; ++i) {
        const GRID_COLUMN& from = columns[i];
        ZK_column* c = columns_->Add();
        // An empty key is replaced by the column's index in the other overload.
        c->Id = from.id ? from.id : "";
        UnicodeString caption = from.caption ? UnicodeString(from.caption) : UnicodeString();
        if (EnableColumnLocalization) {
            // A key the hook does not know keeps the caption itself.
            std::u16string translated = translate_column_caption(caption.toUtf8().c_str(), caption.c_str());
            if (!translated.empty())
                caption = UnicodeString(translated);
        }
        c->Caption = caption;
        c->Mask = from.mask ? UnicodeString(from.mask) : UnicodeString();
        c->Width = from.width;
        c->Hidden = from.hidden;
    }
    init_grid(init, false);
}

// Builds the grid from the collection's columns; may run again on a grid already in use. With
// noUpdate the caller has to call UpdateView.
void ZK_column_grid::init_grid(const INIT_GRID* init, bool noUpdate) {
    // Setting up raises no selection event.
    TSelectCellEvent aside = std::move(OnSelectCell);
    // Moving a handler out need not leave the source empty, hence the explicit null.
    OnSelectCell = nullptr;
    DontUpdateView();
    setAlignColNumber(-1);
    init_ = *init;
    // A name that fills the whole array loses its last byte to the terminator, so reading it stops
    // inside the array.
    init_.name[sizeof init_.name - 1] = 0;
    // From here until it is set again, column indexes go straight through as positions, and the
    // half-built layout cannot reach the store.
    mechanism_ = false;

    Id = UnicodeString::fromUtf8(init_.name);
    // Fills up with empty columns, so column(i) is not null in the loop below.
    while (columns_->Count() < init_.col_count)
        columns_->Add();
    SetColCount(init_.col_count);
    // Tables rebuilt also when the count did not change (init_grid may run again).
    SizeChanged(-1, RowCount());
    SetRowCount(init_.row_count);
    setFixedCols(init_.fixed_cols);
    SetFixedRows(init_.fixed_rows);

    for (int i = 0; i < init_.col_count; ++i) {
        ZK_column* c = column(i);
        // The layout is stored by key, so a column without one gets its index, such as "3".
        if (c->Id.empty())
            c->Id = std::to_string(i);
        // A width of 0 asks for a measured one. The first column also leaves room for the button,
        // the others for 21 pixels if wide_default is set.
        if (c->Width == 0) {
            int extra = i == 0 ? buttonWidth_ + 1 : init_.wide_default ? 21 : 0;
            c->Width = FindColWidth(c->Mask, c->Caption, extra);
        }
        setColWidths(i, c->Width);
        // Hiding comes after the width: set_width puts a real width into the grid and would show
        // the column again.
        setColHidden(i, c->Hidden);
        if (i == init_.align_col)
            AlignColMinWidth = c->Width;
    }

    SetDefaultRowHeight();
    // Set only after the widths: set_width treats the align column's width as a minimum and does
    // not apply it.
    setAlignColNumber(init_.align_col);
    setUseChecks(true);
    UseChecksOptions = ucDrawCheck | ucDrawSelected;
    SetOptions(goVertLine | goHorzLine | goColSizing | goEditing | goThumbTracking);

    // Back on before the layout is read, as isLayoutWritable refuses while it is off.
    mechanism_ = true;
    ReadColumnsFromConfig();
    // The stored layout may have moved columns, so each editor goes to the position its id has
    // now.
    for (int i = 0; i < init_.col_count; ++i)
        ZK_editors_grid::setColEditors(get_col_nr(i), column(i)->Editor);
    setMenuColsVisible(true);
    // GetFirstVisibleCol answers 0 when no column is shown; with fixed columns the test below then
    // leaves the focus alone.
    int first = GetFirstVisibleCol(-1);
    if (first >= FixedCols())
        FocusCell(first, Row());

    if (!noUpdate)
        UpdateView();
    // Given back last, so that the FocusCell above does not reach it.
    OnSelectCell = std::move(aside);
}

int ZK_column_grid::FindColWidth(const UnicodeString& mask, const UnicodeString& caption, int extra) {
    // Each text as a cell measures it: its widest line, ten more when not empty, and a margin.
    auto measure = [this](uint8_t cellType, const UnicodeString& text) {
        return CalcCellWidth(cellType, text, !text.IsEmpty(), true);
    };
    // The wider text decides: a mask of 60, a caption of 85 and an extra of 21 give 106.
    return std::max(measure(gctNormal, mask), measure(gctHeader, caption)) + extra;
}

void ZK_column_grid::get_default_colors(bool fixed, TEXT_ELEM& elem) {
    GridCellData cell;
    cell.reset(this, 0, fixed ? gdFixed : 0, TRect(), 0);
    // gctFixed selects the normal element, and the CS_FIXED bit from reset then puts the fixed
    // colours over it, so font and name stay those of normal cells.
    cell.cell_type = fixed ? gctFixed : gctNormal;
    cell.resolveColors();
    elem = cell.elem;
}

// ---- ids and positions

int ZK_column_grid::get_col_id(int position) const {
    // Position to id. With the third column moved to the front, ids_ is {2, 0, 1} and positions_
    // is {1, 2, 0}: position 0 gives id 2, and get_col_nr(2) gives 0. The value -2, the align
    // column mode that shares the width among several columns, passes through; anything else out
    // of range gives -1.
    if (!mechanism_ || position == -2)
        return position;
    return position >= 0 && size_t(position) < ids_.size() ? ids_[size_t(position)] : -1;
}

int ZK_column_grid::get_col_nr(int id) const {
    if (!mechanism_ || id == -2)
        return id;
    return id >= 0 && size_t(id) < positions_.size() ? positions_[size_t(id)] : -1;
}

// The first column with the key wins; an unknown key gives -1.
int ZK_column_grid::getColumnIdFromString(const std::string& key) const {
    for (int id = 0; id < columns_->Count(); ++id)
        if ((*columns_)[id]->Id == key)
            return id;
    return -1;
}

void ZK_column_grid::setCurrentColId(int id) {
    int position = get_col_nr(id);
    if (position >= 0)
        FocusCell(position, Row());
}

// The base keeps the align column as a position. Negative values are modes, not columns, and pass
// unchanged both ways.
int ZK_column_grid::getAlignColId() const {
    return AlignColNumber() < 0 ? AlignColNumber() : get_col_id(AlignColNumber());
}

void ZK_column_grid::setAlignColId(int id) {
    setAlignColNumber(id < 0 ? id : get_col_nr(id));
}

int ZK_column_grid::getSortColId() const {
    return SortColNumber() < 0 ? SortColNumber() : get_col_id(SortColNumber());
}

void ZK_column_grid::setSortColId(int id) {
    setSortColNumber(id < 0 ? id : get_col_nr(id));
}

// Only redraws the corner cell: a first column measured by init_grid keeps the room left for the
// old width.
void ZK_column_grid::setButtonWidth(int width) {
    buttonWidth_ = width;
    InvalidateCell(0, 0);
}

void ZK_column_grid::setShowButtonAndMenu(bool on) {
    showButtonAndMenu_ = on;
    InvalidateCell(0, 0);
}

// ---- fixed columns

void ZK_column_grid::setFixedCols(int n) {
    // fixedCols_ keeps the number asked for; what the platform gets may be larger, and is worked
    // out anew when visibility or order changes.
    fixedCols_ = n;
    applyFixedCols();
}

void ZK_column_grid::applyFixedCols() {
    if (!mechanism_) {
        SetFixedCols(fixedCols_);
        return;
    }
    // Hidden columns right after the fixed ones count as fixed: the first scrollable column is shown.
    for (int p = fixedCols_; p < ColCount(); ++p)
        if (ColWidths(p) != -1) {
            SetFixedCols(p);
            return;
        }
}

// True when the align column is the last fixed one and some shown column follows it.
bool ZK_column_grid::getAlignColFixed() const {
    int position = get_col_nr(init_.align_col);
    if (init_.align_col < 0 || position < 0 || position + 1 != FixedCols())
        return false;
    for (int p = position + 1; p < ColCount(); ++p)
        if (ColWidths(p) != -1)
            return true;
    return false;
}

void ZK_column_grid::setAlignColFixed(bool fixed) {
    if (!mechanism_)
        return;
    int position = get_col_nr(init_.align_col);
    // At least one column must stay scrollable. The count goes to the platform without touching
    // fixedCols_, so the next applyFixedCols overrides it.
    if (fixed && init_.align_col >= 0 && position >= 0 && position + 1 < ColCount())
        SetFixedCols(position + 1);
    else
        SetFixedCols(std::min(init_.fixed_cols, ColCount() - 1));
}

// ---- widths and visibility

int ZK_column_grid::cachedWidth(int id) const {
    return id >= 0 && size_t(id) < widths_.size() ? widths_[size_t(id)] : 0;
}

void ZK_column_grid::set_width(int id, int width) {
    if (id < 0 || size_t(id) >= widths_.size())
        return;
    widths_[size_t(id)] = width;
    // The align column takes its real width from what the others leave, so a width set for it
    // becomes its minimum.
    if (id == getAlignColId())
        AlignColMinWidth = width;
    else
        SetColWidths(get_col_nr(id), width);
}

void ZK_column_grid::setColWidths(int position, int width) {
    int id = get_col_id(position);
    // Compared with the remembered width, so setting the same one again neither touches the grid
    // nor writes the store.
    if (id < 0 || width == cachedWidth(id))
        return;
    set_width(id, width);
    // During sizing the write waits for EndColumnSizing, which saves the layout once instead of at
    // each step.
    if (isDataValid() && !isColumnSizing())
        WriteColumnsToConfig();
}

void ZK_column_grid::EndColumnSizing() {
    ZK_editors_grid::EndColumnSizing();
    if (!isColumnSizing() && isDataValid())
        WriteColumnsToConfig();
}

bool ZK_column_grid::getColHidden(int id) const {
    int position = get_col_nr(id);
    // An id without a position counts as hidden.
    return position < 0 || ColWidths(position) == -1;
}

void ZK_column_grid::setColHidden(int id, bool hide) {
    int position = get_col_nr(id);
    if (position < 0)
        return;
    // The view is refreshed at the end only if it was valid on entry, so a call inside a larger
    // change leaves the refresh to that change.
    bool valid = isDataValid();
    DontUpdateView();
    // A shown width is remembered before it gives way to -1: a column of 80 is hidden as -1 and
    // comes back as 80. Hiding it twice must not store the -1.
    if (ColWidths(position) != -1)
        widths_[size_t(id)] = ColWidths(position);
    SetColWidths(position, hide ? -1 : widths_[size_t(id)]);
    // The first scrollable column may just have appeared or gone, which moves the fixed border.
    applyFixedCols();
    if (getActiveEditor())
        updateEditorRect();
    if (valid)
        UpdateView();
}

void ZK_column_grid::setRowHidden(int row, bool hide) {
    // A row gets the default height when shown again, not the one it had before.
    SetRowHeights(row, hide ? -1 : DefaultRowHeight());
}

// With hide false the column stays on screen and is only marked as disabled.
void ZK_column_grid::ColDisable(int id, bool hide) {
    ZK_column* c = column(id);
    if (!c)
        return;
    setColHidden(id, hide);
    c->Disabled = true;
    c->Hidden = hide;
    if (hide)
        c->setVisible(false);
}

void ZK_column_grid::ColEnable(int id, bool hide) {
    ZK_column* c = column(id);
    // Only undoes ColDisable; a column that is not disabled is left as it is, even if hidden.
    if (!c || !c->Disabled)
        return;
    setColHidden(id, hide);
    c->Disabled = false;
    c->Hidden = hide;
    c->setVisible(true);
}

void ZK_column_grid::AdjustAllColSizes(int rowLimit) {
    int align = AlignColNumber();
    // Keeps each setColWidths below from writing the layout; EndColumnSizing does it once.
    BeginColumnSizing();
    for (int p = fixedCols_; p < ColCount(); ++p)
        if (ColWidths(p) > 0 && p != align &&
            !(align == -2 && column(get_col_id(p)) && column(get_col_id(p))->Align))
            setColWidths(p, getCellsMaxWidth(p, rowLimit));
    EndColumnSizing();
    // The align columns were skipped above and now take what the new widths leave.
    recalcAlignColSize(-1);
}

void ZK_column_grid::recalcAlignColSize(int width) {
    if (AlignColNumber() != -2 || !mechanism_) {
        // A hidden align column stays hidden.
        if (AlignColNumber() < 0 || ColWidths(AlignColNumber()) != -1)
            ZK_standard_grid::recalcAlignColSize(width);
        return;
    }
    if (width == -1)
        width = ClientWidth();
    // Mode -2: the columns marked Align share what the others leave. With a width of 303, one
    // other column of 99, lines of 1 and three sharing, 303 - 100 - 3 = 200 is left.
    std::vector<int> shared;
    int fixedPart = 0;
    for (int p = 0; p < ColCount(); ++p) {
        ZK_column* c = column(get_col_id(p));
        if (c && c->Align && ColWidths(p) != -1) {
            fixedPart += GridLineWidth();
            shared.push_back(p);
        } else {
            // A hidden column's -1 cancels its line.
            fixedPart += GridLineWidth() + ColWidths(p);
        }
    }
    if (shared.empty())
        return;
    int n = int(shared.size());
    int rest = width - fixedPart;
    for (int i = 0; i < n; ++i) {
        // Division leaves a remainder, which the last column takes: 200 over three gives 66, 66
        // and 68. With a minimum of 80 all three get 80 and together exceed the width.
        int w = i + 1 < n ? std::max(rest / n, AlignColMinWidth)
                          : std::max(rest - (n - 1) * std::max(rest / n, AlignColMinWidth), AlignColMinWidth);
        SetColWidths(shared[size_t(i)], w);
    }
}

void ZK_column_grid::ColWidthsChanged() {
    ZK_editors_grid::ColWidthsChanged();
    if (!isDataValid() || widening_ || isColumnSizing())
        return;
    // SetColWidths below may lead back into this method; the flag stops the nested call.
    widening_ = true;
    for (int p = 0; p < ColCount(); ++p) {
        // Skipped so that widths_ keeps the width a hidden column had when last shown.
        if (ColWidths(p) == -1)
            continue;
        if (ColWidths(p) < minColumnWidth)
            SetColWidths(p, minColumnWidth);
        widths_[size_t(get_col_id(p))] = ColWidths(p);
    }
    widening_ = false;
    if (mechanism_)
        WriteColumnsToConfig();
}

// ---- drawing

bool ZK_column_grid::initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) {
    // Cells of hidden columns and rows are not drawn at all.
    if (ColWidths(col) == -1 || RowHeights(row) == -1)
        return false;
    if (!ZK_editors_grid::initCellDrawing(col, row, state, rect))
        return false;
    if (!mechanism_)
        return true;
    // The record's reset put the position here; owners are asked by id.
    cell_.col_id = get_col_id(col);
    if (row == 0) {
        cell_.cell_type = gctHeader;
        cell_.setOptions(DT_CENTER | DT_VCENTER);
        if (ZK_column* c = column(cell_.col_id))
            cell_.text = c->Caption;
    }
    return true;
}

// ---- visible columns

int ZK_column_grid::GetFirstVisibleCol(int id) {
    // Takes an id, or -1 to start after the fixed columns, and answers with a position. The 0 for
    // "none" looks the same as position 0, so callers that care must check.
    int from = id == -1 ? fixedCols_ : get_col_nr(id) + 1;
    for (int p = std::max(from, 0); p < ColCount(); ++p)
        if (ColWidths(p) != -1)
            return p;
    return 0;
}

int ZK_column_grid::GetLastVisibleCol(int id) {
    // The same search from the right; it stops at the fixed columns and answers 0 when it finds
    // none.
    int from = id == -1 ? ColCount() - 1 : get_col_nr(id) - 1;
    for (int p = from; p >= fixedCols_ && p >= 0; --p)
        if (ColWidths(p) != -1)
            return p;
    return 0;
}

int ZK_column_grid::get_visible_col_nr(int n) const {
    if (n < 0)
        return -1;
    // Counts shown columns from 0, fixed ones included: with widths 50, -1 and 70, n = 1 gives
    // position 2.
    for (int p = 0; p < ColCount(); ++p)
        if (ColWidths(p) != -1 && n-- == 0)
            return p;
    return -1;
}

TRect ZK_column_grid::RectBefore(int id, int row, bool fromZero) {
    return BoxRect(fromZero ? 0 : fixedCols_, row, GetLastVisibleCol(id), row);
}

TRect ZK_column_grid::RectAfter(int id, int row) {
    return BoxRect(GetFirstVisibleCol(id), row, ColCount() - 1, row);
}

// ---- order

void ZK_column_grid::ExchangeColumns(int position1, int position2, bool withWidths) {
    // Swaps two columns with their ids, editors and, if asked, widths. Equal or unknown positions
    // change nothing.
    if (position1 == position2 || get_col_id(position1) < 0 || get_col_id(position2) < 0)
        return;
    // The base holds these as positions, which are about to change, so they are remembered as ids
    // and set again after the swap.
    int align = getAlignColId(), sort = getSortColId();
    bool valid = isDataValid(), alignFixed = getAlignColFixed();
    DenyRepaint();
    DontUpdateView();
    setAlignColNumber(-1);

    int id1 = ids_[size_t(position1)], id2 = ids_[size_t(position2)];
    std::swap(ids_[size_t(position1)], ids_[size_t(position2)]);
    // Swapped by id, not by position, to stay the inverse of ids_. From ids_ {2, 0, 1}, swapping
    // positions 0 and 1 gives {0, 2, 1}, and positions_ goes from {1, 2, 0} to {0, 2, 1}.
    std::swap(positions_[size_t(id1)], positions_[size_t(id2)]);
    // The base keeps editors by position, so they have to move along with their columns.
    TWinControl* editor1 = ZK_editors_grid::getColEditors(position1);
    TWinControl* editor2 = ZK_editors_grid::getColEditors(position2);
    ZK_editors_grid::setColEditors(position1, editor2);
    ZK_editors_grid::setColEditors(position2, editor1);
    if (withWidths) {
        int w1 = ColWidths(position1);
        SetColWidths(position1, ColWidths(position2));
        SetColWidths(position2, w1);
        if (align >= 0)
            SetColWidths(get_col_nr(align), AlignColMinWidth);
    }

    setSortColId(sort);
    if (valid)
        setValidData(true);
    AllowRepaint();
    applyFixedCols();
    setAlignColId(align);
    // Has to follow applyFixedCols, which has just put back the ordinary fixed count.
    if (alignFixed)
        setAlignColFixed(true);
    if (valid)
        UpdateView();
}

void ZK_column_grid::ColumnMoved(int from, int to) {
    ZK_editors_grid::ColumnMoved(from, to);
    if (!mechanism_)
        return;
    // The platform moved the widths already: only ids and editors follow, as a rotation.
    bool valid = isDataValid();
    DontUpdateView();
    int step = from < to ? -1 : 1;
    // Moving A from 0 to 2 in A B C swaps 0 with 2 (C B A), then 0 with 1 (B C A). The other way,
    // from 2 to 0, the swaps with 0 and then 1 give C A B.
    for (int p = to; p != from; p += step)
        ExchangeColumns(from, p, false);
    if (valid)
        UpdateView();
}

void ZK_column_grid::set_to_default() {
    // Collected before the tables are reset, because finding an id's editor needs its present
    // position.
    std::vector<TWinControl*> editors = editorsById();
    int sort = getSortColId();
    bool valid = isDataValid();
    DenyRepaint();
    DontUpdateView();
    setAlignColNumber(-1);
    for (int p = 0; p < ColCount(); ++p)
        ids_[size_t(p)] = positions_[size_t(p)] = p;
    for (int id = 0; id < ColCount(); ++id) {
        ZK_editors_grid::setColEditors(id, editors[size_t(id)]);
        ZK_column* c = column(id);
        if (!c)
            continue;
        // The remembered width is set for hidden columns too, so that showing one later brings
        // back its default width.
        widths_[size_t(id)] = c->Width;
        SetColWidths(id, c->Hidden ? -1 : c->Width);
    }
    setSortColId(sort);
    if (init_.align_col >= 0 && init_.align_col < ColCount())
        SetColWidths(init_.align_col, AlignColMinWidth);
    AllowRepaint();
    setAlignColId(init_.align_col);
    if (ZK_column* c = column(init_.align_col))
        AlignColMinWidth = c->Width;
    applyFixedCols();
    if (valid)
        UpdateView();
}

// The entry at index i is the editor of column id i, wherever that column stands now.
std::vector<TWinControl*> ZK_column_grid::editorsById() const {
    std::vector<TWinControl*> editors;
    for (int id = 0; id < ColCount(); ++id)
        editors.push_back(ZK_editors_grid::getColEditors(get_col_nr(id)));
    return editors;
}

// ---- selection

bool ZK_column_grid::SelectCell(int col, int row) {
    bool rowShown = RowHeights(row) != -1;
    // With row selection the whole row is marked, so a hidden column is no obstacle.
    bool colShown = ColWidths(col) != -1 || (Options() & goRowSelect);
    if (!mechanism_ || (rowShown && colShown))
        return ZK_editors_grid::SelectCell(col, row);
    // The platform asks again for the cell moved to, so runs of hidden cells are skipped; a grid with
    // nothing shown stops after one pass over it.
    if (skipping_ > ColCount() + RowCount())
        return false;
    // Each FocusCell below can come back here for the next cell, so this counts nested calls, not
    // cells in a row.
    ++skipping_;
    if (!rowShown) {
        // The search goes on in the direction of the move, seen from the current row, and gives up
        // at the first or last row.
        if (row < Row()) {
            if (row - 1 >= FixedRows())
                FocusCell(col, row - 1);
        } else if (row + 1 < RowCount()) {
            FocusCell(col, row + 1);
        }
    } else {
        row = std::min(row, RowCount() - 1);
        // With column 2 hidden, moving right from 1 asks for 2 and is sent to 3, and moving left
        // from 3 is sent to 1. At either end the move wraps to the neighbouring row, or stays in
        // this row if there is none.
        if (col < Col()) {
            if (col <= FixedCols()) {
                if (row > FixedRows())
                    FocusCell(GetLastVisibleCol(-1), row - 1);
                else
                    FocusCell(GetFirstVisibleCol(-1), row);
            } else {
                FocusCell(col - 1, row);
            }
        } else if (col >= ColCount() - 1) {
            if (row < RowCount() - 1)
                FocusCell(GetFirstVisibleCol(-1), row + 1);
            else
                FocusCell(GetLastVisibleCol(-1), row);
        } else {
            FocusCell(col + 1, row);
        }
    }
    --skipping_;
    // The cell asked for is refused, as the focus has already been sent elsewhere.
    return false;
}

void ZK_column_grid::handleArrowsChangeRow(WORD& key) {
    if (!mechanism_) {
        ZK_editors_grid::handleArrowsChangeRow(key);
        return;
    }
    // The ends are the outermost shown columns, not the outermost positions. The key is cleared
    // even when there is no further row, so nothing else acts on it.
    if (key == VK_RIGHT && Col() == GetLastVisibleCol(-1)) {
        if (Row() + 1 < RowCount())
            FocusCell(GetFirstVisibleCol(-1), Row() + 1);
        key = 0;
    } else if (key == VK_LEFT && Col() == GetFirstVisibleCol(-1)) {
        if (Row() - 1 >= FixedRows())
            FocusCell(GetLastVisibleCol(-1), Row() - 1);
        key = 0;
    }
}

bool ZK_column_grid::initCellSelecting(int col, int row) {
    ZK_editors_grid::initCellSelecting(col, row);
    // Handlers of OnSelectCellEx see column ids.
    selectCell_.old_col_id = get_col_id(Col());
    selectCell_.new_col_id = get_col_id(col);
    return true;
}

TWinControl* ZK_column_grid::getEditorForCell(int position, int row) {
    TWinControl* editor = ZK_editors_grid::getEditorForCell(position, row);
    if (!OnGetEditor)
        return editor;
    OnGetEditor(this, get_col_id(position), row, editor);
    // An editor of another grid is bound to this one.
    ZK_grid_capability* capability = getGridCapability(editor);
    // Noted only when the binding changes, so repeated requests do not list the editor again; the
    // destructor uses the list to release it.
    if (capability && capability->grid() != this) {
        capability->set_grid(this);
        boundByEvent_.push_back(editor);
    }
    return editor;
}

void ZK_column_grid::RemoveEditor(TWinControl* editor) {
    // Dropped here as well, or the destructor would still look at an editor that was removed.
    std::erase(boundByEvent_, editor);
    ZK_editors_grid::RemoveEditor(editor);
}

// ---- stored layout

bool ZK_column_grid::isLayoutWritable() const {
    // Guards reading as well as writing. Without an Id there is no entry to look for.
    return mechanism_ && GridsConfig && !Id.IsEmpty();
}

void ZK_column_grid::WriteColumnsToConfig() {
    if (!isLayoutWritable())
        return;
    config::Grid* item = GridsConfig->find(Id);
    // The first write creates the grid's entry; later ones replace its content.
    if (!item) {
        item = static_cast<config::Grid*>(GridsConfig->Grids.Add());
        item->Id = Id;
    }
    SetColumnsToGridData(*item);
}

void ZK_column_grid::SetColumnsToGridData(config::Grid& item) const {
    // Also true when both are -1, so a grid without an align column reads back as unchanged.
    item.AlignColumn = getAlignColId() == init_.align_col;
    item.OneLineList = OneLineList();
    item.Columns.Clear();
    // Items are added by position, so their order in the store is the column order; ids_ {2, 0, 1}
    // is stored as the keys of columns 2, 0 and 1.
    for (int p = 0; p < ColCount(); ++p) {
        auto* c = static_cast<config::GridColumn*>(item.Columns.Add());
        int id = get_col_id(p);
        c->Id = column(id) ? column(id)->Id : std::to_string(id);
        // The remembered width, not the -1 of a hidden column.
        c->Width = cachedWidth(id);
        c->Hidden = getColHidden(id);
    }
}

void ZK_column_grid::ReadColumnsFromConfig() {
    if (!isLayoutWritable())
        return;
    if (config::Grid* item = GridsConfig->find(Id))
        SetColumnsFromGridData(*item);
}

void ZK_column_grid::addMissingColumns(config::Grid& item) const {
    for (int id = 0; id < columns_->Count(); ++id) {
        const ZK_column* c = (*columns_)[id];
        bool stored = false;
        for (int i = 0; i < item.Columns.Count() && !stored; ++i)
            stored = item.column(i)->Id == c->Id;
        if (stored)
            continue;
        // A new column goes in at its own index: with A and C stored and B as id 1, the result is
        // A, B, C. The cap keeps the insertion within a shorter list. This changes the stored item
        // itself.
        auto* added =
            static_cast<config::GridColumn*>(item.Columns.Insert(std::min(id, item.Columns.Count())));
        added->Id = c->Id;
        added->Width = c->Width;
        added->Hidden = c->Hidden;
    }
}

void ZK_column_grid::SetColumnsFromGridData(config::Grid& item) {
    bool valid = isDataValid();
    DontUpdateView();
    // placeColumn moves widths but not editors, so they are taken by id now and put back once the
    // order is final.
    std::vector<TWinControl*> editors = editorsById();
    // With no align column set, set_width applies every stored width to the grid instead of taking
    // one as a minimum.
    setAlignColNumber(-1);
    if (item.Columns.Count() != ColCount())
        addMissingColumns(item);

    const ZK_column* alignColumn = column(init_.align_col);
    std::vector<bool> placed(size_t(ColCount()), false);
    int position = 0;
    for (int i = 0; i < item.Columns.Count();) {
        const config::GridColumn* stored = item.column(i);
        // Stored columns are matched by key, so a layout survives a change in the order of the
        // program's own columns.
        int id = getColumnIdFromString(stored->Id);
        if (id < 0 || id >= ColCount()) {
            // A column the grid no longer has leaves the store.
            item.Columns.Delete(i);
            // No step forward: deleting has moved the next item to index i.
            continue;
        }
        ++i;
        // A key named twice, or more keys than columns, takes no further position.
        if (placed[size_t(id)] || position >= ColCount())
            continue;
        placed[size_t(id)] = true;
        placeColumn(id, position++);
        // The align column gets its place only; its width follows from the others and its stored
        // hidden flag is not used.
        if (item.AlignColumn && alignColumn && stored->Id == alignColumn->Id)
            continue;
        // The stored width is the last visible one: at least the narrowest, as a 0 or -1 would leave a shown
        // column invisible (or hidden, while the chooser shows it ticked) and a hidden one so when shown.
        set_width(id, std::max(stored->Width, minColumnWidth));
        // After set_width, which shows the column; hiding it now also remembers the width just
        // set.
        setColHidden(id, stored->Hidden);
    }
    // Columns the layout did not name fill the remaining positions in id order.
    for (int id = 0; id < ColCount() && position < ColCount(); ++id)
        if (!placed[size_t(id)])
            placeColumn(id, position++);

    // By now the align column's position is final, so its id can be turned into one.
    setAlignColNumber(item.AlignColumn ? get_col_nr(init_.align_col) : -1);
    setOneLineList(item.OneLineList);
    for (int id = 0; id < ColCount(); ++id)
        ZK_editors_grid::setColEditors(get_col_nr(id), editors[size_t(id)]);
    applyFixedCols();
    if (valid)
        UpdateView();
}

void ZK_column_grid::placeColumn(int id, int position) {
    // The column at the position takes the place the id leaves, widths included.
    int from = positions_[size_t(id)];
    // Positions are filled from the left, so the id still stands at or right of its target and the
    // swap leaves columns already placed alone. From {0, 1, 2}, placing id 2 at 0 gives {2, 1, 0},
    // then id 0 at 1 gives {2, 0, 1}.
    if (from == position)
        return;
    int other = ids_[size_t(position)];
    std::swap(ids_[size_t(from)], ids_[size_t(position)]);
    positions_[size_t(id)] = position;
    positions_[size_t(other)] = from;
    int w = ColWidths(from);
    SetColWidths(from, ColWidths(position));
    SetColWidths(position, w);
}
