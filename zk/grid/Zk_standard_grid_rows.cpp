// ZK_standard_grid apart from painting: measuring, the current row, checks, mouse, keys and the wheel.
#include "zk/grid/Accessibility.h"
#include "zk/grid/Zk_standard_grid.h"

#include "zk/util/Drawhtml.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
// Re-entry guard of checkAllRowsHeight. It is one flag for the whole program, not one per grid, so
// while one grid measures its rows a call on another grid also returns at once.
bool measuringAllRows = false;
// Stands in for the cell size when a text is wanted whole: 1 << 20 is 1048576 pixels, so the
// cell's real width plays no part.
constexpr int UNBOUNDED = 1 << 20;
} // namespace

// ---- measuring

int ZK_standard_grid::CalcCellHeight(const ZK_FONT& font, int width, UINT format, const UnicodeString& text,
                                     const GridCellData* styledBy) {
    // Measuring borrows the canvas of the bitmap shared by the grids and leaves its font changed,
    // so code that draws there afterwards has to set its own font.
    TCanvas* canvas = bitmap_->Canvas();
    if (font.font)
        canvas->Font()->Assign(font.font);
    // Comes after the assignment above, because the cell's own style goes on top of the slot's
    // font and would otherwise be overwritten.
    if (styledBy)
        styledBy->applyFont(canvas);
    // In a one-line list wrapping gives way to a single line: DT_WORDBREAK becomes DT_SINGLELINE.
    // A format with neither flag is left alone, so its line feeds still count.
    if (oneLineList_ && (format & (DT_WORDBREAK | DT_SINGLELINE)))
        format = (format & ~UINT(DT_WORDBREAK | DT_SINGLELINE)) | DT_SINGLELINE;
    // DT_CALCRECT makes this a measurement without drawing. Markup is honoured only when a cell is
    // passed in, since the flag is read from that cell.
    return draw_cell_text(canvas->Handle(), font.ave_char_width, clWindowText, format | DT_CALCRECT, text,
                          TRect(0, 0, width, 20), styledBy && styledBy->hasFlags(CS_MARKUP));
}

int ZK_standard_grid::CalcCellHeight(uint8_t cellType, int width, UINT format, const UnicodeString& text) {
    const ZK_FONT* font = GetZkFont(cellType);
    return font ? CalcCellHeight(*font, width, format, text) : 0;
}

