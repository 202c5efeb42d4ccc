/*
 * Paints a string grid from one cell record at a time: getCellData resets cell_, lets the data
 * event fill it and resolves its colours and font, then drawCell composes the cell on an
 * off-screen bitmap and copies it to the screen. Paint drives this for the shown cells, provided
 * repainting is allowed, and refreshes the view first when the data was marked invalid. The record
 * and its rectangles describe the last cell requested, and the bitmap is shared by all grids, so
 * one cell must be finished before another is begun. Most setters just store a value and
 * invalidate.
 */
#include "zk/grid/Zk_standard_grid.h"

#include "zk/grid/Accessibility.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Each grid copies these two defaults in its constructor, so a later change reaches only grids
// created afterwards.
const ZK_font_table* ZK_standard_grid::DefaultFontTable = nullptr;
ZK_text_elem_table* ZK_standard_grid::DefaultTextElemTable = nullptr;
bool ZK_standard_grid::touchMode = false;
bool ZK_standard_grid::useWinScrolling = false;
ZK_checkbox_images ZK_standard_grid::CheckboxImages;
int ZK_standard_grid::minColumnWidth = 10;
int ZK_standard_grid::touchModeMargin = 4;
UINT ZK_standard_grid::MessageCustomEditor = 1056;
bool ZK_standard_grid::EnableAccessibility = true;
// Counts the live grids; the shared bitmap and symbol font exist only while it is above zero.
int ZK_standard_grid::referenceCount_ = 0;
TBitmap* ZK_standard_grid::bitmap_ = nullptr;
TFont* ZK_standard_grid::symbolFont_ = nullptr;

ZK_standard_grid::ZK_standard_grid(TComponent* owner)
    : TStringGrid(owner), colors_(std::make_unique<ZK_Colors>()) {
    if (referenceCount_++ == 0) {
        // One pixel is enough to begin with, because drawCell enlarges the bitmap when a cell
        // needs more room.
        bitmap_ = new TBitmap(1, 1);
        symbolFont_ = new TFont();
        symbolFont_->SetName(u"Symbol");
    }
    SetBorderStyle(bsNone);
    SetBorderWidth(1);
    DefaultDrawing = false;
    // The header colours are cached in two fields, so a change of colours must refresh them before
    // the repaint.
    colors_->OnChange = [this](TObject*) {
        takeHeaderColors();
        Invalidate();
    };
    takeHeaderColors();
    fontTable_ = DefaultFontTable;
    textElemTable_ = DefaultTextElemTable;
    sizeChecks();
}

ZK_standard_grid::~ZK_standard_grid() {
    // Others may still hold references to the accessibility object, so it is detached from the
    // grid before the grid gives up its own reference.
    if (accessible_) {
        accessible_->detach();
        accessible_->Release();
    }
    // The pointers are cleared as well as deleted, since a grid created later starts the count
    // again from zero and allocates new objects.
    if (--referenceCount_ == 0) {
        delete bitmap_;
        bitmap_ = nullptr;
        delete symbolFont_;
        symbolFont_ = nullptr;
    }
}

const TClassInfo& ZK_standard_grid::StaticClassInfo() {
    static const TClassInfo info("ZK_standard_grid", &TStringGrid::StaticClassInfo());
    return info;
}

void ZK_standard_grid::takeHeaderColors() {
    colors_->getGradientColors(headerTop_, headerBottom_);
}

// The grid keeps the pointers and does not delete the tables, so they must outlive it. With either
// one null, Paint draws the background and border but no cells.
void ZK_standard_grid::setTables(const ZK_font_table* fonts, ZK_text_elem_table* elems) {
    fontTable_ = fonts;
    textElemTable_ = elems;
    Invalidate();
}

// ---- properties

void ZK_standard_grid::setAlignColNumber(int col) {
    // An unchanged column returns early and saves recomputing all the sizes.
    if (alignColNumber_ == col)
        return;
    alignColNumber_ = col;
    updateColsRowsSizes(-1);
}

void ZK_standard_grid::setAutoRowHeight(bool on) {
    autoRowHeight_ = on;
    Invalidate();
}

