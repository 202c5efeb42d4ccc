// The preview's grid: the report sheet as a tree of rows, each cell asked of the sheet when it is drawn,
// with the report's colours and borders, sorting by a clicked column and expansion by level.
#include "windows/Gui_preview.h"
#include "windows/Update_design.h"

#include "plugin/frame/Plugin_base.h"
#include "report/engine/Report_colors.h"
#include "report/model/Exporter.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_measure.h"

#include <algorithm>
#include <cstdlib>

namespace gui {

namespace {

// Feeds the preview grid from the report sheet: a row of the grid is a node of the sheet's tree,
// and its text, colours and borders are fetched through cellAt when the grid draws it. Grid
// columns are shifted against the report's: 0 is fixed, 1 holds the labels, report column k sits
// at k + 2 and an optional count column follows. setupGrid must run first, as it makes the fonts
// and attaches the handlers; reloadGrid then attaches the sheet's root, sets the widths and lastly
// the head height, which depends on them. Sorting and expanding change the sheet's own tree, not a
// copy, so the row order and the outline numbers in the sheet change with the view.
constexpr int FixedColumnWidth = 25;
constexpr int MinimumColumnWidth = 50;
// Measuring stops after this many rows below the root to bound the cost on a large report; a wider
// text further down does not widen its column.
constexpr size_t MeasuredRows = 1000;
constexpr size_t MeasuredLabelRows = 300;
constexpr uint32_t Grey = 0x808080;
// Colours hold blue, green and red from the high to the low byte, as Windows orders them, so red
// is the lowest byte.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0;

// The text format bits of a cell (DrawText's).
constexpr uint32_t FormatCentre = 0x01, FormatRight = 0x02, FormatVCentre = 0x04;
// Heads wrap at their words; a word wider than its column ends in an ellipsis instead of breaking.
constexpr uint32_t HeadFormat = FormatCentre | FormatVCentre | DT_WORDBREAK | DT_WORD_ELLIPSIS;

// The grid starts at the size it also has without report columns: the fixed and the label column.
// reloadGrid widens it once the definition has columns.
const INIT_GRID PreviewGrid{.col_count = 2,
                            .row_count = 2,
                            .fixed_cols = 1,
                            .fixed_rows = 1,
                            .name = "PreviewGrid",
                            .tree_col = TformPreview::LabelColumn};

const FONTS_ELEM ReportFont = {"Calibri", 11, 1, 0, 0};

// The cast is unchecked: every node of the sheet's tree must be an xls::Row. It also drops const,
// so callers that only read should bind the result to a const reference.
xls::Row* rowOf(const Smp_Node* node) {
    return static_cast<xls::Row*>(const_cast<Smp_Node*>(node));
}

// Text that the preview leaves to the grid's text elements takes Pelorin's text colour, made for its
// panels: light in a dark theme, while the report's cells and heads stay light. Where it would not read
// on the cell's background, the cell takes black or white text instead.
void keepTextReadable(ZK_tree_grid& grid, GridCellData& data) {
    constexpr int MinimumContrast = 100;
    // A text colour set by fillCellData is kept, and focused or selected cells keep the grid's own
    // colours.
    if (data.text_color != clNone || (data.cell_state & (CS_FOCUSED | CS_SELECTED)) != 0)
        return;
    // The elem colours are read below, so they must be resolved first.
    data.resolveColors();
    // Cells from gctHeader to gctFixed without a back colour of their own are compared with the
    // gradient's colour instead of the element's. The range test relies on the order of the cell
    // types.
    bool gradient = data.back_color == clNone && data.cell_type >= gctHeader && data.cell_type <= gctFixed;
    TColor back = gradient ? grid.Colors()->color(ZKC_GRADIENT_HI) : data.elem.back_color;
    // Text of luminance 200 on a background of 250 differs by 50, less than 100, and is replaced;
    // text of 40 on the same background differs by 210 and stays.
    if (std::abs(color_luminance(data.elem.text_color) - color_luminance(back)) < MinimumContrast)
        data.text_color = TColor(exporter::readableFont(uint32_t(ColorToRGB(back))));
}

// The child test is needed because expandToLevel also sets the expanded state of rows without
// children.
bool collapsedWithChildren(const xls::Row& row) {
    return row.first_child && !row.is_expanded();
}

// The border that an edge shows: a medium one wins over a thin one, this cell's over its neighbour's.
const xls::Border* edgeBorder(const xls::Border* own, const xls::Border* neighbour) {
    // Width 2 is tried for both cells before width 1: a thin own border loses to a medium
    // neighbour, while of two equal ones the cell's own is taken. Other widths draw nothing.
    for (int width : {2, 1}) {
        if (own && own->width == width)
            return own;
        if (neighbour && neighbour->width == width)
            return neighbour;
    }
    return nullptr;
}

// Every row below the root in pre-order, at most the limit.
template <class F> void forFirstRows(xls::Row& root, size_t limit, F&& visit) {
    size_t seen = 0;
    for (Smp_Node* n = root.next_in_tree(); n && seen < limit; n = n->next_in_tree(), ++seen)
        visit(*rowOf(n));
}

// The rows whose widths the columns take: the root, which the grid shows with the report's totals, and
// the first rows below it.
template <class F> void forMeasuredRows(xls::Row& root, size_t limit, F&& visit) {
    visit(root);
    forFirstRows(root, limit, visit);
}

} // namespace

// With three report columns in grid columns 2 to 4, the count column is 5. The -1 matches no grid
// column, so callers can compare without testing the option.
int TformPreview::countColumn() const {
    return definition.AddColumnCount ? int(definition.columns.size()) + 2 : -1;
}

const xls::Cell* TformPreview::cellAt(const xls::Row& row, int col) const {
    if (col == LabelColumn)
        return &row.label;
    if (col == countColumn())
        return &row.count;
    // For columns 0 and 1 the subtraction wraps to a huge index, so the test for col >= 2 must
    // stay. A row may hold fewer cells than the definition has columns, hence the second bound.
    size_t k = size_t(col - 2);
    if (col >= 2 && k < definition.columns.size() && k < row.cells.size())
        return &row.cells[k];
    return nullptr;
}

void TformPreview::setupGrid() {
    grid->SetBorderStyle(bsNone);
    grid->DefaultDrawing = false;
    grid->DblClickAdjustColumnSize = true;
    grid->HighlightCurrentRow = true;
    grid->setUseChecks(false);
    grid->init_grid(&PreviewGrid, static_cast<Smp_Node*>(nullptr));
    // A font table of the grid's own: the report's cells and heads in the workbook's font.
    const ZK_font_table* current = grid->FontTable();
    // The fonts are copies, so changing the report's slots below leaves the table that the grid
    // used before untouched. The grid is given a pointer to fonts_, which therefore has to outlive
    // its use by the grid.
    fonts_.resize(12);
    for (size_t i = 0; i < fonts_.size(); ++i) {
        fonts_[i].font = new TFont();
        if (current && i < current->size() && (*current)[i].font)
            fonts_[i].font->Assign((*current)[i].font);
        measure_zk_font(fonts_[i]);
    }
    ZK_common_grid::SetZkFont(fonts_, ReportFont, 0);
    ZK_common_grid::SetZkFont(fonts_, ReportFont, 2);
    grid->setTables(&fonts_, grid->TextElemTable());
    // Made after the table is handed over, because the bold font copies the grid's normal font.
    // Without a normal font it stays null and cellWidth measures with the normal one.
    if (const ZK_FONT* normal = grid->GetZkFont(gctNormal); normal && normal->font) {
        boldFont_.font = new TFont();
        boldFont_.font->Assign(normal->font);
        boldFont_.font->SetStyle(normal->font->Style() << fsBold);
        measure_zk_font(boldFont_);
    }
    grid->setShowButtonAndMenu(false);
    grid->SetDefaultRowHeight();
    grid->setTreeColumnId(LabelColumn);
    grid->setFixedCols(1);
    // No column is sorted at first: sortRows gets -1 - 2 = -3 and returns.
    grid->setSortColNumber(-1);
    grid->setSortColType(sctDown);
    grid->OnCellData = [this](TObject* sender, GridCellData& data) {
        gridOnCellData(sender, data);
    };
    grid->OnCellFinish = [this](TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& data) {
        gridOnCellFinish(sender, canvas, rect, data);
    };
    // The grid measures its rows again when it is resized; the heads keep the room their lines take.
    grid->OnDrawCellSetRowHeight = [this](TObject*, int row, int& height) {
        if (row == 0)
            height = std::max(height, headHeight());
    };
    grid->OnClickHead = [this](TObject* sender, int col, int row) {
        guarded("report sort", [&] { gridOnClickHead(sender, col, row); });
    };
    // The handler runs before the grid's current row changes, so comparing with Row() skips moves
    // within the same row, which would select the same objects again.
    grid->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (settings.autoSelect && row != grid->Row())
            guarded("report selection", [&] { selectRowObjects(row); });
    };
    grid->OnBeforeDblClick = [this](TObject*) {
        // With automatic selection on, moving to the row has already selected its objects.
        if (settings.autoSelect)
            return;
        int col = 0, row = 0;
        grid->GetCellFromCursor(col, row);
        guarded("report selection", [&] { selectRowObjects(row); });
    };
}

