/*
 * Lays out, scrolls, edits and paints a grid of cells, and adds a grid that keeps a string per
 * cell. CalcDrawInfo works out the pixel edges afresh from the cell extents, the fixed counts and
 * topLeft_, and hit tests, cell rectangles and painting all build on its result. Keys and mouse
 * move the current cell through FocusCell, which asks SelectCell first and then scrolls by
 * ClampInView and MoveTopLeft. A change of counts or extents ends in UpdateScrollRange, which may
 * show or hide a bar and so change the client area. A mouse drag lives in gridState_ and the
 * sizing and move fields from MouseDown until MouseUp resets them.
 */
#include "platform/vcl/Grids.h"

#include "platform/vcl/Forms.h"

#include <algorithm>

// ---- TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomEdit(owner) {
    // Starts hidden; UpdateEdit shows the editor once it has its text and its place.
    InitVisible(false);
}

void TInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // A key of 0 has been used up by the base call, and without a grid there is nobody to pass it
    // to.
    if (!grid_ || key == 0)
        return;
    // Enter keeps the text, Esc drops it; the keys that move the current cell end the editing and move.
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        // This is CM_COMMITEDIT, defined further down. It goes out while the current cell is still
        // the edited one, because the grid stores the text at current_. Esc skips it, so the cell
        // keeps its old text.
        if (key != VK_ESCAPE)
            grid_->Perform(CM_BASE + 90, 0, 0);
        // The key is copied before it is cleared: 0 marks it as handled here, and the copy is
        // still needed for the grid.
        WORD forward = key;
        key = 0;
        grid_->HideEditor();
        grid_->SetFocus();
        // Sent only after the editor has closed, because with goAlwaysShowEditor the move itself
        // opens the editor again on the new cell.
        if (forward != VK_RETURN && forward != VK_ESCAPE)
            grid_->Perform(WM_KEYDOWN, forward, 0);
        break;
    }
    default:
        break;
    }
}

// ---- TCustomGrid

namespace {
// Sent by the in-place editor to hand its text to the grid (the VCL's SetEditText step).
constexpr UINT CM_COMMITEDIT = CM_BASE + 90;
} // namespace

// The axes get their cells before SetBounds, whose UpdateScrollRange measures them.
TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
    cols_.resize(5, defaultColWidth_);
    rows_.resize(5, defaultRowHeight_);
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// Keeps at least one column, and at least one that is not fixed.
void TCustomGrid::SetColCount(int count) {
    count = std::max(count, 1);
    int old = ColCount();
    if (count == old)
        return;
    // With 5 columns of which 2 are fixed, a new count of 2 leaves 1 fixed and 1 scrolled.
    if (count <= fixedCols_)
        fixedCols_ = count - 1;
    cols_.resize(count, defaultColWidth_);
    // Gets the old counts as arguments, while ColCount already gives the new one.
    SizeChanged(old, RowCount());
    // Brings current_ and topLeft_ back within the new count before the scroll range is taken from
    // them. The range is then set in any case, since it depends on the count even when nothing
    // scrolled.
    ClampInView();
    UpdateScrollRange();
    Invalidate();
}

// Takes the same steps as SetColCount on the other axis, in the same order and for the same
// reasons.
void TCustomGrid::SetRowCount(int count) {
    count = std::max(count, 1);
    int old = RowCount();
    if (count == old)
        return;
    if (count <= fixedRows_)
        fixedRows_ = count - 1;
    rows_.resize(count, defaultRowHeight_);
    SizeChanged(ColCount(), old);
    ClampInView();
    UpdateScrollRange();
    Invalidate();
}

// Leaves at least one scrolled column. A current cell that now lies in the fixed columns is moved
// out of them by ClampInView, without asking SelectCell.
void TCustomGrid::SetFixedCols(int count) {
    fixedCols_ = std::clamp(count, 0, ColCount() - 1);
    ClampInView();
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int count) {
    fixedRows_ = std::clamp(count, 0, RowCount() - 1);
    ClampInView();
    UpdateScrollRange();
    Invalidate();
}

// Gives every column the new width, so widths set one by one before are lost and hidden columns
// show again if the width is not negative.
void TCustomGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    cols_.fill(width);
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = height;
    rows_.fill(height);
    RowHeightsChanged();
}

// A width of 0 also turns off the lines that Paint draws.
void TCustomGrid::SetGridLineWidth(int width) {
    gridLineWidth_ = std::max(width, 0);
    Invalidate();
}

// Outside the grid the default width is the answer, so callers need no range check.
int TCustomGrid::ColWidths(int col) const {
    return col >= 0 && col < ColCount() ? cols_[col] : defaultColWidth_;
}

// Widths below -1 are stored as -1, which hides the column. A width of 0 is not hidden: the column
// still takes its grid line.
void TCustomGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= ColCount() || cols_[col] == width)
        return;
    cols_.set(col, std::max(width, -1));
    ColWidthsChanged();
}

int TCustomGrid::RowHeights(int row) const {
    return row >= 0 && row < RowCount() ? rows_[row] : defaultRowHeight_;
}

void TCustomGrid::SetRowHeights(int row, int height) {
    if (row < 0 || row >= RowCount() || rows_[row] == height)
        return;
    rows_.set(row, std::max(height, -1));
    RowHeightsChanged();
}

// Taking goEditing away closes an editor that is open.
void TCustomGrid::SetOptions(TGridOptions options) {
    options_ = options;
    if (!(options_ & goEditing))
        HideEditor();
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    UpdateScrollRange();
}

void TCustomGrid::SetBorderStyle(TGridBorderStyle style) {
    borderStyle_ = style;
    Invalidate();
}