// Switching this off leaves the present sizes as they are.
void ZK_standard_grid::setAutoSize(bool on) {
    autoSize_ = on;
    if (on)
        updateColsRowsSizes(-1);
}

// The grid keeps its own colours object, the one that carries the constructor's change handler,
// and does not take over the caller's pointer.
void ZK_standard_grid::setColors(const ZK_Colors* colors) {
    colors_->Assign(colors);
}

void ZK_standard_grid::setOneLineList(bool on) {
    oneLineList_ = on;
    Invalidate();
}

// Index 0 also becomes the control's own menu; any other index is only stored as the head menu.
void ZK_standard_grid::setPopupMenu(int index, TPopupMenu* menu) {
    if (index == 0) {
        popupMenu_ = menu;
        PopupMenu = menu;
    } else {
        popupMenuHead_ = menu;
    }
}

void ZK_standard_grid::setShowBorder(bool on) {
    showBorder_ = on;
    // The border width reserves the pixel that drawBorder paints, so the two must change together.
    SetBorderWidth(on ? 1 : 0);
    Invalidate();
}

void ZK_standard_grid::setSortColNumber(int col) {
    sortColNumber_ = col;
    Invalidate();
}

void ZK_standard_grid::setSortColType(SORT_COL_TYPE type) {
    sortColType_ = type;
    Invalidate();
}

void ZK_standard_grid::setUseChecks(bool on) {
    useChecks_ = on;
    sizeChecks();
}

// Added rows start unchecked. With rows 1 and 4 checked, cutting the grid to three rows leaves a
// count of one.
void ZK_standard_grid::sizeChecks() {
    checks_.resize(size_t(RowCount()), false);
    // Bits cut off with the rows take their count with them, so that the count matches the bits.
    checkCount_ = int(std::count(checks_.begin(), checks_.end(), true));
}

// ---- view and repaint

void ZK_standard_grid::DontUpdateView() {
    // While this is false the data event is not fired; the next permitted Paint calls UpdateView,
    // which turns it on again.
    dataValid_ = false;
}

void ZK_standard_grid::UpdateView() {
    // Set before the sizes are recomputed, so that cells requested during that work can reach the
    // data event.
    dataValid_ = true;
    updateColsRowsSizes(-1);
}

// Unlike UpdateView, this changes the flag without recomputing sizes.
void ZK_standard_grid::setValidData(bool valid) {
    dataValid_ = valid;
    if (valid && Visible())
        Invalidate();
}

// A plain flag and not a counter: one AllowRepaint ends any number of earlier calls.
void ZK_standard_grid::DenyRepaint() {
    repaintAllowed_ = false;
}

void ZK_standard_grid::AllowRepaint() {
    repaintAllowed_ = true;
    Invalidate();
}

void ZK_standard_grid::InvalidateCell(int col, int row) {
    if (!HandleAllocated() || isMetering())
        return;
    TRect r = BoxRect(col, row, col, row);
    // A cell also paints the line on its right and bottom edge, which lies outside its box.
    r.right += GridLineWidth();
    r.bottom += GridLineWidth();
    InvalidateRect(Handle(), &r, FALSE);
}

void ZK_standard_grid::InvalidateRow(int row) {
    if (!HandleAllocated() || isMetering() || row < 0 || row >= RowCount())
        return;
    // One column beyond the fully visible ones is included, as it may show in part: from column 2
    // with five visible, 2 to 6 are whole and 7 is the last taken.
    int last = std::min(LeftCol() + VisibleColCount(), ColCount() - 1);
    TRect r = BoxRect(0, row, last, row);
    // If the span yields no box, the first cell supplies the row's vertical position, and the
    // right side is stretched to the client edge below.
    if (r.IsEmpty())
        r = BoxRect(0, row, 0, row);
    r.right = ClientRect().right;
    r.bottom += GridLineWidth();
    InvalidateRect(Handle(), &r, FALSE);
}

void ZK_standard_grid::InvalidateCol(int col) {
    if (!HandleAllocated() || isMetering() || col < 0 || col >= ColCount())
        return;
    TRect r = BoxRect(col, 0, col, 0);
    r.bottom = ClientRect().bottom;
    r.right += GridLineWidth();
    InvalidateRect(Handle(), &r, FALSE);
}