void TformPreview::reloadGrid() {
    if (definition.columns.size() > 0) {
        grid->setRoot(&sheet.root);
        // The column count comes before the widths, which are set by column index up to the last
        // report column.
        grid->setColCount(int(definition.columns.size()) + 2 + (definition.AddColumnCount ? 1 : 0));
        setColumnWidths();
    } else {
        grid->ClearRoots();
        grid->setColCount(2);
    }
    grid->AllowRepaint();
    grid->UpdateView();
    // Measured last, since the wrapping of the heads depends on the widths just set. A height of 0
    // means that no font could be measured, and the row keeps its height.
    if (int height = headHeight())
        grid->SetRowHeights(0, height);
}

int TformPreview::headHeight() {
    // A head takes up to three lines (name, source, unit), more where a narrow column wraps them at
    // their words; measured as the grid draws a head (its margin, its flags), also in the one-line mode,
    // which leaves heads wrapped.
    const ZK_FONT* font = grid->GetZkFont(gctHeader);
    if (!font || !font->font)
        return 0;
    int line = zk_text_extent(font->font, u"Mg").cy;
    if (line <= 0)
        return 0;
    // The halving rounds down before doubling: an average width of 7 gives a margin of 6.
    int margin = 2 * (font->ave_char_width / 2);
    int lines = 1;
    for (size_t i = 0; i < definition.columns.size(); ++i) {
        int room = std::max(1, grid->getColWidths(int(i) + 2) - margin);
        TSize size =
            zk_text_extent(font->font, definition.columns[i].headText(), HeadFormat | DT_EDITCONTROL, room);
        // The measured height is turned back into a number of lines: 45 pixels at 15 a line are 3
        // lines. With a text height of 15 the head row becomes 3 * 15 + 16 = 61 pixels.
        lines = std::max(lines, size.cy / line);
    }
    return lines * font->text_height + 16;
}

