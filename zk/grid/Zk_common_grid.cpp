/*
 * Gives the grid one item pointer per row, sorting by a clicked header and a hint window for texts
 * wider than their cell. The fonts, text elements and hint window are static: the first live grid
 * builds them, the last one frees the fonts and the window. A left press on a header goes through
 * OnCanSortCol to sort(id), which sets column and direction, then to the virtual sort(), which
 * records the sorting grid for the static sort_col_proc, and ends in ForceRedraw. Mouse moves go
 * to updateHint, while a press or leaving the grid hides the hint.
 */
#include "zk/grid/Zk_common_grid.h"

#include "zk/util/Utf8_2_w1250.h"

// Counts the live grids: the step from 0 to 1 builds the shared tables, the step back to 0
// releases them.
int ZK_common_grid::m_ref_count = 0;
ZK_HintWindow* ZK_common_grid::m_hint = nullptr;
// sort_col_proc is static and receives just two row items, so the grid and the column id reach it
// through these two statics.
ZK_common_grid* ZK_common_grid::m_sort_grid = nullptr;
int ZK_common_grid::m_sort_col_id = -1;
ZK_text_elem_table ZK_common_grid::DefElems;
ZK_font_table ZK_common_grid::DefFonts;

namespace {

constexpr uint8_t kCentralEuropean = 238;

// The position is the font number that kDefaultElems refers to, so the order must stay: "Nakład
// zablokowany" names font 7, which is Tahoma 8 in italic.
const FONTS_ELEM kDefaultFonts[12] = {
    {"Tahoma", 8, kCentralEuropean, 0, 0},      {"Tahoma", 8, kCentralEuropean, 0, 0},
    {"Tahoma", 8, kCentralEuropean, 0, 0},      {"Tahoma", 8, kCentralEuropean, 0, 0},
    {"Arial", 10, kCentralEuropean, 0, 1},      {"Arial", 10, kCentralEuropean, 0, 1},
    {"Arial", 10, kCentralEuropean, 0, 1},      {"Tahoma", 8, kCentralEuropean, 0, 2},
    {"Courier New", 9, kCentralEuropean, 2, 0}, {"Arial", 10, kCentralEuropean, 0, 1},
    {"Tahoma", 8, kCentralEuropean, 0, 8},      {"Tahoma", 8, kCentralEuropean, 0, 0},
};

struct Default_elem {
    const char* name; // UTF-8 here, kept in Windows-1250 as the stored tables are
    int32_t font;
    TColor text, back;
};

// TColor holds blue in the high byte and red in the low one, so 0x0000FF is red and 0xFF0000 is
// blue.
const Default_elem kDefaultElems[20] = {
    {"Markowany tekst", 0, clHighlightText, clHighlight},
    {"Nagłówek tabeli", 2, clBtnText, clBtnFace},
    {"Nakład zablokowany", 7, TColor(0x000000), TColor(0xFFFFFF)},
    {"Pole aktywne", 0, TColor(0x000000), clHighlight},
    {"Pole wyróżnione", 0, TColor(0x000000), TColor(0xC0C0C0)},
    {"Nazwa elementu", 6, TColor(0x0000FF), TColor(0xFFFFFF)},
    {"Opis opcji", 0, TColor(0x000000), TColor(0xFFFFFF)},
    {"Pole edytowane", 0, TColor(0x000000), TColor(0x80FFFF)},
    {"Pole niedostępne", 0, TColor(0x000000), TColor(0xFAF1E9)},
    {"Pole podstawowe", 0, TColor(0x000000), TColor(0xFFFFFF)},
    {"Tekst stały", 0, TColor(0x000000), TColor(0xFFFFFF)},
    {"Teksty przeglądane", 3, TColor(0x000000), TColor(0xFFFFFF)},
    {"Zakładka aktywna", 1, TColor(0x0000FF), clBtnFace},
    {"Zakładka nieaktywna", 1, TColor(0x000000), clBtnFace},
    {"Nazwa grupy", 5, TColor(0xFF0000), TColor(0xFFFFFF)},
    {"Nazwa rozdziału", 4, TColor(0x008000), TColor(0xFFFFFF)},
    {"Notatka", 8, TColor(0x000000), TColor(0xFFFFFF)},
    {"Nazwa kosztorysu", 9, TColor(0xFF00FF), TColor(0xFFFFFF)},
    {"Inspektor nadzoru", 10, TColor(0x808080), TColor(0xFFFFFF)},
    {"Komentarz", 11, TColor(0x000000), TColor(0xFFFFFF)},
};

} // namespace