// ---- the record

TGridDrawState ZK_standard_grid::computedDrawState(int col, int row) {
    // Fixed cells are decided first, so they never count as selected, even at the current
    // position.
    if (row < FixedRows() || col < FixedCols())
        return gdFixed;
    // Only the current cell is marked here, whereas Paint marks the whole selected range.
    if (col == Col() && row == Row())
        return gdSelected | (Focused() ? gdFocused : 0);
    return 0;
}

// The reset wipes the previous cell, so flags may be set only after it. An override can return
// false to have the cell skipped.
bool ZK_standard_grid::initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) {
    cell_.reset(this, col, state, rect, row);
    if (isHighlightedCell(col, row))
        cell_.setFlags(CS_HIGHLIGHTED);
    return true;
}

bool ZK_standard_grid::initCellSelecting(int col, int row) {
    selectCell_ = GridSelectCell();
    selectCell_.old_row = Row();
    selectCell_.old_col = selectCell_.old_col_id = Col();
    selectCell_.new_row = row;
    selectCell_.new_col = selectCell_.new_col_id = col;
    selectCell_.source = selectSource_;
    return true;
}

void ZK_standard_grid::invokeCellDataEvent() {
    // The mark of a checked row is set before the event, so a handler can see it and take it off.
    if (useChecks_ && cell_.col >= FixedCols() && getChecks(cell_.row) && (UseChecksOptions & ucDrawSelected))
        cell_.setFlags(CS_SELECTED);
    if (dataValid_ && OnCellData)
        OnCellData(this, cell_);
    // Applied after the event, so one-line mode wins over word wrapping requested by a handler.
    // Fixed rows keep their wrapping.
    if (oneLineList_ && cell_.row >= FixedRows()) {
        cell_.setOptions(DT_END_ELLIPSIS | DT_SINGLELINE);
        cell_.clearOptions(DT_WORDBREAK);
    }
    // Moved to the origin because the cell is composed in the corner of the bitmap; cell_.rect
    // keeps the place on the screen.
    cellRect_ = TRect(0, 0, cell_.rect.Width(), cell_.rect.Height());
    textRect_ = cellRect_;
    offsetTextRect(textRect_);
    // A checkbox cell's read-only state follows check_enabled alone, whatever the handler set.
    if (cell_.hasFlags(CS_CHECKBOX)) {
        cell_.setReadOnly();
        if (cell_.check_enabled)
            cell_.clearFlags(CS_READONLY);
    }
}

// The single way to fill cell_, used for both painting and export. On false the event has not run,
// so the record must not be used.
bool ZK_standard_grid::getCellData(int col, int row, bool editRequest, const TGridDrawState* state,
                                   const TRect& rect) {
    // Without a given state, the cell's current position and focus decide.
    TGridDrawState drawState = state ? *state : computedDrawState(col, row);
    if (!initCellDrawing(col, AdjustRowNumber(row), drawState, rect))
        return false;
    // Set after the reset and before the event, so that the handler can tell an edit request from
    // drawing.
    cell_.edit_request = editRequest;
    invokeCellDataEvent();
    cell_.resolveColors();
    // This leaves the cell's font on the shared canvas, ready for measuring text.
    cell_.applyFont(bitmap_->Canvas());
    return true;
}

const ZK_FONT* ZK_standard_grid::getZkFont(int slot) const {
    // The sign is tested before the conversion, since a negative slot would turn into a huge
    // unsigned index.
    if (!fontTable_ || slot < 0 || size_t(slot) >= fontTable_->size())
        return nullptr;
    return &(*fontTable_)[size_t(slot)];
}

// Goes from cell type to text element to font slot, and gives null as soon as one link is missing.
const ZK_FONT* ZK_standard_grid::GetZkFont(uint8_t cellType) const {
    if (!textElemTable_)
        return nullptr;
    size_t index = size_t(textElemIndex(cellType));
    return index < textElemTable_->size() ? getZkFont((*textElemTable_)[index].font) : nullptr;
}

TFont* ZK_standard_grid::getGrayedFont() const {
    if (!textElemTable_ || size_t(TE_GRAYED) >= textElemTable_->size())
        return nullptr;
    const ZK_FONT* slot = getZkFont((*textElemTable_)[TE_GRAYED].font);
    return slot ? slot->font : nullptr;
}