void TCustomGrid::SetBorderWidth(int width) {
    borderWidth_ = std::max(width, 0);
    Invalidate();
}

// The area inside the border. Right and bottom never fall below left and top, so a grid smaller
// than its border gets an empty area and not a negative one.
TRect TCustomGrid::InnerRect() const {
    int o = borderWidth_ + (borderStyle_ == bsSingle ? 1 : 0);
    return TRect(o, o, std::max(o, Width() - o), std::max(o, Height() - o));
}

// The inner area less the bars now shown, again never of negative size.
TRect TCustomGrid::ClientRect() const {
    TRect r = InnerRect();
    if (vertBar_)
        r.right = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    if (horzBar_)
        r.bottom = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYHSCROLL));
    return r;
}

void TCustomGrid::SetBounds(int left, int top, int width, int height) {
    TCustomControl::SetBounds(left, top, width, height);
    UpdateScrollRange();
}

// Setting the column that is already current does nothing, so OnSelectCell is not asked again.
void TCustomGrid::SetCol(int col) {
    if (col != current_.X)
        FocusCell(col, current_.Y);
}

void TCustomGrid::SetRow(int row) {
    if (row != current_.Y)
        FocusCell(current_.X, row);
}

// The selection is derived from the current cell and not stored: with goRowSelect it is the
// scrolled columns of the current row, otherwise that single cell.
TGridRect TCustomGrid::Selection() const {
    if (options_ & goRowSelect)
        return {fixedCols_, current_.Y, ColCount() - 1, current_.Y};
    return {current_.X, current_.Y, current_.X, current_.Y};
}

// Only the left top corner counts; it becomes the current cell if SelectCell allows it.
void TCustomGrid::SetSelection(const TGridRect& rect) {
    FocusCell(rect.Left, rect.Top);
}

void TCustomGrid::SetTopRow(int row) {
    MoveTopLeft(topLeft_.X, row);
}

void TCustomGrid::SetLeftCol(int col) {
    MoveTopLeft(col, topLeft_.Y);
}

// Lays out both axes with one lambda, in pixels of the control. With a client area from 0 to 100,
// lines of 1, one fixed cell of 20 and others of 30 from cell 1 on, the fixed boundary is 21.
// Cells 1 and 2 end at 83 and show whole, cell 3 shows in part, and the grid boundary is 100.
void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) {
    TRect client = ClientRect();
    auto axis = [&](TGridAxisDrawInfo& a, bool horizontal) {
        const Grid_axis& cells = horizontal ? cols_ : rows_;
        int line = gridLineWidth_;
        a.EffectiveLineWidth = line;
        a.Origin = horizontal ? client.left : client.top;
        a.GridExtent = horizontal ? client.right : client.bottom;
        a.FixedCellCount = horizontal ? fixedCols_ : fixedRows_;
        a.FirstGridCell = horizontal ? topLeft_.X : topLeft_.Y;
        a.GridCellCount = cells.size();
        int fallback = horizontal ? defaultColWidth_ : defaultRowHeight_;
        // The function refers to the grid's own axis, so it sees later changes of extents and must
        // not be used after the grid is gone.
        a.GetExtent = [&cells, fallback](int i) {
            return i >= 0 && i < cells.size() ? cells[i] : fallback;
        };
        int64_t pos = a.Origin + cells.prefix(a.FixedCellCount, line);
        // The fixed cells may be wider than the client area. The limit is applied in 64 bits,
        // before the value is narrowed to int.
        a.FixedBoundary = int(std::min<int64_t>(pos, a.GridExtent));
        int first = a.FirstGridCell, count = a.GridCellCount;
        // The room turns negative when the fixed cells alone overrun the client area.
        int64_t base = cells.prefix(first, line), room = a.GridExtent - pos;
        // The first cell that does not fit whole; the cells before it from the first scrolled one fit.
        int beyond =
            first >= count ? count : std::max(cells.cellAt(base + std::max<int64_t>(room, 0), line), first);
        int64_t used = cells.prefix(beyond, line) - base;
        // At least the first scrolled cell counts as whole, even when it is larger than the room,
        // so that a page is never empty.
        a.LastFullVisibleCell = room < 0 ? first : std::max(first, beyond - 1);
        a.FullVisBoundary = int(pos + used);
        // While cells remain, the grid reaches to the edge of the client area; otherwise it ends
        // after its last cell, and the rest is background.
        if (beyond < count)
            a.GridBoundary = a.GridExtent;
        else
            a.GridBoundary = used > 0 ? int(pos + used) : a.FixedBoundary;
        // When the whole cells end exactly at the edge, this names a cell without a visible pixel.
        // AxisOffset then gives -1 for it, so it is not painted.
        a.LastVisibleCell = std::min(beyond, count - 1);
    };
    axis(info.Horz, true);
    axis(info.Vert, false);
}

// Counts whole scrolled cells only, and at least 1, so that paging always has a step to take.
int TCustomGrid::VisibleColCount() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return std::max(info.Horz.LastFullVisibleCell - topLeft_.X + 1, 1);
}

int TCustomGrid::VisibleRowCount() {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    return std::max(info.Vert.LastFullVisibleCell - topLeft_.Y + 1, 1);
}