ZK_common_grid::ZK_common_grid(TComponent* owner) : ZK_column_grid(owner) {
    if (m_ref_count++ == 0) {
        // SetZkFont deletes the font a slot held before, so the slots must start
        // value-initialised.
        DefFonts.assign(12, ZK_FONT{});
        for (int i = 0; i < 12; ++i)
            SetZkFont(DefFonts, kDefaultFonts[i], i);
        m_hint = new ZK_HintWindow(nullptr);
        // The destructor leaves this table filled. Without the clear, a grid created after the
        // last one was destroyed would append the 20 elements again.
        DefElems.clear();
        for (const Default_elem& e : kDefaultElems) {
            std::string name = e.name;
            utf8_to_cp1250(name);
            DefElems.push_back(TEXT_ELEM{name, e.font, e.text, e.back});
        }
    }
    // A table that is already set is passed back unchanged; the shared default stands in just for
    // the missing one.
    if (!FontTable() || !TextElemTable())
        setTables(FontTable() ? FontTable() : &DefFonts, TextElemTable() ? TextElemTable() : &DefElems);
}

ZK_common_grid::~ZK_common_grid() {
    // sort_col_proc would otherwise call the handler of a destroyed grid.
    if (m_sort_grid == this)
        m_sort_grid = nullptr;
    if (--m_ref_count == 0) {
        for (ZK_FONT& slot : DefFonts)
            delete slot.font;
        DefFonts.clear();
        delete m_hint;
        m_hint = nullptr;
    }
}

const TClassInfo& ZK_common_grid::StaticClassInfo() {
    static const TClassInfo info("ZK_common_grid", &ZK_column_grid::StaticClassInfo());
    return info;
}

// Replaces the font at index, growing the table when needed; a negative index is ignored.
void ZK_common_grid::SetZkFont(ZK_font_table& slots, const FONTS_ELEM& description, int index) {
    if (index < 0)
        return;
    if (slots.size() <= size_t(index))
        slots.resize(size_t(index) + 1);
    // The reference is taken after the resize, which may move the slots.
    ZK_FONT& slot = slots[size_t(index)];
    delete slot.font;
    slot.font = new TFont();
    slot.font->SetName(UnicodeString::fromUtf8(description.face));
    slot.font->SetSize(description.size);
    slot.font->SetCharset(description.charset);
    TFontStyles styles;
    const TFontStyle order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    // Bit n of the style selects order[n], so a style of 9 (1 + 8) gives bold and strike-out.
    for (int bit = 0; bit < 4; ++bit)
        if (description.style & (1u << bit))
            styles << order[bit];
    slot.font->SetStyle(styles);
    // The measuring comes last because it depends on the face, size and style set above.
    measure_zk_font(slot);
}

void* ZK_common_grid::getItem(int row) const {
    return row >= 0 && size_t(row) < items_.size() ? items_[size_t(row)] : nullptr;
}

void ZK_common_grid::ForceRedraw(bool updateView) {
    // The permission found here is restored at the end, so a caller that had denied repainting
    // still has it denied afterwards.
    bool allowed = CanRepaint();
    DenyRepaint();
    DontUpdateView();
    int n = countGridRows();
    // The grid keeps one data row, also an empty one.
    if (n == FixedRows())
        ++n;
    // The two flags are raised just around SetRowCount, and an unchanged count skips the whole
    // step.
    if (n != RowCount()) {
        rowCountChanging_ = true;
        notificationsSuppressed_ = true;
        SetRowCount(n);
        notificationsSuppressed_ = false;
        rowCountChanging_ = false;
    }
    // After a shrink the current row moves to the last one: with 4 rows left, row 8 becomes row 3.
    if (Row() > RowCount() - 1)
        setRow(RowCount() - 1);
    if (updateView)
        UpdateView();
    if (allowed)
        AllowRepaint();
}

// Takes a column id, while the sort column is kept as a position, hence the conversion. Sorting
// again by the same column flips the direction.
void ZK_common_grid::sort(int colId) {
    int position = get_col_nr(colId);
    if (position == SortColNumber())
        setSortColType(SortColType() == sctDown ? sctUp : sctDown);
    else
        setSortColNumber(position);
    sort();
}

// Leaves items_ in its order and just publishes the grid and column for sort_col_proc. An override
// that reorders the rows needs both set before it compares.
void ZK_common_grid::sort() {
    m_sort_grid = this;
    m_sort_col_id = get_col_id(SortColNumber());
}

int ZK_common_grid::sort_col_proc(void* a, void* b) {
    // With no sorting grid or no handler, any two items compare as equal.
    if (!m_sort_grid || !m_sort_grid->OnSortCol)
        return 0;
    int result = m_sort_grid->OnSortCol(m_sort_grid, m_sort_col_id, a, b);
    // The handler compares in one direction; for sctUp the sign is turned, so -1 becomes 1.
    return m_sort_grid->SortColType() == sctUp ? -result : result;
}

bool ZK_common_grid::initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) {
    if (!ZK_column_grid::initCellDrawing(col, row, state, rect))
        return false;
    cell_.row_data = getItem(row);
    return true;
}