int TformPreview::cellWidth(const xls::Cell& cell) {
    const ZK_FONT* normal = grid->GetZkFont(gctNormal);
    const ZK_FONT* font = cell.bold && boldFont_.font ? &boldFont_ : normal;
    return font ? grid->CalcCellWidth(*font, cell.value.displayText()) : 0;
}

void TformPreview::setColumnWidths() {
    // The width changes are bracketed so that the grid treats them as one sizing; each Begin needs
    // its End.
    grid->BeginColumnSizing();
    grid->setColWidths(0, FixedColumnWidth);
    for (size_t i = 0; i < definition.columns.size(); ++i)
        measureColumn(i);
    measureLabelColumn();
    grid->EndColumnSizing();
}

void TformPreview::measureColumn(size_t column) {
    exporter::Column& c = definition.columns[column];
    int head = grid->CalcCellWidth(gctHeader, c.headText());
    // A width of 0 means not measured yet. Any other width, measured earlier or stored by
    // storeColumnWidths, is kept, so a reload does not undo it.
    if (c.width == 0) {
        int widest = 0;
        forMeasuredRows(sheet.root, MeasuredRows, [&](xls::Row& row) {
            if (column < row.cells.size())
                widest = std::max(widest, cellWidth(row.cells[column]));
        });
        if (widest > 0) {
            // These two column types take the width of their values alone, and a longer head
            // wraps. With values of 80 and a head of 120, such a column gets 90 and others get
            // 130.
            bool valuesOnly = c.Type == exporter::Column::NamedMaterialColumn ||
                              c.Type == exporter::Column::LayerThicknessColumn;
            c.width = (valuesOnly ? widest : std::max(widest, head)) + 10;
        }
    }
    int col = int(column) + 2;
    // The minimum applies to the grid and not to the definition: a measured width of 40 stays 40
    // there while the grid shows 50. Without measured texts the head's width serves and the column
    // is measured again next time.
    grid->setColWidths(col, std::max(c.width != 0 ? c.width : head, MinimumColumnWidth));
}