// Measures line by line and returns the widest line plus the extras asked for. With lines of 30
// and 50 pixels and an average character width of 7, both extras give 50 + 10 + 7 = 67. An empty
// text gives just the extras.
int ZK_standard_grid::CalcCellWidth(const ZK_FONT& font, const UnicodeString& text, bool addTen,
                                    bool addMargin, const GridCellData* styledBy) {
    TCanvas* canvas = bitmap_->Canvas();
    if (font.font)
        canvas->Font()->Assign(font.font);
    if (styledBy)
        styledBy->applyFont(canvas);
    int width = 0;
    std::u16string_view rest(text.c_str(), size_t(text.Length()));
    // The widest line; lines end at a line feed (a carriage return before it is dropped).
    while (true) {
        size_t end = rest.find(u'\n');
        std::u16string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        width = std::max(width, canvas->TextWidth(UnicodeString(std::u16string(line))));
        // Has to come before the prefix is removed: npos + 1 wraps to 0, nothing would be cut off
        // and the loop would not end.
        if (end == std::u16string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return width + (addTen ? 10 : 0) + (addMargin ? font.ave_char_width : 0);
}

int ZK_standard_grid::CalcCellWidth(uint8_t cellType, const UnicodeString& text, bool addTen,
                                    bool addMargin) {
    const ZK_FONT* font = GetZkFont(cellType);
    return font ? CalcCellWidth(*font, text, addTen, addMargin) : 0;
}

// Wraps the text in textRect_ with the format in cell_, so getCellData must have prepared the cell
// and the caller must have set the rectangle. The result is at least one line plus 4 pixels: with
// a text_height of 13, a measured 15 becomes 17.
int ZK_standard_grid::calculateCellHeight(const UnicodeString& text, int fontSlot, bool inCellFont) {
    const ZK_FONT* font = getZkFont(fontSlot);
    if (!font)
        return 0;
    if (text.IsEmpty())
        return font->text_height + 4;
    return std::max(
        CalcCellHeight(*font, textRect_.Width(), cell_.text_format, text, inCellFont ? &cell_ : nullptr),
        font->text_height + 4);
}

// Adds one average character width as room beside the text. A slot without a font gives 0.
int ZK_standard_grid::calculateCellWidth(const UnicodeString& text, int fontSlot, bool inCellFont) {
    const ZK_FONT* font = getZkFont(fontSlot);
    return font ? CalcCellWidth(*font, text, false, false, inCellFont ? &cell_ : nullptr) +
                      font->ave_char_width
                : 0;
}

// The default is the height of one line in the normal cell font; the width of 1000 keeps the
// sample from wrapping. A result of 0, as when the font is missing, leaves the present default in
// place.
void ZK_standard_grid::SetDefaultRowHeight() {
    int height = CalcCellHeight(gctNormal, 1000, 0, u"Mg");
    if (height > 0 && height != DefaultRowHeight())
        TCustomGrid::SetDefaultRowHeight(height);
}

// Asks for the row's cells one by one and takes the largest need, starting from the default
// height, so a row can shrink again when its texts get shorter. Returns the height stored at the
// end. While the data is not valid the owner is not asked and the stored height stands.
int ZK_standard_grid::UpdateRowHeight(int row, bool editing) {
    if (!dataValid_ || row < 0 || row >= RowCount())
        return RowHeights(row);
    // Nested measuring raises the counter further. While it is above 0, RowHeightsChanged returns
    // early, so the SetRowHeights below does not set off notifications halfway through.
    ++metering_;
    int height = DefaultRowHeight();
    int greySlot =
        textElemTable_ && size_t(TE_GRAYED) < textElemTable_->size() ? (*textElemTable_)[TE_GRAYED].font : 0;
    for (int c = 0; c < ColCount(); ++c) {
        // A negative width marks a hidden column, whose texts must not make the row taller.
        if (ColWidths(c) < 0)
            continue;
        if (!getCellData(c, row, editing && c == Col(), nullptr, TRect(0, 0, ColWidths(c), RowHeights(row))))
            continue;
        // Measured as drawn: in the width left after the text's offset (a tree's indentation, the header
        // button) and in the cell's own font, so that a text wrapped only by them is not cut off.
        textRect_ = TRect(textRect_.left, 0, ColWidths(c) + GridLineWidth() - 1, 1);
        if (OnCellTextRect)
            OnCellTextRect(this, textRect_, cell_);
        if (!(cell_.draw_parts & DP_TEXTS))
            continue;
        // The two texts stand one above the other, so their heights add up: 17 and 15 need 32,
        // which beats a default of 20. The second text is measured in the grey element's font, not
        // in the cell's own.
        int need = (cell_.text.IsEmpty() ? 0 : calculateCellHeight(cell_.text, cell_.elem.font, true)) +
                   (cell_.second_text.IsEmpty() ? 0 : calculateCellHeight(cell_.second_text, greySlot));
        height = std::max(height, need);
    }
    // Touch mode asks for a margin above and below: a default of 20 with a margin of 6 gives at
    // least 32.
    if (touchMode)
        height = std::max(height, DefaultRowHeight() + 2 * touchModeMargin);
    // The handler runs last and may also lower the height. It gets the row number as the owner
    // sees it, which differs from the grid's for a blocked first row.
    if (OnDrawCellSetRowHeight)
        OnDrawCellSetRowHeight(this, AdjustRowNumber(row), height);
    // A height of -1 marks a hidden row; writing the measured height would show it again.
    bool changed = RowHeights(row) != height && RowHeights(row) != -1;
    if (changed)
        SetRowHeights(row, height);
    --metering_;
    // The change is passed on once the outermost measuring is over (an open editor follows its row).
    if (changed && !isMetering())
        RowHeightsChanged();
    return RowHeights(row);
}

// Nothing is measured while the grid or its owner is hidden. An owner that is not a control, or no
// owner, does not stand in the way.
bool ZK_standard_grid::canCheckRowsHeight() const {
    auto* owner = dynamic_cast<TControl*>(Owner());
    return autoRowHeight_ && RowCount() > 0 && Visible() && (!owner || owner->Visible());
}

void ZK_standard_grid::CheckVisibleRowsHeight() {
    if (canCheckRowsHeight()) {
        // One notification for all the rows measured.
        ++metering_;
        for (int r = 0; r < FixedRows(); ++r)
            UpdateRowHeight(r, false);
        // Goes one row past the visible count to take in a row cut off at the bottom edge. The
        // limits are read again on each pass, because new heights can change how many rows fit.
        for (int r = TopRow(); r < TopRow() + VisibleRowCount() + 1 && r < RowCount(); ++r)
            UpdateRowHeight(r, false);
        --metering_;
        if (!isMetering())
            RowHeightsChanged();
    }
    Invalidate();
}

void ZK_standard_grid::checkAllRowsHeight() {
    if (measuringAllRows)
        return;
    measuringAllRows = true;
    int sum = 0;
    if (canCheckRowsHeight()) {
        ++metering_;
        for (int r = 0; r < RowCount(); ++r)
            sum += UpdateRowHeight(r, false) + GridLineWidth();
        --metering_;
        if (!isMetering())
            RowHeightsChanged();
        if (OnRowSizeChanged)
            OnRowSizeChanged(this);
    }
    measuringAllRows = false;
    if (!autoSize_) {
        Invalidate();
        return;
    }
    // The sum holds each row with its grid line; 2 more pixels are added, and room for a
    // horizontal scroll bar when the align column could not shrink enough. Three rows of 20 with
    // 1-pixel lines give 3 * 21 + 2 = 65.
    SetHeight(sum + 2 + (alignClamped_ ? GetSystemMetrics(SM_CYHSCROLL) : 0));
}

void ZK_standard_grid::updateColsRowsSizes(int width) {
    if (!dataValid_)
        return;
    // Setting the align column's width can lead back here through ColWidthsChanged; with the flag
    // off that inner call returns at once. Rows are measured after the widths are settled, because
    // wrapping depends on them.
    dataValid_ = false;
    recalcAlignColSize(width);
    dataValid_ = true;
    if (autoSize_)
        checkAllRowsHeight();
    else
        CheckVisibleRowsHeight();
}

// Gives the align column whatever width the others leave; -1 stands for the client width. With a
// client width of 300, three columns, 1-pixel lines and other widths of 100 and 80, it gets 300 -
// 3 - 180 = 117. If AlignColMinWidth is 150 it gets 150, and alignClamped_ records that the
// columns no longer fit.
void ZK_standard_grid::recalcAlignColSize(int width) {
    if (width == -1)
        width = ClientWidth();
    alignClamped_ = false;
    if (alignColNumber_ < 0 || alignColNumber_ >= ColCount())
        return;
    int used = ColCount() * GridLineWidth();
    for (int c = 0; c < ColCount(); ++c)
        if (c != alignColNumber_)
            used += ColWidths(c);
    int size = width - used;
    if (size < AlignColMinWidth) {
        size = AlignColMinWidth;
        alignClamped_ = true;
    }
    // An unchanged width is not written, which spares another round of width notifications.
    if (ColWidths(alignColNumber_) != size)
        SetColWidths(alignColNumber_, size);
}

// Widths below -1 are stored as -1, the hidden state. For the align column the width also becomes
// its minimum, and this is set first, because writing the width can start a recalculation that
// reads it.
void ZK_standard_grid::setColWidths(int col, int width) {
    width = std::max(width, -1);
    if (col == alignColNumber_)
        AlignColMinWidth = width;
    SetColWidths(col, width);
}

// The two texts share the width, so the larger one counts, unlike the heights in UpdateRowHeight,
// which add up. Texts of 80 and 60 behind an offset of 12 need 92. A refused cell needs 0.
int ZK_standard_grid::GetCellTextWidth(int col, int row) {
    ++metering_;
    int need = 0;
    if (getCellData(col, row, false, nullptr, TRect(0, 0, UNBOUNDED, UNBOUNDED))) {
        if (OnCellTextRect)
            OnCellTextRect(this, textRect_, cell_);
        if ((cell_.draw_parts & DP_TEXTS) && !(cell_.cell_state & CS_CONTINUES)) {
            int greySlot = textElemTable_ && size_t(TE_GRAYED) < textElemTable_->size()
                               ? (*textElemTable_)[TE_GRAYED].font
                               : 0;
            need =
                std::max(calculateCellWidth(cell_.text, cell_.elem.font, true),
                         cell_.second_text.IsEmpty() ? 0 : calculateCellWidth(cell_.second_text, greySlot));
        }
        need += textRect_.left;
    }
    --metering_;
    return need;
}

// A limit of 0 means the whole grid. Counting starts at row 0, so header texts are included, and a
// limit above the row count is cut to it.
int ZK_standard_grid::getCellsMaxWidth(int col, int rowLimit) {
    int rows = rowLimit == 0 ? RowCount() : std::min(rowLimit, RowCount());
    int width = 0;
    for (int r = 0; r < rows; ++r)
        width = std::max(width, GetCellTextWidth(col, r));
    return std::max(width, minColumnWidth) + GridLineWidth();
}

void ZK_standard_grid::adjustColumnSize(int col, int rowLimit) {
    // Steps left over hidden columns, so a double click on a border reaches the nearest column
    // shown. The align column is left out because its width comes from recalcAlignColSize.
    while (col >= 0 && ColWidths(col) < 0)
        --col;
    if (col < 0 || col == alignColNumber_ || col < FixedCols())
        return;
    setColWidths(col, getCellsMaxWidth(col, rowLimit));
}

int ZK_standard_grid::get_some_cols_width(int from, int to) const {
    return ColsExtent(from, to);
}

int ZK_standard_grid::get_some_rows_height(int from, int to) const {
    return RowsExtent(from, to);
}

int ZK_standard_grid::left_col_shift() const {
    return get_some_cols_width(FixedCols(), LeftCol());
}

void ZK_standard_grid::ColWidthsChanged() {
    if (isColumnSizing()) {
        columnsSized_ = true;
        return;
    }
    TStringGrid::ColWidthsChanged();
    updateColsRowsSizes(-1);
}

// Pairs may be nested; the outermost end passes the change on, and only if a width changed in
// between. The counter is back to 0 by then, so ColWidthsChanged does its full work.
void ZK_standard_grid::EndColumnSizing() {
    if (--columnSizing_ > 0 || !columnsSized_)
        return;
    columnsSized_ = false;
    ColWidthsChanged();
}

void ZK_standard_grid::RowHeightsChanged() {
    // Heights written while measuring wait for the measuring's own repaint.
    if (isMetering())
        return;
    TStringGrid::RowHeightsChanged();
}

void ZK_standard_grid::SizeChanged(int oldColCount, int oldRowCount) {
    TStringGrid::SizeChanged(oldColCount, oldRowCount);
    // The list grows here but does not shrink: when rows go away their bits stay, and ClearChecks
    // deals with them.
    if (useChecks_ && size_t(RowCount()) > checks_.size())
        checks_.resize(size_t(RowCount()), false);
    updateColsRowsSizes(-1);
}

void ZK_standard_grid::Resize() {
    TStringGrid::Resize();
    if (repaintAllowed_)
        updateColsRowsSizes(ClientWidth());
}

void ZK_standard_grid::TopLeftChanged() {
    TStringGrid::TopLeftChanged();
    // Scrolling brings in rows that may not have been measured yet, since CheckVisibleRowsHeight
    // stops at the rows on show.
    CheckVisibleRowsHeight();
}

// ---- current row and cells

void ZK_standard_grid::setRow(int row) {
    // Limits the row to the rows below the header: with 10 rows and one fixed, 99 becomes 9 and 0
    // becomes 1.
    row = std::max(std::min(row, RowCount() - 1), FixedRows());
    SetRow(row);
}

void ZK_standard_grid::SelectRow(int row) {
    setRow(row);
    // Once scrolled, the top position shows the first data row instead of its own (see
    // AdjustRowNumber), so a current row there would be covered; the row below is taken instead.
    if (BlockFirstRow && Row() == TopRow() && TopRow() > FixedRows())
        setRow(Row() + 1);
    // Scrolling measures the new rows, which can change how many fit, so one step may not be
    // enough. For row 30 with 10 visible the top becomes 22. The loop ends when the row is in
    // view, the top stops moving or the guard runs out.
    for (int guard = 0; Row() >= TopRow() + VisibleRowCount() && guard < RowCount(); ++guard) {
        int top = TopRow();
        SetTopRow(Row() - VisibleRowCount() + 2);
        if (TopRow() == top)
            break;
    }
    notifyWinEvents(Col(), Row());
}

bool ZK_standard_grid::IsCurrentRowVisible() {
    return TopRow() <= Row() && Row() < TopRow() + VisibleRowCount();
}

void ZK_standard_grid::SetCurrentRowVisible(bool centre) {
    UpdateView();
    int n = VisibleRowCount();
    // k is the furthest the row may lie below the top row. For row 50, top 10 and 20 visible rows,
    // centring gives k = 10 and top 40; otherwise k = 19 and top 31. Centring is dropped when the
    // whole grid fits. A row above the top is shown with up to 4 rows before it.
    int k = centre && n + FixedRows() != RowCount() ? n / 2 : n - 1;
    if (Row() - TopRow() > k)
        SetTopRow(Row() - k);
    else if (Row() < TopRow())
        SetTopRow(std::max(Row() - 4, FixedRows()));
}

bool ZK_standard_grid::getHasVerticalScroll() {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!HandleAllocated() || !GetScrollInfo(Handle(), SB_VERT, &info))
        return false;
    // The scroll range includes both ends, hence the + 1: a range of 0 to 99 with a page of 20 is
    // 100 > 20, so there is something to scroll.
    return info.nMax - info.nMin + 1 > int(info.nPage);
}

// With BlockFirstRow the top position stands for the first data row however far the grid is
// scrolled: with one fixed row and TopRow 15, row 15 is reported as 1. Other rows keep their
// number.
int ZK_standard_grid::AdjustRowNumber(int row) const {
    if (BlockFirstRow && row == TopRow() && row >= FixedRows())
        return FixedRows();
    return row;
}

bool ZK_standard_grid::isHighlightedCell(int col, int row) const {
    return HighlightCurrentRow && row == Row() && col >= FixedCols();
}

// Besides returning the state this leaves the cell loaded in cell_, which checkboxClick and
// linkClick rely on right after the call.
uint32_t ZK_standard_grid::GetCellState(int col, int row) {
    if (!getCellData(col, row, false, nullptr, TRect(0, 0, ColWidths(col), RowHeights(row))))
        return 0;
    return cell_.cell_state;
}

UnicodeString ZK_standard_grid::GetCellText(int col, int row) {
    if (!getCellData(col, row, false, nullptr, TRect(0, 0, UNBOUNDED, UNBOUNDED)))
        return u"";
    return cell_.text;
}

ZK_standard_grid::SpokenCell ZK_standard_grid::GetSpokenCell(int col, int row) {
    SpokenCell spoken;
    if (!getCellData(col, row, false, nullptr, TRect(0, 0, UNBOUNDED, UNBOUNDED)))
        return spoken;
    // The owner's spoken text comes first. A markup text that starts with the character U+0163 is
    // read without that character and without its tags; other texts are read as they are.
    if (!cell_.spoken_text.IsEmpty())
        spoken.text = cell_.spoken_text;
    else if (cell_.hasFlags(CS_MARKUP) && !cell_.text.IsEmpty() && cell_.text[0] == u'\u0163')
        spoken.text =
            HtmlPlainText(std::u16string_view(cell_.text.c_str() + 1, size_t(cell_.text.Length() - 1)));
    else
        spoken.text = cell_.text;
    spoken.checkable = cell_.hasFlags(CS_CHECKBOX);
    spoken.check = cell_.check_state;
    return spoken;
}

void ZK_standard_grid::CopyCellToClipboard(int col, int row) {
    // Fetched before the clipboard is opened, so the owner's handler does not run while other
    // programs are locked out of it.
    UnicodeString text = GetCellText(col, row);
    if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr))
        return;
    EmptyClipboard();
    // The terminating zero is part of CF_UNICODETEXT: "abc" takes 4 * 2 = 8 bytes.
    size_t bytes = (size_t(text.Length()) + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
        // After a successful call the system owns the memory and it must not be freed here; after
        // a failure it is still ours.
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

// Uses where the mouse is now, while getCellFromCursor, which differs only in case, uses the point
// stored in HitTest.
void ZK_standard_grid::GetCellFromCursor(int& col, int& row) {
    POINT p{};
    GetCursorPos(&p);
    TPoint local = ScreenToClient(TPoint(p));
    MouseToCell(local.x, local.y, col, row);
}

void ZK_standard_grid::getCellFromCursor(int& col, int& row) {
    MouseToCell(HitTest.x, HitTest.y, col, row);
}

// The fields are copied because the posted message arrives later, when cell_ may already hold
// another cell. Posting lets the current input finish before the editor opens. Without a window
// nothing is posted and no request is pending.
void ZK_standard_grid::InvokeCustomEditor(const GridCellData& cell) {
    editorCell_.row = cell.row;
    editorCell_.col = cell.col;
    editorCell_.col_id = cell.col_id;
    editorCell_.text = cell.text;
    editorCell_.row_data = cell.row_data;
    if (HandleAllocated()) {
        customEditorPending_ = true;
        PostMessageW(Handle(), MessageCustomEditor, 0, 0);
    }
}

void ZK_standard_grid::notifyWinEvents(int col, int row) {
    if (notificationsSuppressed_ || rowCountChanging_ || !HandleAllocated())
        return;
    // Row 3, column 2 has the id 3003. The + 1 in the formula keeps the first cell from getting 0,
    // which means the grid itself; ids stay distinct up to 1000 columns.
    LONG child = accessibleChildId(col, row);
    NotifyWinEvent(EVENT_OBJECT_SELECTION, Handle(), OBJID_CLIENT, child);
    if (Focused())
        NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, child);
}