bool ZK_common_grid::initCellSelecting(int col, int row) {
    ZK_column_grid::initCellSelecting(col, row);
    selectCell_.row_data = getItem(row);
    return true;
}

void ZK_common_grid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    hideHint();
    ZK_column_grid::MouseDown(button, shift, x, y);
    if (!OnSortCol || button != mbLeft)
        return;
    TGridCoord cell = MouseCoord(x, y);
    if (cell.Y < 0 || cell.Y >= FixedRows() || cell.X < 0)
        return;
    if (Options() & goColSizing) {
        // A press on a column border resizes; it does not sort.
        TRect r = CellRect(cell.X, cell.Y);
        // For a column from 100 to 180, presses at x up to 103 or from 177 belong to the borders,
        // and 104 to 176 sort.
        if (x - r.left < 4 || r.right - x < 4)
            return;
    }
    int id = get_col_id(cell.X);
    if (OnCanSortCol && !OnCanSortCol(this, id))
        return;
    DenyRepaint();
    sort(id);
    // Must come before ForceRedraw, which restores the permission it finds and would otherwise
    // leave repainting denied.
    AllowRepaint();
    ForceRedraw(true);
}

// ---- hints for clipped texts

ZK_HintWindow::ZK_HintWindow(TComponent* owner) : THintWindow(owner) {
    SetColor(clWhite);
}

void ZK_HintWindow::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Rectangle(r);
    UnicodeString text = Text();
    RECT inner{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    UINT format = Wrap ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    // Cleared after the rectangle is filled, so that the text is drawn without a box of its own
    // behind it.
    c->Brush()->SetStyle(bsClear);
    DrawTextW(c->Handle(), text.c_str(), text.Length(), &inner, format);
}

void ZK_common_grid::hideHint() {
    if (m_hint && m_hint->Active())
        m_hint->ReleaseHandle();
}

void ZK_common_grid::MouseMove(TShiftState shift, int x, int y) {
    updateHint(x, y);
    ZK_column_grid::MouseMove(shift, x, y);
}

void ZK_common_grid::DoExit() {
    hideHint();
    ZK_column_grid::DoExit();
}

void ZK_common_grid::updateHint(int x, int y) {
    if (!m_hint)
        return;
    TGridCoord at = MouseCoord(x, y);
    ZK_column* c = columnMechanism() ? column(get_col_id(at.X)) : nullptr;
    // Column 0 and the fixed rows get no hint. Elsewhere a one-line list shows hints while not
    // editing, and a column with its own Hint flag shows them in either case.
    bool qualifies = at.X > 0 && at.Y >= FixedRows() && ((OneLineList() && !EditorMode()) || (c && c->Hint));
    if (!qualifies) {
        hideHint();
        return;
    }
    TRect cellRect = CellRect(at.X, at.Y);
    if (!getCellData(at.X, at.Y, false, nullptr, cellRect))
        return;
    const GridCellData& cell = cellData();
    const ZK_FONT* font = getZkFont(cell.elem.font);
    if (cell.text.IsEmpty() || !font) {
        hideHint();
        return;
    }
    std::u16string line(cell.text.c_str(), size_t(cell.text.Length()));
    // Line breaks become blanks for the measuring alone; the hint itself receives the original
    // text.
    for (char16_t& ch : line)
        if (ch == u'\r' || ch == u'\n')
            ch = u' ';
    int textWidth = CalcCellWidth(*font, UnicodeString(line));
    // A fifth of the text height is kept as slack: in an area 100 wide and 15 high, a text of 96
    // fits, and one of 97 brings up the hint.
    if (textRect_.Width() - textRect_.Height() / 5 > textWidth) {
        hideHint();
        return;
    }
    // textRect_ is relative to the cell, so the cell's corner is added before the conversion to
    // screen coordinates.
    TPoint origin = ClientToScreen(TPoint(cellRect.left + textRect_.left, cellRect.top + textRect_.top));
    TRect hint(origin.x - 1, origin.y - 1, origin.x + textWidth + 5 + 1,
               ClientToScreen(TPoint(0, cellRect.bottom - 3)).y);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_hint->Font()->Assign(font->font);
    m_hint->Wrap = hint.Width() > screenWidth;
    // A text wider than the screen is wrapped across it. At 1920 pixels the hint is 1918 wide and
    // the text is measured at 1914, because Paint insets it by 2 on both sides; the added 2 covers
    // its insets of 1 above and below.
    if (m_hint->Wrap) {
        hint.left = 1;
        hint.right = screenWidth - 1;
        hint.bottom = hint.top + CalcCellHeight(*font, hint.Width() - 4, DT_WORDBREAK, cell.text) + 2;
    }
    m_hint->ActivateHint(hint, cell.text);
}
