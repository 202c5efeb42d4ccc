#include "zk/grid/Grid_cell_data.h"

#include "zk/grid/Zk_standard_grid.h"

void measure_zk_font(ZK_FONT& slot) {
    if (!slot.font)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, slot.font->Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    slot.text_height = metrics.tmHeight;
    slot.ave_char_width = metrics.tmAveCharWidth;
    SelectObject(dc, old);
    DeleteDC(dc);
}

int textElemIndex(uint8_t cellType) {
    switch (cellType) {
    case gctHeader:
        return TE_FIXED;
    case gctTitle:
        return TE_TITLE;
    case gctChapter:
        return TE_CHAPTER;
    case gctGroup:
        return TE_GROUP;
    case gctElement:
        return TE_ELEMENT;
    case gctRowText:
        return TE_ROW_TEXT;
    case gctBrowsed:
        return TE_BROWSED;
    case gctComment:
        return TE_COMMENT;
    default:
        return TE_NORMAL;
    }
}

void GridCellData::reset(ZK_standard_grid* owner, int column, TGridDrawState state, const TRect& cellRect,
                         int cellRow) {
    col = column;
    col_id = column;
    row = cellRow;
    grid = owner;
    rect = cellRect;
    draw_state = state;
    bool focusedGrid = owner && owner->Focused();
    if (state & gdFixed)
        cell_state = CS_FIXED;
    else if (state & gdFocused)
        cell_state = CS_SELECTED | CS_FOCUSED;
    else if (state & gdSelected)
        cell_state =
            owner && (owner->Options() & goRowSelect) && focusedGrid ? CS_SELECTED | CS_FOCUSED : CS_SELECTED;
    else
        cell_state = 0;
    draw_parts = DP_ALL;
    row_data = nullptr;
    edit_request = false;
    text.clear();
    second_text.clear();
    text_color = back_color = line_color = clNone;
    font_size = 0;
    check_state = 0;
    check_enabled = true;
    check_button = gcbNone;
    cell_type = row == 0 && (state & gdFixed) ? gctHeader : gctNormal;
    text_format = DT_WORDBREAK;
}

void GridCellData::setRowText(const UnicodeString& rowText) {
    if (grid) {
        // The row starts where the cells start (inside the grid's border).
        int left = grid->ClientRect().left, width = 0;
        for (int c = 0; c < grid->ColCount(); ++c)
            width += grid->ColWidths(c) + grid->GridLineWidth();
        rect.left = left;
        rect.right = left + width;
    }
    cell_type = gctRowText;
    cell_state = CS_READONLY;
    text = rowText;
    second_text.clear();
    text_format |= DT_CENTER;
}

void GridCellData::invokeCustomEditor() {
    if (grid)
        grid->InvokeCustomEditor(*this);
}

void GridCellData::resolveColors() {
    const ZK_text_elem_table* table = grid ? grid->TextElemTable() : nullptr;
    auto element = [&](int index) -> const TEXT_ELEM* {
        return table && index >= 0 && size_t(index) < table->size() ? &(*table)[size_t(index)] : nullptr;
    };
    if (const TEXT_ELEM* e = element(textElemIndex(cell_type)))
        elem = *e;
    auto take = [&](int index, bool text, bool back) {
        if (const TEXT_ELEM* e = element(index)) {
            if (text)
                elem.text_color = e->text_color;
            if (back)
                elem.back_color = e->back_color;
        }
    };
    if (cell_state & CS_READONLY)
        take(TE_READONLY, cell_type == gctNormal, true);
    if (cell_state & CS_FIXED)
        take(TE_FIXED, true, true);
    if (cell_state & CS_SELECTED)
        take(TE_SELECTED, true, true);
    if (cell_state & CS_FOCUSED)
        take(TE_FOCUSED, true, true);
    if (cell_state & CS_LINK)
        elem.text_color = TColor(0xFF0000);
    if (text_color != clNone)
        elem.text_color = text_color;
    if (back_color != clNone)
        elem.back_color = back_color;
}

void GridCellData::applyFont(TCanvas* canvas) const {
    const ZK_FONT* slot = grid ? grid->getZkFont(elem.font) : nullptr;
    if (!canvas || !slot || !slot->font)
        return;
    canvas->Font()->Assign(slot->font);
    TFontStyles style = slot->font->Style();
    if (cell_state & CS_BOLD)
        style << fsBold;
    if (cell_state & CS_ITALIC)
        style << fsItalic;
    if (cell_state & CS_STRIKEOUT)
        style << fsStrikeOut;
    if (cell_state & CS_LINK)
        style << fsUnderline;
    canvas->Font()->SetStyle(style);
    if (font_size != 0)
        canvas->Font()->SetSize(font_size);
}

TColor GridCellData::getTextColor() const {
    if ((cell_state & CS_ERROR) && grid)
        return grid->Colors()->color(ZKC_ERROR);
    return elem.text_color;
}