// ---- painting

void ZK_standard_grid::Paint() {
    // Nothing is drawn while repainting is denied; AllowRepaint makes up for it by invalidating
    // the whole grid.
    if (!repaintAllowed_)
        return;
    if (!dataValid_)
        UpdateView();
    if (rowCountChanging_)
        return;
    TCanvas* canvas = Canvas();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (fontTable_ && textElemTable_) {
        TRect clip = canvas->ClipRect();
        TGridRect sel = Selection();
        // The fixed cells first, then the scrolled ones, so that a row-wide text covers its row.
        std::vector<int> cols = ShownCells(info.Horz), rows = ShownCells(info.Vert);
        for (int pass = 0; pass < 2; ++pass)
            for (int r : rows)
                for (int c : cols) {
                    bool fixed = r < FixedRows() || c < FixedCols();
                    if (fixed != (pass == 0))
                        continue;
                    TRect rect = CellRect(c, r);
                    TRect visible;
                    // Cells outside the area being repainted are skipped before their data is
                    // requested, which spares the event calls.
                    if (rect.IsEmpty() || !IntersectRect(&visible, &rect, &clip))
                        continue;
                    TGridDrawState state = fixed ? gdFixed : 0;
                    if (!fixed && Focused() && c == Col() && r == Row())
                        state |= gdFocused;
                    // The whole selected range is marked, while focus above belongs to the current
                    // cell alone.
                    if (!fixed && c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom)
                        state |= gdSelected;
                    drawCell(canvas, c, r, state, rect);
                }
    }
    TColor background = colors_->Background();
    // The first fill covers the strip to the right of the last column at full height, the second
    // only the part below the last row, so they do not overlap.
    fill_rect(canvas,
              TRect(info.Horz.GridBoundary, info.Vert.Origin, info.Horz.GridExtent, info.Vert.GridExtent),
              background);
    fill_rect(canvas,
              TRect(info.Horz.Origin, info.Vert.GridBoundary, info.Horz.GridBoundary, info.Vert.GridExtent),
              background);
    // The marker and border come last so that cells and fills do not cover them.
    drawMoveMarker(canvas);
    drawBorder(canvas->Handle());
}

void ZK_standard_grid::drawBorder(HDC dc) {
    if (!showBorder_)
        return;
    int w = Width(), h = Height();
    draw_hline(dc, 0, 0, w, colors_->BorderLo());
    draw_vline(dc, 0, 0, h, colors_->BorderLo());
    draw_vline(dc, w - 1, 0, h, colors_->BorderLo());
    // Drawn last, the bottom line also decides the colour of both lower corners.
    draw_hline(dc, 0, h - 1, w, colors_->BorderHi());
}

void ZK_standard_grid::drawCell(TCanvas* target, int col, int row, TGridDrawState state, const TRect& rect) {
    // A cell cut by the grid's right or bottom edge is laid out over its whole size and then cut at the
    // edge, as any grid shows it: its text and head keep their places instead of centring in what shows.
    TRect whole(rect.left, rect.top, std::max<int>(rect.right, rect.left + ColWidths(col)),
                std::max<int>(rect.bottom, rect.top + RowHeights(row)));
    if (!getCellData(col, row, false, &state, whole))
        return;
    // The extra pixel holds the separating line, which drawCellFrame draws at the full width and
    // height.
    int w = cell_.rect.Width() + 1, h = cell_.rect.Height() + 1;
    // Each dimension only grows, so a wide low cell and a narrow tall one can share the bitmap
    // without resizing it each time.
    if (bitmap_->Width() < w || bitmap_->Height() < h)
        bitmap_->SetSize(std::max(bitmap_->Width(), w), std::max(bitmap_->Height(), h));
    TCanvas* canvas = bitmap_->Canvas();
    cell_.applyFont(canvas);
    if (cell_.draw_parts & DP_BACKGROUND)
        drawCellBackground();
    if (cell_.draw_parts & DP_TEXTS)
        drawCellTexts(canvas);
    drawCellFrame(canvas);
    if (cell_.cell_state & CS_CHECKBOX)
        drawCheckbox(canvas);
    finishCellDrawing();
    // For a cell starting at 0, 100 wide and cut at 60, 101 pixels are composed and 61 copied.
    if (whole.right > rect.right)
        w = std::min(w, int(rect.right - cell_.rect.left) + 1);
    if (whole.bottom > rect.bottom)
        h = std::min(h, int(rect.bottom - cell_.rect.top) + 1);
    BitBlt(target->Handle(), cell_.rect.left, cell_.rect.top, w, h, canvas->Handle(), 0, 0, SRCCOPY);
}