void TformPreview::measureLabelColumn() {
    int head = grid->CalcCellWidth(gctHeader, cpp::getTextString(*plugin, "column.Number"));
    int widest = 0;
    forMeasuredRows(sheet.root, MeasuredLabelRows, [&](xls::Row& row) {
        // The outline's indent counts as well: a short label deep in the tree can need more room
        // than a long one at the top.
        widest = std::max(widest, cellWidth(row.label) + grid->GetNodeOffset(&row, true));
    });
    // Unlike the report columns, this one is measured again at each call, replacing a stored
    // width. The stored width remains only when no label has a width.
    if (widest > 0)
        definition.firstColumnWidth = std::max(widest, head) + 10;
    grid->setColWidths(LabelColumn, std::max(definition.firstColumnWidth, MinimumColumnWidth));
}

void TformPreview::storeColumnWidths() {
    for (size_t i = 0; i < definition.columns.size(); ++i)
        definition.columns[i].width = grid->getColWidths(int(i) + 2);
    definition.firstColumnWidth = grid->getColWidths(LabelColumn);
}

void TformPreview::gridOnCellData(TObject*, GridCellData& data) {
    // The order matters: keepTextReadable acts only where the fill has left the text colour unset.
    fillCellData(data);
    keepTextReadable(*grid, data);
}