// Where a cell starts on its axis; -1 when it is scrolled away or hidden.
int TCustomGrid::AxisOffset(bool horizontal, int index, const TGridAxisDrawInfo& a) const {
    const Grid_axis& cells = horizontal ? cols_ : rows_;
    if (index < 0 || index >= cells.size() || cells[index] < 0)
        return -1;
    // Fixed cells do not scroll, so their place is counted from the start of the axis.
    if (index < a.FixedCellCount)
        return int(a.Origin + cells.prefix(index, a.EffectiveLineWidth));
    if (index < a.FirstGridCell)
        return -1;
    // Scrolled cells start at the fixed boundary, whatever was scrolled away before them: with a
    // boundary of 21, first cell 3 and cells taking 31, cell 5 starts at 21 + 62 = 83.
    int64_t pos = a.FixedBoundary + cells.span(a.FirstGridCell, index, a.EffectiveLineWidth);
    return pos < a.GridExtent ? int(pos) : -1;
}

// Spans the box from the left top cell to the right bottom one. If either corner cell is hidden,
// out of range or out of view, the result is empty, even when cells between them show.
TRect TCustomGrid::BoxRect(int left, int top, int right, int bottom) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int x1 = AxisOffset(true, left, info.Horz), y1 = AxisOffset(false, top, info.Vert);
    int x2 = AxisOffset(true, right, info.Horz), y2 = AxisOffset(false, bottom, info.Vert);
    if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0)
        return TRect();
    // The indexes are in range here, as AxisOffset gave no -1 for them. The grid line is left out
    // of the rectangle, and a cell that shows in part is cut at the grid boundary.
    return TRect(x1, y1, std::min(x2 + cols_[right], info.Horz.GridBoundary),
                 std::min(y2 + rows_[bottom], info.Vert.GridBoundary));
}

TRect TCustomGrid::CellRect(int col, int row) {
    return BoxRect(col, row, col, row);
}

// Finds column and row separately, each -1 on a miss. The info must come from CalcDrawInfo for the
// present scroll position.
TGridCoord TCustomGrid::CalcCoord(int x, int y, TGridDrawInfo& info) {
    auto find = [&](int p, bool horizontal, const TGridAxisDrawInfo& a) {
        if (p < a.Origin || p >= a.GridBoundary)
            return -1;
        const Grid_axis& cells = horizontal ? cols_ : rows_;
        int line = a.EffectiveLineWidth;
        // Turns the pixel into an offset from the start of the axis, scrolled cells included. With
        // a boundary of 21, first cell 3 and 83 taken by the cells before it, pixel 90 is offset
        // 152, which lies in cell 5 when each later cell takes 31. A pixel on a grid line belongs
        // to the cell before the line.
        int i = p < a.FixedBoundary
                    ? cells.cellAt(p - a.Origin, line)
                    : cells.cellAt(p - a.FixedBoundary + cells.prefix(a.FirstGridCell, line), line);
        if (p < a.FixedBoundary && i >= a.FixedCellCount)
            return -1;
        return i < a.GridCellCount ? i : -1;
    };
    return {find(x, true, info.Horz), find(y, false, info.Vert)};
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridCoord c = CalcCoord(x, y, info);
    // A miss on one axis is a miss on both here, unlike CalcCoord, so callers may test either
    // part.
    if (c.X < 0 || c.Y < 0)
        return {-1, -1};
    return c;
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) {
    TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

// Tells whether the point grabs a grid line for sizing. Where fixed rows and fixed columns cross,
// a column line is tried before a row line.
void TCustomGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& info) {
    state = gsNormal;
    index = -1;
    auto probe = [&](int p, bool horizontal, const TGridAxisDrawInfo& a) {
        // The zone to grab is centred on the line and at least SizingGrabRange wide. With a line
        // of 1 and a range of 5, back is 2, so a line at 100 is caught from 98 to 102.
        int range = std::max(a.EffectiveLineWidth, SizingGrabRange());
        int back = (range - a.EffectiveLineWidth) / 2;
        for (int i : ShownCells(a)) {
            int start = AxisOffset(horizontal, i, a);
            if (start < 0)
                continue;
            int line = start + (horizontal ? cols_[i] : rows_[i]);
            // ShownCells lists the cells in rising order, so each later line would lie outside
            // too.
            if (line > a.GridBoundary)
                break;
            if (p >= line - back && p < line - back + range) {
                index = i;
                sizingPos = line;
                // The distance from the line to the press; MouseMove takes it off again so that
                // the line does not jump.
                sizingOfs = p - line;
                return true;
            }
        }
        return false;
    };
    CalcDrawInfo(info);
    // Columns are sized in the fixed rows, rows in the fixed columns.
    if ((options_ & goColSizing) && y >= info.Vert.Origin && y < info.Vert.FixedBoundary &&
        probe(x, true, info.Horz))
        state = gsColSizing;
    else if ((options_ & goRowSizing) && x >= info.Horz.Origin && x < info.Horz.FixedBoundary &&
             probe(y, false, info.Vert))
        state = gsRowSizing;
}