TCanvas* ZK_standard_grid::cellCanvas() {
    return bitmap_->Canvas();
}

void ZK_standard_grid::drawCellBackground() {
    TCanvas* canvas = bitmap_->Canvas();
    // A handler that paints the background itself sets this to false; otherwise the standard
    // background goes over its work.
    bool defaultDrawing = true;
    if (OnCellDrawBackground)
        OnCellDrawBackground(this, canvas, cellRect_, cell_, defaultDrawing);
    if (defaultDrawing)
        DrawCellBackGround(canvas, cellRect_, cell_);
}

// The order is the precedence: focus hides selection, and selection hides highlighting. Header
// types get their gradient only while back_color is clNone; an explicit colour is painted flat.
void ZK_standard_grid::DrawCellBackGround(TCanvas* canvas, const TRect& rect, GridCellData& cell) {
    if (cell.cell_state & CS_FOCUSED)
        drawFocusedCellBackground(canvas, rect);
    else if (cell.cell_state & CS_SELECTED)
        drawSelectedCellBackground(canvas, rect);
    else if (cell.cell_state & CS_HIGHLIGHTED)
        DrawGlassCellBackground(canvas, rect, cell.elem.back_color);
    else if (cell.cell_type >= gctHeader && cell.cell_type <= gctFixed && cell.back_color == clNone)
        drawFixedCellBackground(canvas, rect, cell.cell_type);
    else
        drawNormalCellBackground(canvas, rect, cell.elem.back_color);
}

void ZK_standard_grid::drawFocusedCellBackground(TCanvas* canvas, const TRect& rect) {
    fill_glass_gradient(canvas, rect, colors_->color(ZKC_FOCUS_GRADIENT_HI),
                        colors_->color(ZKC_FOCUS_GRADIENT_LO), colors_->color(ZKC_FOCUS_GRADIENT_MID));
}

void ZK_standard_grid::drawSelectedCellBackground(TCanvas* canvas, const TRect& rect) {
    fill_glass_gradient(canvas, rect, colors_->color(ZKC_SEL_GRADIENT_HI),
                        colors_->color(ZKC_SEL_GRADIENT_LO), colors_->color(ZKC_SEL_GRADIENT_MID));
}

void ZK_standard_grid::DrawGlassCellBackground(TCanvas* canvas, const TRect& rect, TColor color) {
    // The gradient is mixed with the cell's own colour, so a highlighted cell keeps a tint of it.
    auto mix = [&](int index) {
        return blend_colors(colors_->color(index), color, 25);
    };
    fill_glass_gradient(canvas, rect, mix(ZKC_FOCUS_GRADIENT_HI), mix(ZKC_FOCUS_GRADIENT_LO),
                        mix(ZKC_FOCUS_GRADIENT_MID));
}

void ZK_standard_grid::drawFixedCellBackground(TCanvas* canvas, const TRect& rect, uint8_t cellType) {
    if (cellType == gctHeaderReversed)
        fill_gradient_v(canvas->Handle(), rect, headerBottom_, headerTop_);
    else
        fill_gradient_v(canvas->Handle(), rect, headerTop_, headerBottom_);
}

void ZK_standard_grid::drawNormalCellBackground(TCanvas* canvas, const TRect& rect, TColor color) {
    fill_rect(canvas, rect, color);
}