// ---- checks

bool ZK_standard_grid::getChecks(int row) const {
    return useChecks_ && row >= 0 && size_t(row) < checks_.size() && checks_[size_t(row)];
}

void ZK_standard_grid::setChecks(int row, bool value) {
    if (useChecks_)
        checkRow(row, value);
}

// The single-row changes go through here, which keeps checkCount_ in step with the bits. Returns
// false when the row is out of range or already in that state, and then no event is raised.
// Raising OnCheckChanged for a whole range is left to the callers.
bool ZK_standard_grid::checkRow(int row, bool value) {
    if (row < 0 || size_t(row) >= checks_.size() || checks_[size_t(row)] == value)
        return false;
    checks_[size_t(row)] = value;
    checkCount_ += value ? 1 : -1;
    if (OnCheckRowChanged)
        OnCheckRowChanged(this, row, !value);
    InvalidateRow(row);
    return true;
}

void ZK_standard_grid::SetCheckOnly(int row) {
    // Clearing first matters: SetCheckAdd toggles, so a row that was already checked would
    // otherwise end up unchecked.
    ClearChecks();
    checkAnchor_ = row;
    SetCheckAdd(row);
    setRow(row);
}

void ZK_standard_grid::SetCheckAdd(int row) {
    checkRow(row, !getChecks(row));
    if (useChecks_ && OnCheckChanged)
        OnCheckChanged(this, TRange{row, row});
}