// Moves the current cell to the nearest scrolled cell, if SelectCell allows it. The upper bound is
// never below the lower one, which std::clamp requires.
void TCustomGrid::FocusCell(int col, int row, bool) {
    col = std::clamp(col, fixedCols_, std::max(fixedCols_, ColCount() - 1));
    row = std::clamp(row, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    TGridCoord before = current_;
    if (!SelectCell(col, row))
        return;
    // A handler that moved the current cell meanwhile was asked for that cell: its move stands.
    if (!(current_ == before))
        return;
    current_ = {col, row};
    if (!(options_ & goAlwaysShowEditor))
        HideEditor();
    // Scrolling comes before ShowEditor, because the editor is placed by the rectangle that the
    // cell has after the scroll.
    ClampInView();
    Invalidate();
    if (options_ & goAlwaysShowEditor)
        ShowEditor();
}

// Brings the current cell into the scrolled range and then into view: backwards in one step when
// it lies before the first cell, forwards in the loop below.
void TCustomGrid::ClampInView() {
    current_.X = std::clamp(current_.X, fixedCols_, std::max(fixedCols_, ColCount() - 1));
    current_.Y = std::clamp(current_.Y, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    int left = topLeft_.X, top = topLeft_.Y;
    if (current_.X < left)
        left = current_.X;
    if (current_.Y < top)
        top = current_.Y;
    MoveTopLeft(left, top);
    // Scrolls on until the current cell shows whole (or is the first scrolled cell): the first cell is
    // the one from which the cells up to the current one fit. A handler of the move may change heights
    // (rows measured as they come into view), so the fit is taken again after each move.
    for (int guard = 0; guard < 16; ++guard) {
        // The limit on the passes ends the loop even if a handler changes the extents at each
        // move.
        TGridDrawInfo info;
        CalcDrawInfo(info);
        auto start = [&](const Grid_axis& cells, int current, int first, const TGridAxisDrawInfo& a) {
            // Nothing to do when the cell already shows whole, or when it is the first one and
            // further scrolling would push it out.
            if (current <= a.LastFullVisibleCell || first >= current)
                return first;
            int room = a.GridExtent - a.FixedBoundary;
            // With a room of 79 and cells taking 31, two cells fit, so current cell 5 calls for
            // first cell 4. The bounds make each pass go forward at least one cell but not past
            // the current one, even when that cell alone is larger than the room.
            return std::clamp(cells.firstEndingWithin(current + 1, room, gridLineWidth_), first + 1, current);
        };
        int l = start(cols_, current_.X, topLeft_.X, info.Horz);
        int t = start(rows_, current_.Y, topLeft_.Y, info.Vert);
        if (l == topLeft_.X && t == topLeft_.Y)
            break;
        TGridCoord before = topLeft_;
        MoveTopLeft(l, t);
        if (topLeft_ == before) // scrolled as far as it goes
            break;
    }
}

// The method through which the others here change topLeft_. It limits the request, so callers may
// pass positions outside the grid.
void TCustomGrid::MoveTopLeft(int left, int top) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // The last first cell that still fills the room after the fixed cells with whole cells.
    auto maxStart = [&](const Grid_axis& cells, int fixed, int room) {
        // The fixed cells are part of the axis, so the result may fall among them and is raised to
        // the first scrolled cell. With 10 cells taking 31 and a room of 79, the last start is 8.
        return std::max(fixed, cells.firstFitting(room, gridLineWidth_));
    };
    int maxLeft = maxStart(cols_, fixedCols_, info.Horz.GridExtent - info.Horz.FixedBoundary);
    int maxTop = maxStart(rows_, fixedRows_, info.Vert.GridExtent - info.Vert.FixedBoundary);
    // When the last cell is larger than the room, firstFitting gives the count itself; the limit
    // of ColCount() - 1 still lets that cell be scrolled to.
    left = std::clamp(left, fixedCols_, std::max(fixedCols_, std::min(maxLeft, ColCount() - 1)));
    top = std::clamp(top, fixedRows_, std::max(fixedRows_, std::min(maxTop, RowCount() - 1)));
    // Without a real move there is no event. This also ends the calls that ClampInView and
    // UpdateScrollRange make back into this method.
    if (left == topLeft_.X && top == topLeft_.Y)
        return;
    topLeft_ = {std::max(left, 0), std::max(top, 0)};
    // The scroll range is set before TopLeftChanged, so a handler finds the bars and the layout up
    // to date.
    UpdateScrollRange();
    moving_++;
    TopLeftChanged();
    moving_--;
    Invalidate();
}

// The editor is a control of its own and does not move with the painted cells, so it is placed
// again after each scroll. A cell scrolled out of view gives it an empty rectangle.
void TCustomGrid::TopLeftChanged() {
    if (editorMode_ && inplace_ && inplace_->Visible())
        inplace_->SetBoundsRect(CellRect(current_.X, current_.Y));
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TCustomGrid::ColWidthsChanged() {
    // Comes before the editor is placed, since a bar that appears or goes may scroll the grid and
    // move the cell.
    UpdateScrollRange();
    if (editorMode_ && inplace_ && inplace_->Visible())
        inplace_->SetBoundsRect(CellRect(current_.X, current_.Y));
    Invalidate();
}

// Does for the rows what ColWidthsChanged does for the columns, in the same order.
void TCustomGrid::RowHeightsChanged() {
    UpdateScrollRange();
    if (editorMode_ && inplace_ && inplace_->Visible())
        inplace_->SetBoundsRect(CellRect(current_.X, current_.Y));
    Invalidate();
}

// Without a handler each cell may be selected; a handler refuses by clearing the flag.
bool TCustomGrid::SelectCell(int col, int row) {
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    return can;
}

void TCustomGrid::ColumnMoved(int from, int to) {
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void TCustomGrid::RowMoved(int from, int to) {
    if (OnRowMoved)
        OnRowMoved(this, from, to);
}

// The target is the index that the column has after the move. Indexes outside the grid are
// ignored.
void TCustomGrid::MoveColumn(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount())
        return;
    // The widths move first, so ColumnMoved and its handler find the new order. A current cell in
    // the moved column goes with it, without asking SelectCell.
    cols_.move(from, to);
    if (current_.X == from)
        current_.X = to;
    ColumnMoved(from, to);
    Invalidate();
}

// Takes the same steps as MoveColumn. MouseUp calls it once EndRowDrag has agreed.
void TCustomGrid::MoveRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount())
        return;
    rows_.move(from, to);
    if (current_.Y == from)
        current_.Y = to;
    RowMoved(from, to);
    Invalidate();
}