// Without a font slot the text is drawn in whatever font the canvas holds, with an average
// character width of 0. The result is the height from draw_cell_text.
int ZK_standard_grid::DrawCellText(TCanvas* canvas, const UnicodeString& text, UINT format,
                                   const TEXT_ELEM& elem, const TRect& rect) {
    const ZK_FONT* slot = getZkFont(elem.font);
    if (slot && slot->font)
        canvas->Font()->Assign(slot->font);
    return draw_cell_text(canvas->Handle(), slot ? slot->ave_char_width : 0, elem.text_color, format, text,
                          rect);
}

void ZK_standard_grid::DrawCheckSymbol(const TEXT_ELEM& elem, const TRect& rect) {
    DrawCellText(bitmap_->Canvas(), u"\u221A", 0, elem, rect);
}

void ZK_standard_grid::DrawSumSymbol(const TEXT_ELEM& elem, const TRect& rect) {
    DrawCellText(bitmap_->Canvas(), u"\u2211", 0, elem, rect);
}

void ZK_standard_grid::drawSelectedCellFrame(TCanvas* canvas, const TRect& rect) {
    draw_frame_rect(canvas->Handle(), rect, colors_->color(ZKC_FOCUSED_BORDER));
}

// Keeps the arrow six pixels from the text. In a rectangle from 0 to 100 with text 40 wide, x is
// 76 when centred, 48 when right-aligned and 46 when left-aligned.
TPoint ZK_standard_grid::sortArrowPos(const TRect& rect, int textWidth, UINT format) const {
    int x;
    if (format & DT_CENTER)
        x = (rect.left + rect.right + textWidth) / 2 + 6;
    else if (format & DT_RIGHT)
        x = rect.right - textWidth - 12;
    else
        x = rect.left + textWidth + 6;
    // Long text would push the arrow out of the cell, so it stops eight pixels before the right
    // edge and may then overlap the text.
    x = std::min(x, int(rect.right) - 8);
    int y = (rect.top + rect.bottom - 6) / 2 + (sortColType_ == sctUp ? 1 : 0);
    return TPoint(x, y);
}

void ZK_standard_grid::drawSortArrow(TCanvas* canvas, const TRect& rect) {
    int width = canvas->TextWidth(cell_.text);
    TPoint p = sortArrowPos(rect, width, cell_.text_format);
    bool up = sortColType_ == sctUp;
    // The 7 by 8 arrow, drawn as the disabled style does: a light copy one pixel down-right, then the
    // arrow itself in the shadow colour.
    auto triangle = [&](int dx, int dy, TColor color) {
        canvas->Pen()->SetColor(color);
        canvas->Brush()->SetColor(color);
        // With p.y at 7 the triangle spans 8 to 12, and the light copy lies one pixel lower.
        int top = p.y + dy + 1, bottom = p.y + dy + 5, left = p.x + dx, right = p.x + dx + 6;
        if (up)
            canvas->Polygon({TPoint(left, bottom), TPoint(right, bottom), TPoint((left + right) / 2, top)});
        else
            canvas->Polygon({TPoint(left, top), TPoint(right, top), TPoint((left + right) / 2, bottom)});
    };
    triangle(1, 1, clBtnHighlight);
    triangle(0, 0, clBtnShadow);
}

void ZK_standard_grid::drawCellTexts(TCanvas* canvas) {
    // Done before the test for empty text, so a sorted header without a caption still shows its
    // arrow.
    if (cell_.cell_type == gctHeader && cell_.col == sortColNumber_)
        drawSortArrow(canvas, cellRect_);
    if (cell_.text.IsEmpty() && cell_.second_text.IsEmpty())
        return;
    // The rectangle is rebuilt from the cell, so OnCellTextRect starts from the standard position
    // each time.
    textRect_ = cellRect_;
    offsetTextRect(textRect_);
    if (OnCellTextRect)
        OnCellTextRect(this, textRect_, cell_);
    UINT format = cell_.text_format;
    // Right-aligned text wider than its rectangle may then run out to the left and is not clipped
    // there.
    if (format & DT_RIGHT)
        format |= DT_NOCLIP;
    const ZK_FONT* slot = getZkFont(cell_.elem.font);
    // The returned height places the second text: with the top at 2 and a height of 16, it starts
    // at 18.
    int height = draw_cell_text(canvas->Handle(), slot ? slot->ave_char_width : 0, cell_.getTextColor(),
                                format, cell_.text, textRect_, cell_.hasFlags(CS_MARKUP));
    // The second text takes its font and colour from the grey element and is left out if the table
    // has no such entry.
    if (cell_.second_text.IsEmpty() || !textElemTable_ || size_t(TE_GRAYED) >= textElemTable_->size())
        return;
    const TEXT_ELEM& grey = (*textElemTable_)[TE_GRAYED];
    TRect below = textRect_;
    below.top += height;
    const ZK_FONT* greySlot = getZkFont(grey.font);
    if (greySlot && greySlot->font)
        canvas->Font()->Assign(greySlot->font);
    draw_cell_text(canvas->Handle(), greySlot ? greySlot->ave_char_width : 0, grey.text_color, format,
                   cell_.second_text, below);
}

