/*
 * Turns a cell's type, state bits and overrides into the font and colours it is drawn with. A
 * record is reset for one cell, then given its texts, flags and overrides. resolveColors then
 * settles elem, from which applyFont takes the font and getTextColor the ink, so it has to run
 * before both. Everything is looked up through the record's grid, and without a grid the record
 * keeps the colours it has.
 */
#include "zk/grid/Grid_cell_data.h"

#include "zk/grid/Zk_standard_grid.h"
#include "zk/util/Cmpt_colors.h"

#include <cstdlib>

void measure_zk_font(ZK_FONT& slot) {
    // A slot without a font keeps the measures it had.
    if (!slot.font)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, slot.font->Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    slot.text_height = metrics.tmHeight;
    slot.ave_char_width = metrics.tmAveCharWidth;
    // GDI wants the original object back in the DC before the DC is deleted; the font handle still
    // belongs to the slot's font.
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
    // gctFixed and gctHeaderReversed also end here: a fixed cell gets its colours from CS_FIXED in
    // resolveColors, not from its type.
    default:
        return TE_NORMAL;
    }
}

// elem is not cleared here, so it holds the previous cell's font and colours until resolveColors
// runs.
void GridCellData::reset(ZK_standard_grid* owner, int column, TGridDrawState state, const TRect& cellRect,
                         int cellRow) {
    col = column;
    col_id = column;
    row = cellRow;
    grid = owner;
    rect = cellRect;
    draw_state = state;
    bool focusedGrid = owner && owner->Focused();
    // The first match wins: fixed, then focused, then selected. With row selection in a focused
    // grid a merely selected cell also gets both bits (0x0001 | 0x0002 = 3), so the whole row
    // looks focused; otherwise it gets 1.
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
    spoken_text.clear();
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
        // A hidden column's width of -1 cancels its grid line: widths 50, -1 and 80 with lines of
        // 1 give 51 + 0 + 81 = 132.
        for (int c = 0; c < grid->ColCount(); ++c)
            width += grid->ColWidths(c) + grid->GridLineWidth();
        rect.left = left;
        rect.right = left + width;
    }
    cell_type = gctRowText;
    // Assigned, not added: selection and focus bits go, so the row text is not drawn with the
    // marking colours.
    cell_state = CS_READONLY;
    text = rowText;
    second_text.clear();
    text_format |= DT_CENTER;
}

void GridCellData::invokeCustomEditor() {
    if (grid)
        grid->InvokeCustomEditor(*this);
}

// A focused, selected or highlighted cell is filled with the grid's marking gradient (a highlighted one
// with its own colour mixed in): ink that the application chose for its own fill (the report preview's
// dark ink on white) gives way to black or white, whichever stands out, where it would not stand out on
// the gradient, as on the dark theme's.
TColor GridCellData::inkWhenMarked(TColor ink) const {
    if (!grid || !(cell_state & (CS_FOCUSED | CS_SELECTED | CS_HIGHLIGHTED)))
        return ink;
    constexpr int Apart = 100; // of 255
    const ZK_Colors* colors = grid->Colors();
    // Focus wins over selection when a cell has both.
    bool selected = !(cell_state & CS_FOCUSED) && (cell_state & CS_SELECTED);
    auto shade = [&](int focusIndex, int selectionIndex) {
        TColor c = colors->color(selected ? selectionIndex : focusIndex);
        return color_luminance(
            (cell_state & (CS_FOCUSED | CS_SELECTED)) ? c : blend_colors(c, elem.back_color, 25));
    };
    // The gradient runs from its top through its lowest colour in the middle to its bottom.
    int fill = (shade(ZKC_FOCUS_GRADIENT_HI, ZKC_SEL_GRADIENT_HI) +
                2 * shade(ZKC_FOCUS_GRADIENT_LO, ZKC_SEL_GRADIENT_LO) +
                shade(ZKC_FOCUS_GRADIENT_MID, ZKC_SEL_GRADIENT_MID)) /
               4;
    // The middle counts twice: shades of 200, 100 and 160 give (200 + 2 x 100 + 160) / 4 = 140.
    // Ink of luminance 30 is 110 away and stays; ink of 60 is only 80 away and becomes black, as
    // 140 is above 127.
    if (std::abs(color_luminance(ink) - fill) >= Apart)
        return ink;
    return fill > 127 ? clBlack : clWhite;
}

// Works in layers, each overwriting the one before: cell type, read-only, fixed, selected,
// focused, link, then the record's own colours. An element the table lacks changes nothing.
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
    // Only normal cells take the read-only ink; titles, groups and the like keep their own and
    // take just the background.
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
    // The background goes first because inkWhenMarked blends elem.back_color for a highlighted
    // cell.
    if (back_color != clNone)
        elem.back_color = back_color;
    if (text_color != clNone)
        elem.text_color = inkWhenMarked(text_color);
}

void GridCellData::applyFont(TCanvas* canvas) const {
    const ZK_FONT* slot = grid ? grid->getZkFont(elem.font) : nullptr;
    if (!canvas || !slot || !slot->font)
        return;
    canvas->Font()->Assign(slot->font);
    // State bits only add styles to those of the slot's font; the slot itself is not changed.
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
    // The error colour wins over every layer of resolveColors, the marking included.
    if ((cell_state & CS_ERROR) && grid)
        return grid->Colors()->color(ZKC_ERROR);
    return elem.text_color;
}