void ZK_standard_grid::SetCheckUpTo(int row) {
    // With nothing checked, the range starts at the row that was current before the mouse went
    // down, or at the clicked row if that was row 0.
    if (checkCount_ == 0)
        checkAnchor_ = rowAtMouseDown_ == 0 ? row : rowAtMouseDown_;
    checkAnchor_ = std::max(checkAnchor_, FixedRows());
    // Works in both directions: anchor 5 and row 2 check rows 2 to 5. Checks outside the range are
    // kept.
    for (int r = std::min(checkAnchor_, row); r <= std::max(checkAnchor_, row); ++r)
        checkRow(r, true);
    if (useChecks_ && OnCheckChanged)
        OnCheckChanged(this,
                       row > checkAnchor_ ? TRange{checkAnchor_ + 1, row} : TRange{row, checkAnchor_ - 1});
    setRow(row);
}

void ZK_standard_grid::CheckAll() {
    bool changed = false;
    // |= calls checkRow for each row even once changed is true; a short-circuiting || would stop
    // checking after the first change.
    for (int r = FixedRows(); r < RowCount(); ++r)
        changed |= checkRow(r, true);
    checkCount_ = int(std::count(checks_.begin(), checks_.end(), true));
    if (changed && OnCheckChanged)
        OnCheckChanged(this, TRange{0, RowCount() - 1});
}