void ZK_standard_grid::drawCellFrame(TCanvas* canvas) {
    int w = cellRect_.Width(), h = cellRect_.Height();
    if (w <= 0 || h <= 0)
        return;
    HDC dc = canvas->Handle();
    // Header types get a raised frame of two light and two dark lines and return, so the line
    // flags in draw_parts do not affect them.
    if (cell_.cell_type >= gctHeader && cell_.cell_type <= gctFixed) {
        TColor light = cell_.getLineColor(colors_->HeaderBorderHi());
        TColor dark = cell_.getLineColor(colors_->HeaderBorderLo());
        draw_hline(dc, 0, 0, w + 1, light);
        draw_vline(dc, 0, 0, h + 1, light);
        draw_hline(dc, 0, h, w + 1, dark);
        draw_vline(dc, w, 0, h + 1, dark);
        return;
    }
    TColor line = cell_.getLineColor(colors_->LineColor());
    if (cell_.draw_parts & DP_BOTTOM_LINE)
        draw_hline(dc, 0, h, w + 1, line);
    // One pixel shorter than the header's line: the corner belongs to the bottom line.
    if (cell_.draw_parts & DP_RIGHT_LINE)
        draw_vline(dc, w, 0, h, line);
    // The current cell of a focused grid is framed in its text's ink: its marking alone may stand out
    // too little from the row (in a dark theme), and the frame reads wherever the text does.
    if ((cell_.cell_state & CS_FOCUSED) && Focused() && !(Options() & goRowSelect) && w > 2 && h > 2) {
        TColor ink = cell_.inkWhenMarked(cell_.getTextColor());
        draw_hline(dc, 0, 0, w, ink);
        draw_hline(dc, 0, h - 1, w, ink);
        draw_vline(dc, 0, 0, h, ink);
        draw_vline(dc, w - 1, 0, h, ink);
    }
}

void ZK_standard_grid::drawCheckbox(TCanvas* canvas) {
    TCustomImageList* images = CheckboxImages.images;
    // A size of 16 is assumed without an image list, so a handler drawing its own box still gets a
    // centred position.
    int iw = images ? images->Width() : 16, ih = images ? images->Height() : 16;
    int x = (cellRect_.Width() - iw) / 2, y = (cellRect_.Height() - ih) / 2;
    bool defaultDrawing = true;
    if (OnDrawCheckbox)
        OnDrawCheckbox(this, canvas, x, y, cell_, defaultDrawing);
    if (!defaultDrawing || !images)
        return;
    // An unknown state gives -1 and draws no box; the range test below also covers an index the
    // image list lacks.
    int index = cell_.check_state == 0   ? CheckboxImages.unchecked
                : cell_.check_state == 1 ? CheckboxImages.checked
                : cell_.check_state == 2 ? CheckboxImages.third
                                         : -1;
    if (index >= 0 && index < images->Count())
        images->Draw(canvas, x, y, index, cell_.check_enabled);
}

// The last step before the cell is copied to the screen, so the check symbol and anything
// OnCellFinish paints lie above the text and frame.
void ZK_standard_grid::finishCellDrawing() {
    if (useChecks_ && cell_.col == 0 && getChecks(cell_.row) && (UseChecksOptions & ucDrawCheck))
        DrawCheckSymbol(cell_.elem, cellRect_);
    if (OnCellFinish)
        OnCellFinish(this, bitmap_->Canvas(), cellRect_, cell_);
}