bool TCustomGrid::CanEditShow() {
    // Masking both flags and comparing with goEditing asks in one test for editing to be on and
    // row selection to be off.
    return (options_ & (goRowSelect | goEditing)) == goEditing && editorMode_ && HandleAllocated() &&
           ((options_ & goAlwaysShowEditor) || Focused() || (inplace_ && inplace_->Focused()));
}

TInplaceEdit* TCustomGrid::CreateEditor() {
    return new TInplaceEdit(this);
}

UnicodeString TCustomGrid::GetEditText(int, int) {
    return u"";
}

void TCustomGrid::SetEditText(int, int, const UnicodeString&) {}

void TCustomGrid::SetEditorMode(bool on) {
    if (on)
        ShowEditor();
    else
        HideEditor();
}

// The mode is set first because CanEditShow tests it. It stays on when the editor cannot be shown
// yet.
void TCustomGrid::ShowEditor() {
    editorMode_ = true;
    UpdateEdit();
}

void TCustomGrid::HideEditor() {
    // Read before the editor is hidden, as it may lose the focus by that; only an editor that had
    // the focus gives it back to the grid.
    bool hadFocus = inplace_ && inplace_->Focused();
    editorMode_ = false;
    if (inplace_ && inplace_->Visible()) {
        inplace_->Hide();
        if (hadFocus && CanFocus())
            SetFocus();
    }
}

void TCustomGrid::UpdateEdit() {
    // Taken before CanEditShow, which may itself move the focus.
    bool wasFocused = Focused() || (inplace_ && inplace_->Focused());
    // CanEditShow may end the editor mode, or hand the cell to an editor of a subclass's own, which then
    // has the focus: the plain editor stays hidden in both cases.
    if (!CanEditShow() || !editorMode_ || !wasFocused || !(Focused() || (inplace_ && inplace_->Focused())))
        return;
    // The editor is made on first use and kept for later cells. A subclass may return none, and
    // then nothing is shown.
    if (!inplace_) {
        inplace_ = CreateEditor();
        if (!inplace_)
            return;
        inplace_->SetGrid(this);
        inplace_->SetParent(this);
    }
    // Text and place are set before the editor shows, so it does not appear with those of the cell
    // edited before. All its text is selected, so that the first character typed replaces it.
    inplace_->SetText(GetEditText(current_.X, current_.Y));
    inplace_->SetBoundsRect(CellRect(current_.X, current_.Y));
    inplace_->Show();
    inplace_->SelectAll();
    inplace_->SetFocus();
}

void TCustomGrid::DoExit() {
    TCustomControl::DoExit();
}

UINT TCustomGrid::DialogCode() const {
    // Enter and Esc stay the dialog's (its default and cancel buttons), as in the VCL: an editing grid
    // asks for characters only, and for Tab only with its tab option.
    UINT code = DLGC_WANTARROWS;
    // With goRowSelect, Tab and characters are not asked for, even when goTabs or goEditing is
    // set.
    if (options_ & goRowSelect)
        return code;
    if (options_ & goTabs)
        code |= DLGC_WANTTAB;
    if (options_ & goEditing)
        code |= DLGC_WANTCHARS;
    return code;
}

// Works out a target cell from the key, limits it to the scrolled cells and makes a single call to
// FocusCell. Up in the first row therefore ends at the same cell, and OnSelectCell is not asked.
void TCustomGrid::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (key == 0)
        return;
    int col = current_.X, row = current_.Y;
    bool ctrl = shift & ssCtrl;
    switch (key) {
    case VK_UP:
        --row;
        break;
    case VK_DOWN:
        ++row;
        break;
    case VK_LEFT:
        // With whole rows selected there is no column to move to, so the key scrolls the columns
        // instead and the target cell stays the current one.
        if (options_ & goRowSelect)
            MoveTopLeft(topLeft_.X - 1, topLeft_.Y);
        else
            --col;
        break;
    case VK_RIGHT:
        if (options_ & goRowSelect)
            MoveTopLeft(topLeft_.X + 1, topLeft_.Y);
        else
            ++col;
        break;
    case VK_NEXT:
        row += VisibleRowCount();
        break;
    case VK_PRIOR:
        row -= VisibleRowCount();
        break;
    case VK_HOME:
        // With Ctrl the key goes to the first row and keeps the column; without it, to the first
        // column of the same row. End mirrors this.
        if (ctrl)
            row = fixedRows_;
        else
            col = fixedCols_;
        break;
    case VK_END:
        if (ctrl)
            row = RowCount() - 1;
        else
            col = ColCount() - 1;
        break;
    case VK_TAB:
        if (!(options_ & goTabs) || (shift & ssAlt))
            return;
        // Tab runs through the cells row by row and wraps at both ends. With 3 columns and 4 rows,
        // one of each fixed, it goes from column 2, row 3 to column 1, row 1; with Shift it goes
        // back.
        if (shift & ssShift) {
            if (--col < fixedCols_) {
                col = ColCount() - 1;
                if (--row < fixedRows_)
                    row = RowCount() - 1;
            }
        } else if (++col >= ColCount()) {
            col = fixedCols_;
            if (++row >= RowCount())
                row = fixedRows_;
        }
        break;
    case VK_F1 + 1: // F2
        if (options_ & goEditing)
            ShowEditor();
        return;
    default:
        return;
    }
    col = std::clamp(col, fixedCols_, std::max(fixedCols_, ColCount() - 1));
    row = std::clamp(row, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    if (col != current_.X || row != current_.Y)
        FocusCell(col, row);
}