void ZK_standard_grid::ClearChecks() {
    bool changed = false;
    // Starts at row 0, not at the first data row as CheckAll does, so a check set on a fixed row
    // goes as well.
    for (int r = 0; r < RowCount(); ++r)
        changed |= checkRow(r, false);
    // Bits of rows beyond the row count go too: rows that come back later come back unchecked, and the
    // count stays that of the bits.
    for (size_t r = size_t(std::max(RowCount(), 0)); r < checks_.size(); ++r)
        changed |= bool(checks_[r]), checks_[r] = false;
    checkCount_ = 0;
    if (changed && OnCheckChanged)
        OnCheckChanged(this, TRange{0, RowCount() - 1});
}

// ---- selection, mouse and keys

TInplaceEdit* ZK_standard_grid::CreateEditor() {
    return new TInplaceEdit(this);
}

bool ZK_standard_grid::SelectCell(int col, int row) {
    if (HighlightCurrentRow) {
        // Row() is still the row being left at this point, so both the old and the new highlight
        // are repainted.
        InvalidateRow(row);
        InvalidateRow(Row());
    }
    return invokeOnSelectCellEvents(col, row);
}

bool ZK_standard_grid::invokeOnSelectCellEvents(int col, int row) {
    if (!OnSelectCellEx && !OnSelectCell)
        return true;
    // Fills selectCell_ for the cell asked for. OnSelectCellEx decides first; OnSelectCell then
    // receives that answer in can_select and can still change it.
    initCellSelecting(col, row);
    if (OnSelectCellEx)
        OnSelectCellEx(this, selectCell_);
    if (OnSelectCell)
        OnSelectCell(this, col, row, selectCell_.can_select);
    selectSource_ = 0;
    return selectCell_.can_select;
}