void TformPreview::fillCellData(GridCellData& data) {
    const int c = data.col;
    // Tested before the head row, so the corner cell counts as fixed and not as a head.
    if (c == 0) {
        data.cell_type = gctFixed;
        return;
    }
    if (data.row == 0) {
        data.cell_type = gctHeader;
        size_t k = size_t(c - 2);
        if (c == LabelColumn)
            data.text = cpp::getTextString(*plugin, "column.Number");
        else if (c == countColumn())
            data.text = cpp::getTextString(*plugin, "column.Count");
        else if (c >= 2 && k < definition.columns.size())
            data.text = definition.columns[k].headText();
        data.setOptions(HeadFormat);
        return;
    }
    // The report's cells are white, as the workbook shows them, in every theme: never the grids' own
    // cell colours, which are dark in a dark theme.
    data.back_color = TColor(White);
    if (!data.row_data)
        return;
    const xls::Row& row = *rowOf(static_cast<Smp_Node*>(data.row_data));
    // The object's colour fills the whole row, or the label cell alone with gradientColumns. It is
    // the weakest colour: the cell's theme and user fills below replace it.
    if (row.objectColor != xls::NoColor && definition.UseUserColors &&
        (!gradientColumns || c == LabelColumn)) {
        data.back_color = TColor(row.objectColor);
        data.text_color = TColor(exporter::readableFont(row.objectColor));
    }
    const xls::Cell* cell = cellAt(row, c);
    if (!cell)
        return;
    // Later steps win: the user's fill over the theme's, and red over either text colour. Numbers
    // go to the right unless the cell states an alignment, which then clears the opposing bits so
    // that centre and right are never set together.
    auto show = [&](const xls::Cell& shown) {
        data.text = shown.value.displayText();
        if (definition.UseColors && shown.themeFill != xls::NoColor) {
            data.back_color = TColor(shown.themeFill);
            data.text_color = TColor(shown.themeFont);
        }
        if (definition.UseUserColors && shown.userFill != xls::NoColor) {
            data.back_color = TColor(shown.userFill);
            data.text_color = TColor(shown.userFont);
        }
        if (shown.value.kind == xls::Value::Number)
            data.setOptions(FormatRight);
        if (shown.bold)
            data.setFlags(CS_BOLD);
        if (shown.red)
            data.text_color = TColor(Red);
        switch (shown.alignment) {
        case xls::Cell::Left:
            data.clearOptions(FormatCentre | FormatRight);
            break;
        case xls::Cell::Centre:
            data.setOptions(FormatCentre);
            data.clearOptions(FormatRight);
            break;
        case xls::Cell::Right:
            data.setOptions(FormatRight);
            data.clearOptions(FormatCentre);
            break;
        default:
            break;
        }
    };
    show(*cell);
    // A collapsed group shows its totals in its own line.
    bool reportColumn = c >= 2 && c != countColumn();
    // Only an empty cell takes the total, so a group's own value is not covered. The total is
    // shown over the first result with its own fills, then its text turns grey, adjusted to stay
    // readable on that fill.
    if (reportColumn && cell->value.kind == xls::Value::Empty && collapsedWithChildren(row) &&
        row.summaryRow) {
        const xls::Cell* total = cellAt(*row.summaryRow, c);
        if (total && total->value.kind != xls::Value::Empty) {
            show(*total);
            data.text_color = vcl_zk::readableOn(TColor(Grey), data.back_color);
        }
    }
}

void TformPreview::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& data) {
    if (data.row == 0 || data.col == 0 || !data.row_data || !definition.UseColors)
        return;
    const xls::Row& row = *rowOf(static_cast<Smp_Node*>(data.row_data));
    const xls::Cell* own = cellAt(row, data.col);
    if (!own)
        return;
    // Each cell draws just its right and bottom edges; its left and top borders are drawn by the
    // cells beside and above it, which see them as the neighbour's.
    const xls::Cell* right = data.col == countColumn() ? nullptr : cellAt(row, data.col + 1);
    // The neighbour is the next row of the grid, not the next sibling, so the edge fits what is
    // shown below the cell.
    const Smp_Node* nextNode = grid->getNode(data.row + 1);
    const xls::Cell* below = nextNode ? cellAt(*rowOf(nextNode), data.col) : nullptr;
    enum { Left, Top, Right, Bottom };
    auto fill = [canvas](const xls::Border& border, const TRect& r) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(TColor(border.colour == xls::NoColor ? Black : border.colour));
        canvas->FillRect(r);
    };
    if (const xls::Border* b = edgeBorder(&own->borders[Right], right ? &right->borders[Left] : nullptr)) {
        // A medium line straddles the edge: with rect.right at 100 it covers pixels 99 and 100, a
        // thin one pixel 100 alone, as FillRect leaves out the right and bottom bounds.
        if (b->width == 2)
            fill(*b, TRect(rect.right - 1, rect.top, rect.right + 1, rect.bottom + 1));
        else
            fill(*b, TRect(rect.right, rect.top, rect.right + 1, rect.bottom + 1));
    }
    if (const xls::Border* b = edgeBorder(&own->borders[Bottom], below ? &below->borders[Top] : nullptr)) {
        if (b->width == 2)
            fill(*b, TRect(rect.left, rect.bottom - 1, rect.right + 1, rect.bottom + 1));
        else
            fill(*b, TRect(rect.left, rect.bottom + 1, rect.right + 1, rect.bottom + 2));
    }
}