void TCustomGrid::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Enter (13) opens or closes the editor. The key is cleared so that it is not handled further,
    // and with goAlwaysShowEditor it is left alone.
    if (key == 13 && (options_ & goEditing) && !(options_ & goAlwaysShowEditor)) {
        if (editorMode_)
            HideEditor();
        else
            ShowEditor();
        key = 0;
    }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Kept for the timer in WndProc, which needs the mouse position between two mouse messages.
    HitTest = TPoint(x, y);
    if (button == mbLeft && ScrollBarMouseDown(x, y)) {
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    // The second press of a double click starts no sizing, move or selection.
    if (button == mbLeft && !(shift & ssDouble)) {
        TGridDrawInfo info;
        TGridState state;
        // A grid line is tried before the cells, since the zone to grab reaches into the cells
        // beside it.
        CalcSizingState(x, y, state, sizingIndex_, sizingPos_, sizingOfs_, info);
        if (state != gsNormal) {
            gridState_ = state;
        } else {
            // A point outside the cells gives -1, which fails each test below, as the fixed counts
            // are not negative.
            TGridCoord cell = MouseCoord(x, y);
            if ((options_ & goColMoving) && cell.Y >= 0 && cell.Y < fixedRows_ && cell.X >= fixedCols_) {
                // Only remembers the column; the move itself happens in MouseUp.
                gridState_ = gsColMoving;
                moveFrom_ = cell.X;
            } else if ((options_ & goRowMoving) && cell.X >= 0 && cell.X < fixedCols_ &&
                       cell.Y >= fixedRows_) {
                int from = cell.Y, to = cell.Y;
                // BeginRowDrag can refuse, and then no drag starts.
                if (BeginRowDrag(from, to, TPoint(x, y)))
                    StartRowMove(cell.Y);
            } else if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
                // Set before the outcome of FocusCell is known: after a refused cell the mouse can
                // still be dragged on to select another.
                gridState_ = gsSelecting;
                FocusCell(cell.X, cell.Y);
            }
        }
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
    HitTest = TPoint(x, y);
    if (ScrollBarMouseMove(x, y)) {
        TCustomControl::MouseMove(shift, x, y);
        return;
    }
    if (gridState_ == gsColSizing || gridState_ == gsRowSizing) {
        bool cols = gridState_ == gsColSizing;
        // The line less the present size gives the start of the cell, which stays put during the
        // drag. With a line at 100, a width of 40 and a press 1 past the line, the start is 60;
        // the mouse at 121 gives 121 - 1 - 60 = 60, and the line moves to 120. The minimum of 1
        // keeps a drag from hiding the cell.
        int start = sizingPos_ - (cols ? ColWidths(sizingIndex_) : RowHeights(sizingIndex_));
        int size = std::max((cols ? x : y) - sizingOfs_ - start, 1);
        if (cols)
            SetColWidths(sizingIndex_, size);
        else
            SetRowHeights(sizingIndex_, size);
        sizingPos_ = start + size;
    } else if (gridState_ == gsRowMoving) {
        followMove(y);
    } else if (gridState_ == gsSelecting && (shift & ssLeft)) {
        TGridCoord cell = MouseCoord(x, y);
        // Asks only when the mouse has reached another cell, not at each move within the current
        // one.
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && !(cell == current_))
            FocusCell(cell.X, cell.Y);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    HitTest = TPoint(x, y);
    TGridCoord cell = MouseCoord(x, y);
    if (gridState_ == gsColMoving && cell.X >= fixedCols_)
        MoveColumn(moveFrom_, cell.X);
    else if (gridState_ == gsRowMoving) {
        if (HandleAllocated())
            KillTimer(Handle(), moveTimer);
        // Takes the final position of the mouse before movePos_ is read, since the last move
        // message may lie further back.
        followMove(y);
        int from = moveFrom_, to = movePos_;
        if (to >= fixedRows_ && EndRowDrag(from, to, TPoint(x, y)))
            MoveRow(from, to);
        Invalidate(); // the marker goes
    }
    // Reset whatever state the drag was in, so that no drag outlives the release of a button.
    gridState_ = gsNormal;
    moveFrom_ = -1;
    movePos_ = -1;
    thumbBar_ = -1;
    TCustomControl::MouseUp(button, shift, x, y);
}

// Starts with the target on the row itself, so a release without a move leads to MoveRow with
// equal indexes, which does nothing. The timer keeps the grid scrolling while the mouse is held
// still outside the rows.
void TCustomGrid::StartRowMove(int row, TColor marker) {
    gridState_ = gsRowMoving;
    moveFrom_ = movePos_ = row;
    moveMarker_ = marker;
    if (HandleAllocated())
        SetTimer(Handle(), moveTimer, 60, nullptr);
    Invalidate();
}

// The row under the mouse becomes the place of the moved row; above or below the rows the first or
// the last shown row.
void TCustomGrid::followMove(int y) {
    if (RowCount() <= fixedRows_)
        return;
    TGridDrawInfo info;
    CalcDrawInfo(info);
    // Only the row matters, so the left edge stands in for the mouse's column and the drag goes on
    // when the mouse leaves the grid sideways.
    int row = CalcCoord(info.Horz.Origin, y, info).Y;
    int first = std::max(topLeft_.Y, fixedRows_);
    int last = std::max(std::min(info.Vert.LastFullVisibleCell, RowCount() - 1), first);
    // With first row 4 and last whole row 9, a mouse over the fixed rows gives 4, one below the
    // rows gives 9, and one on a row gives that row.
    int pos = y < info.Vert.FixedBoundary ? first : row >= fixedRows_ ? row : last;
    if (pos != movePos_) {
        movePos_ = pos;
        Invalidate();
    }
}