void ZK_standard_grid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                       int& sizingOfs, TGridDrawInfo& info) {
    TStringGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
}

void ZK_standard_grid::checkboxClick(int col, int row, uint8_t button) {
    if (col < 0 || row < 0)
        return;
    // GetCellState must come first in the condition: it loads the cell whose check_enabled is
    // tested next and which the handler receives.
    if ((GetCellState(col, row) & CS_CHECKBOX) && cell_.check_enabled && OnCheckboxClick) {
        cell_.check_button = button;
        OnCheckboxClick(this, cell_);
    }
}

void ZK_standard_grid::linkClick(int col, int row) {
    if (col < 0 || row < 0)
        return;
    if ((GetCellState(col, row) & CS_LINK) && OnLinkClick)
        OnLinkClick(this, cell_, cell_.text);
}

bool ZK_standard_grid::PopupContextMenu() {
    // A right click on the header may have left the header's menu in PopupMenu. Without a menu for
    // the rows that one is dropped, while a menu set from elsewhere stays.
    PopupMenu = popupMenu_ ? popupMenu_ : PopupMenu == popupMenuHead_ ? nullptr : PopupMenu;
    return TStringGrid::PopupContextMenu();
}

TPoint ZK_standard_grid::ContextMenuPoint() {
    TRect cell = CellRect(Col(), Row());
    // A current cell scrolled out of view has an empty rectangle; the menu then opens near the
    // grid's top-left corner.
    return cell.IsEmpty() ? TPoint(4, 4) : TPoint(cell.left + 4, cell.bottom);
}