void TformPreview::gridOnClickHead(TObject*, int col, int) {
    if (col <= LabelColumn)
        return;
    // A new column keeps the present direction; clicking the same one again reverses it. As
    // setupGrid starts with sctDown, the first click sorts descending.
    if (col != grid->SortColNumber())
        grid->setSortColNumber(col);
    else
        grid->setSortColType(grid->SortColType() == sctDown ? sctUp : sctDown);
    sortRows();
    grid->ForceRedraw();
}

void TformPreview::sortRows() {
    int a = grid->SortColNumber() - 2;
    if (a < 0)
        return;
    // An index past the sheet's columns means the count column: with three columns, grid column 5
    // gives 3 and compares the counts.
    bool byCell = size_t(a) < sheet.columns.size();
    bool ascending = grid->SortColType() == sctUp;
    static const xls::Cell none;
    auto cellOf = [&](const Smp_Node* node) -> const xls::Cell& {
        const xls::Row& row = *rowOf(node);
        if (!byCell)
            return row.count;
        // A row with too few cells compares as an empty value instead of reading past its end.
        return size_t(a) < row.cells.size() ? row.cells[size_t(a)] : none;
    };
    auto less = [&](const Smp_Node* x, const Smp_Node* y) {
        const xls::Value& p = cellOf(x).value;
        const xls::Value& q = cellOf(y).value;
        // Descending swaps the operands rather than negating the result: equal rows then precede
        // each other in neither direction, as a stable sort requires.
        return ascending ? p.sortsBefore(q) : q.sortsBefore(p);
    };
    // Sorts one group and then its subgroups, so rows never leave their parent. The lambda
    // receives itself as an argument because it cannot name itself. Groups whose children are
    // hidden are left as they are.
    auto sortBelow = [&](auto& self, xls::Row& row) -> void {
        if (row.childrenHidden())
            return;
        // The summary and spacing rows stay the group's last two rows.
        xls::Row* summary = row.summaryRow;
        xls::Row* spacing = row.spacingRow;
        // Taken out before the sort, so their values are not compared, and appended again in this
        // order: summary, then spacing.
        if (summary)
            summary->unlink();
        if (spacing)
            spacing->unlink();
        row.stable_sort_children(less, false);
        if (summary)
            row.append_child(summary);
        if (spacing)
            row.append_child(spacing);
        for (Smp_Node* child = row.first_child; child; child = child->next)
            if (child->first_child && child != summary && child != spacing)
                self(self, *rowOf(child));
    };
    sortBelow(sortBelow, sheet.root);
    // The outline numbers follow the position, so they are assigned anew after the rows have
    // moved.
    definition.numberRows(sheet.root, u"");
}

void TformPreview::expandToLevel(int level) {
    // Levels count from the root's depth: level 1 expands the root alone and shows its direct
    // children, level 2 opens those too. Rows with hidden children keep their state.
    int rootDepth = sheet.root.depth;
    for (Smp_Node* n = &sheet.root; n; n = n->next_in_tree()) {
        xls::Row& row = *rowOf(n);
        if (!row.childrenHidden())
            row.set_expanded(int(row.depth) - rootDepth < level);
    }
}

void TformPreview::expandAll() {
    sheet.root.set_expanded(true);
    for (Smp_Node* n = sheet.root.next_in_tree(); n; n = n->next_in_tree())
        if (n->first_child)
            n->set_expanded(true);
    grid->ForceRedraw();
}

void TformPreview::collapseAll() {
    // Starts below the root, whose state is left alone, so the top groups stay visible if it was
    // expanded.
    for (Smp_Node* n = sheet.root.next_in_tree(); n; n = n->next_in_tree())
        if (n->first_child)
            n->set_expanded(false);
    grid->ForceRedraw();
}

} // namespace gui