// A line over the top edge of the target row when the row goes up, over its bottom edge when it goes
// down, so that it shows between which rows the moved row lands.
void TCustomGrid::drawMoveMarker(TCanvas* canvas) {
    if (gridState_ != gsRowMoving || movePos_ < fixedRows_)
        return;
    TRect r = CellRect(0, movePos_);
    if (r.IsEmpty())
        return;
    int y = movePos_ > moveFrom_ ? r.bottom : r.top;
    canvas->Pen()->SetColor(moveMarker_);
    canvas->Pen()->SetWidth(3);
    canvas->MoveTo(0, y);
    canvas->LineTo(ClientWidth(), y);
    // Put back to 1, since Paint draws its grid lines with the same canvas and sets only the pen's
    // colour.
    canvas->Pen()->SetWidth(1);
}

// Decides which bars show and then gives Windows the range. The first part works without a window
// handle, so the layout is right before the window exists.
void TCustomGrid::UpdateScrollRange() {
    // Showing a bar calls ClampInView, which may scroll and come back here; the flag stops that
    // inner call.
    if (updatingBars_)
        return;
    updatingBars_ = true;
    UpdateScrollBarsShown();
    updatingBars_ = false;
    if (!HandleAllocated())
        return;
    auto set = [&](int bar, int count, int fixed, int first, int visible) {
        // The range counts scrolled cells from 0: with 50 rows, 2 fixed, first row 12 and 10
        // visible, it is 0 to 47 with a page of 10 at position 10.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL,       0, std::max(count - fixed - 1, 0),
                        UINT(visible),      first - fixed, 0};
        SetScrollInfo(Handle(), bar, &info, TRUE);
    };
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        set(SB_VERT, RowCount(), fixedRows_, topLeft_.Y, VisibleRowCount());
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
        set(SB_HORZ, ColCount(), fixedCols_, topLeft_.X, VisibleColCount());
}

// Turns a scroll code into a new first cell. The cases need no bounds of their own, as MoveTopLeft
// limits the result: SB_BOTTOM asks for the last cell and gets the last start that still fills the
// room.
void TCustomGrid::ScrollMessage(int bar, int code, int position) {
    bool vertical = bar == SB_VERT;
    int first = vertical ? topLeft_.Y : topLeft_.X;
    int fixed = vertical ? fixedRows_ : fixedCols_;
    int page = vertical ? VisibleRowCount() : VisibleColCount();
    int count = vertical ? RowCount() : ColCount();
    switch (code) {
    case SB_LINEUP:
        --first;
        break;
    case SB_LINEDOWN:
        ++first;
        break;
    case SB_PAGEUP:
        first -= page;
        break;
    case SB_PAGEDOWN:
        first += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Thumb positions count from the first scrolled cell, so the fixed ones are added.
        first = fixed + position;
        break;
    case SB_TOP:
        first = fixed;
        break;
    case SB_BOTTOM:
        first = count - 1;
        break;
    default:
        return;
    }
    if (vertical)
        MoveTopLeft(topLeft_.X, first);
    else
        MoveTopLeft(first, topLeft_.Y);
}

void TCustomGrid::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        ScrollMessage(message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(message.WParam),
                      int(SHORT(HIWORD(message.WParam))));
        return;
    case WM_CHAR: {
        // Backspace (8) and the characters from space (32) on open the editor; Enter, Tab and Esc
        // lie below 32 and go on to the base class.
        char16_t c = char16_t(message.WParam);
        // Typing on a cell opens its editor with the character as the first input.
        if ((options_ & goEditing) && !(options_ & goRowSelect) && !editorMode_ && (c == 8 || c >= 32)) {
            ShowEditor();
            if (inplace_ && inplace_->Visible())
                inplace_->Perform(WM_CHAR, message.WParam, message.LParam);
            return;
        }
        break;
    }
    case WM_TIMER:
        // While a row is dragged above or below the scrolled rows, the grid scrolls a row at each tick.
        if (message.WParam == moveTimer && gridState_ == gsRowMoving) {
            TGridDrawInfo info;
            CalcDrawInfo(info);
            // Scrolls only while there are rows left in that direction.
            if (HitTest.y < info.Vert.FixedBoundary && topLeft_.Y > fixedRows_)
                SetTopRow(topLeft_.Y - 1);
            else if (HitTest.y >= info.Vert.FullVisBoundary && info.Vert.LastFullVisibleCell < RowCount() - 1)
                SetTopRow(topLeft_.Y + 1);
            // The rows have moved under a mouse that stands still, so the target row is found
            // again.
            followMove(HitTest.y);
            return;
        }
        break;
    case CM_COMMITEDIT:
        // The text goes to the cell that is current now, so the message has to arrive before the
        // current cell changes.
        if (inplace_)
            SetEditText(current_.X, current_.Y, inplace_->Text());
        return;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