void ZK_standard_grid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Read before the inherited handler moves the current row; SetCheckUpTo starts a Shift range
    // from it.
    rowAtMouseDown_ = Row();
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(this, button, shift, x, y);
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (button == mbRight) {
        if (col >= FixedCols() && row >= FixedRows())
            FocusCell(col, row);
        PopupMenu = row >= 0 && row < FixedRows() ? popupMenuHead_ : popupMenu_;
    }
    mouseDownRow_ = row;
    TGridDrawInfo info;
    TGridState sizing = gsNormal;
    int index = 0, pos = 0, ofs = 0;
    // Tells whether the press landed on a border used for resizing. Such a press must not count as
    // a click on a check box, a link or the header.
    CalcSizingState(x, y, sizing, index, pos, ofs, info);
    if (sizing == gsNormal) {
        static const uint8_t buttons[] = {gcbLeft, gcbRight, gcbMiddle};
        if (OnCheckboxClick)
            checkboxClick(col, row, buttons[button]);
        else if (OnLinkClick)
            linkClick(col, row);
    }
    selectSource_ = 1;
    // The click does not change the current cell here, so the select events are raised by hand for
    // owners that want them for each click.
    if (AlwaysSelectCell && col == Col() && row == Row())
        invokeOnSelectCellEvents(col, row);
    TStringGrid::MouseDown(button, shift, x, y);
    if (sizing == gsNormal && button == mbLeft && row >= 0 && row < FixedRows() && dataValid_ && OnClickHead)
        OnClickHead(this, col, row);
}

void ZK_standard_grid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Read before the inherited call, which ends the sizing and resets the state.
    bool sized = GridState() == gsColSizing;
    TStringGrid::MouseUp(button, shift, x, y);
    if (sized && dataValid_ && OnColSizeChanged)
        OnColSizeChanged(this);
    if (useChecks_ && FixedCols() > 0) {
        int col = -1, row = -1;
        MouseToCell(x, y, col, row);
        // Checks change only when the button is released on the row where it went down.
        // NotCheckMouseUp sets that row to -1, which no real row equals.
        if (row != mouseDownRow_ || button == mbRight || col < 0 || row < 0)
            return;
        // A plain click on an unchecked row's data cell clears the checks; on a checked row it
        // leaves that row alone checked. Clicks in the fixed columns, or with Shift or Ctrl, work
        // on the row's check, and Shift wins over Ctrl.
        bool byRow = col < FixedCols() || (shift & (ssShift | ssCtrl)) || getChecks(row);
        if (button == mbLeft && !(shift & ssAlt) && row >= FixedRows() && byRow) {
            if (shift & ssShift)
                SetCheckUpTo(row);
            else if (shift & ssCtrl)
                SetCheckAdd(row);
            else
                SetCheckOnly(row);
        } else if (IsChecked()) {
            ClearChecks();
        }
    }
    if (OnAfterMouseUp)
        OnAfterMouseUp(this, button, shift, x, y);
}

void ZK_standard_grid::DblClick() {
    int col = -1, row = -1;
    getCellFromCursor(col, row);
    if (col < 0 || row < 0)
        return;
    if (row >= FixedRows()) {
        TStringGrid::DblClick();
        return;
    }
    if (!dataValid_)
        return;
    TRect cell = CellRect(col, row);
    // For a header cell from 100 to 200, x from 197 fits this column and x up to 103 fits the one
    // to its left. Left of column 0, adjustColumnSize gets -1 and does nothing.
    if (DblClickAdjustColumnSize && HitTest.x > cell.right - 4) {
        adjustColumnSize(col, 0);
        return;
    }
    if (DblClickAdjustColumnSize && HitTest.x <= cell.left + 3) {
        adjustColumnSize(col - 1, 0);
        return;
    }
    TGridDrawInfo info;
    TGridState sizing = gsNormal;
    int index = 0, pos = 0, ofs = 0;
    CalcSizingState(HitTest.x, HitTest.y, sizing, index, pos, ofs, info);
    if (sizing == gsNormal && OnDblClickHead)
        OnDblClickHead(this, col, row);
}

// Right in the last column goes to the first data column of the next row, and Left does the
// reverse. At the grid's last or first row nothing moves, but the key is still used up.
void ZK_standard_grid::handleArrowsChangeRow(WORD& key) {
    if (key == VK_RIGHT && Col() == ColCount() - 1) {
        if (Row() + 1 < RowCount())
            FocusCell(FixedCols(), Row() + 1);
        key = 0;
    } else if (key == VK_LEFT && Col() == FixedCols()) {
        if (Row() - 1 >= FixedRows())
            FocusCell(ColCount() - 1, Row() - 1);
        key = 0;
    }
}

void ZK_standard_grid::KeyDown(WORD& key, TShiftState shift) {
    if (ArrowsChangeRow && !(Options() & goRowSelect))
        handleArrowsChangeRow(key);
    if (key == 0)
        return;
    if (useChecks_) {
        if (key == 'A' && (shift & ssCtrl) && !(shift & ssAlt)) {
            // While the flag is off UpdateRowHeight returns stored heights, so check handlers
            // cannot set off measuring. The earlier value is put back, as the data may not have
            // been valid before.
            bool valid = dataValid_;
            dataValid_ = false;
            CheckAll();
            dataValid_ = valid;
        } else if ((key == VK_UP || key == VK_DOWN) && (shift & ssShift)) {
            // Runs before the inherited handler moves the row, so the row being left is toggled.
            SetCheckAdd(Row());
        }
    }
    if (key == 'C' && (shift & ssCtrl))
        CopyActiveCellToClipboard();
    selectSource_ = 2;
    TStringGrid::KeyDown(key, shift);
}

void ZK_standard_grid::KeyPress(char16_t& key) {
    if (key == 13 && OnLinkClick)
        linkClick(Col(), Row());
    else if (key == u' ' && OnCheckboxClick)
        checkboxClick(Col(), Row(), gcbKeyboard);
    TStringGrid::KeyPress(key);
}

bool ZK_standard_grid::DoMouseWheel(TShiftState, int delta, const TPoint&) {
    // The division drops fractions: 240 is 2 notches, while 40 from a fine wheel is 0. Without
    // Windows scrolling such a small turn still moves one row, by its sign, further down.
    int notches = delta / WHEEL_DELTA;
    if (useWinScrolling) {
        if (notches == -1)
            Perform(WM_VSCROLL, SB_LINEDOWN, 0);
        else if (notches == 1)
            Perform(WM_VSCROLL, SB_LINEUP, 0);
        else if (HandleAllocated())
            Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, GetScrollPos(Handle(), SB_VERT) - notches), 0);
        return true;
    }
    selectSource_ = 3;
    if (notches != 0)
        setRow(Row() - notches);
    else if (delta != 0)
        setRow(Row() + (delta > 0 ? -1 : 1));
    return true;
}

void ZK_standard_grid::DoEnter() {
    // Entering the grid does not change the current cell, so notifyWinEvents does not run and the
    // focus has to be announced here.
    if (HandleAllocated())
        NotifyWinEvent(EVENT_OBJECT_FOCUS, Handle(), OBJID_CLIENT, accessibleChildId(Col(), Row()));
    if (OnEnter)
        OnEnter(nullptr);
    Invalidate();
}

void ZK_standard_grid::DoExit() {
    if (OnExit)
        OnExit(nullptr);
    Invalidate();
}

UINT ZK_standard_grid::DialogCode() const {
    // Enter and the space belong to link and check box cells.
    return TStringGrid::DialogCode() | DLGC_WANTCHARS;
}

void ZK_standard_grid::WndProc(TMessage& message) {
    // Tested apart from the switch because the message number is a variable and cannot be a case
    // label. The pending flag is cleared first, so the handler can ask for an editor again.
    if (message.Msg == MessageCustomEditor) {
        customEditorPending_ = false;
        if (OnCustomEditor)
            OnCustomEditor(this, editorCell_);
        return;
    }
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids flicker before the cells are painted.
        message.Result = 1;
        return;
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    case WM_GETOBJECT:
        // The cast to LONG is needed because OBJID_CLIENT is negative and the 64-bit parameter may
        // arrive without its sign extended. The object is made on the first request and reused.
        if (EnableAccessibility && LONG(message.LParam) == OBJID_CLIENT) {
            if (!accessible_)
                accessible_ = new ZK::GridAccessible(this);
            message.Result =
                LresultFromObject(IID_IAccessible, message.WParam, static_cast<IAccessible*>(accessible_));
            return;
        }
        break;
    default:
        break;
    }
    TStringGrid::WndProc(message);
}

// ---- iterators

GridIterator::~GridIterator() {
    if (clear_ && grid_ && grid_->IsChecked())
        grid_->ClearChecks();
}

int GridIterator::first(int defaultRow) {
    // With no check done_ is set at once, so a first/next loop handles the default row and then
    // stops.
    done_ = !grid_->IsChecked();
    if (done_)
        return defaultRow == -1 ? grid_->getRow() : defaultRow;
    row_ = grid_->FixedRows() - 1;
    return next();
}

int GridIterator::next() {
    // The grid is asked again on each step, so a walk also ends when the loop's body clears the
    // checks. With rows 3 and 7 checked the calls give 3, 7 and then -1.
    if (done_ || !grid_->IsChecked())
        return -1;
    for (int r = row_ + 1; r < grid_->RowCount(); ++r)
        if (grid_->getChecks(r))
            return row_ = r;
    done_ = true;
    return -1;
}

int GridReverseIterator::first() {
    done_ = !grid_->IsChecked();
    if (done_)
        return grid_->getRow();
    // Starting past the last row and going up lets a caller delete the row it was given without
    // shifting the rows still to come.
    row_ = grid_->RowCount();
    return next();
}

int GridReverseIterator::next() {
    if (done_ || !grid_->IsChecked())
        return -1;
    for (int r = row_ - 1; r >= grid_->FixedRows(); --r)
        if (grid_->getChecks(r))
            return row_ = r;
    done_ = true;
    return -1;
}