void TCustomGrid::Paint() {
    TCanvas* canvas = Canvas();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridRect sel = Selection();
    // Only cells in view are visited, so the cost follows the size of the window and not the
    // number of cells.
    std::vector<int> cols = ShownCells(info.Horz), rows = ShownCells(info.Vert);
    auto paintRange = [&](bool fixed) {
        for (int r : rows)
            for (int c : cols) {
                TRect rect = CellRect(c, r);
                // The list may hold hidden cells and one just past the edge; their rectangles are
                // empty.
                if (rect.IsEmpty())
                    continue;
                TGridDrawState state = 0;
                if (fixed || c < fixedCols_ || r < fixedRows_)
                    state = gdFixed;
                else {
                    if (c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom)
                        state |= gdSelected;
                    if (c == current_.X && r == current_.Y && Focused())
                        state |= gdFocused;
                }
                // Without DefaultDrawing the background is left to DrawCell, while the grid lines
                // below are still drawn.
                if (DefaultDrawing) {
                    canvas->Brush()->SetColor(state & gdFixed      ? FixedColor
                                              : Highlighted(state) ? clHighlight
                                                                   : Color());
                    canvas->FillRect(rect);
                }
                DrawCell(c, r, rect, state);
                // The focused cell shows a focus rectangle instead of the highlight, as the VCL draws it.
                if (DefaultDrawing && (state & gdFocused) && !Highlighted(state))
                    canvas->DrawFocusRect(rect);
                if (gridLineWidth_ > 0) {
                    canvas->Pen()->SetColor(state & gdFixed ? clBtnShadow : clSilver);
                    // The lines lie just outside the rectangle. LineTo leaves out its end point,
                    // hence the 1 added to reach the corner.
                    canvas->MoveTo(rect.right, rect.top);
                    canvas->LineTo(rect.right, rect.bottom + 1);
                    canvas->MoveTo(rect.left, rect.bottom);
                    canvas->LineTo(rect.right + 1, rect.bottom);
                }
            }
    };
    paintRange(false);
    canvas->Brush()->SetColor(Color());
    // The strip right of the cells takes the full height, and the one below them ends at the last
    // column, so the two do not overlap. Either is empty when the cells reach the edge.
    canvas->FillRect(
        TRect(info.Horz.GridBoundary, info.Vert.Origin, info.Horz.GridExtent, info.Vert.GridExtent));
    canvas->FillRect(
        TRect(info.Horz.Origin, info.Vert.GridBoundary, info.Horz.GridBoundary, info.Vert.GridExtent));
    // Drawn last, so that no cell covers the marker.
    drawMoveMarker(canvas);
}

// Lists the fixed cells and then the scrolled ones, in rising order, which CalcSizingState relies
// on to stop early.
std::vector<int> TCustomGrid::ShownCells(const TGridAxisDrawInfo& a) {
    std::vector<int> cells;
    int fixed = std::min(a.FixedCellCount, a.GridCellCount);
    // With the first cell past the end, the last is set just before it, which leaves the second
    // loop nothing to add.
    int last = a.FirstGridCell < a.GridCellCount ? a.LastVisibleCell : a.FirstGridCell - 1;
    cells.reserve(size_t(fixed + std::max(last - a.FirstGridCell + 1, 0)));
    for (int i = 0; i < fixed; ++i)
        cells.push_back(i);
    // Starting no lower than the fixed count keeps a fixed cell from being listed twice.
    for (int i = std::max(a.FirstGridCell, fixed); i <= last; ++i)
        cells.push_back(i);
    return cells;
}

// A selected cell is highlighted unless it has the focus; goDrawFocusSelected or goRowSelect
// highlights that one too.
bool TCustomGrid::Highlighted(TGridDrawState state) const {
    return (state & gdSelected) && !(state & gdFixed) &&
           (!(state & gdFocused) || (options_ & (goDrawFocusSelected | goRowSelect)));
}

void TCustomGrid::InvalidateCell(int col, int row) {
    TRect r = CellRect(col, row);
    if (HandleAllocated() && !r.IsEmpty()) {
        // Paint draws the grid lines outside the cell's rectangle, so they are added to the area
        // to repaint.
        r.right += gridLineWidth_;
        r.bottom += gridLineWidth_;
        InvalidateRect(Handle(), &r, FALSE);
    }
}

// ---- TDrawGrid, TStringGrid

void TDrawGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

UnicodeString TStringGrid::Cells(int col, int row) const {
    // Looks the cell up without adding an entry; a cell that was never set reads as an empty
    // string.
    auto at = cells_.find({col, row});
    return at == cells_.end() ? UnicodeString() : at->second;
}

// The indexes are not checked. A text outside the grid is kept, and since such a cell has no
// rectangle, nothing is repainted.
void TStringGrid::SetCells(int col, int row, const UnicodeString& text) {
    cells_[{col, row}] = text;
    InvalidateCell(col, row);
}

UnicodeString TStringGrid::GetEditText(int col, int row) {
    return Cells(col, row);
}

void TStringGrid::SetEditText(int col, int row, const UnicodeString& text) {
    SetCells(col, row, text);
}

// Gives the texts new column keys to match the move. From 1 to 3, column 1 becomes 3, 2 becomes 1
// and 3 becomes 2, while the others stay. A new map is filled, because changing keys within the
// old one would overwrite texts not yet moved.
void TStringGrid::ColumnMoved(int from, int to) {
    std::map<std::pair<int, int>, UnicodeString> moved;
    for (auto& [key, text] : cells_) {
        int c = key.first;
        if (c == from)
            c = to;
        else if (from < to && c > from && c <= to)
            --c;
        else if (from > to && c >= to && c < from)
            ++c;
        moved[{c, key.second}] = text;
    }
    cells_ = std::move(moved);
    // Called last, so that an OnColumnMoved handler reads the texts in their new places.
    TDrawGrid::ColumnMoved(from, to);
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    if (DefaultDrawing) {
        Canvas()->Font()->SetColor(Highlighted(state) ? clHighlightText : clWindowText);
        // The clear brush leaves the background that Paint filled, and the solid one is put back
        // for the fills that follow.
        Canvas()->Brush()->SetStyle(bsClear);
        Canvas()->TextRect(rect, rect.left + 2, rect.top + 2, Cells(col, row));
        Canvas()->Brush()->SetStyle(bsSolid);
    }
    // The handler runs after the text is drawn, so it can draw over it.
    TDrawGrid::DrawCell(col, row, rect, state);
}
