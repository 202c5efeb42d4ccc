// The record through which a grid asks its owner for one cell (texts, type, state, format, colours,
// font size, check box), with the rules that turn type and state into the cell's font and colours; the
// grids' text elements and font slots; and the records of a selection change and a custom editor.
#pragma once

#include "platform/vcl/Grids.h"

#include <string>
#include <vector>

class ZK_standard_grid;

// Bits of GridCellData::cell_state.
enum ZK_cell_state : uint32_t {
    CS_SELECTED = 0x0001,
    CS_FOCUSED = 0x0002,
    CS_FIXED = 0x0004,
    CS_READONLY = 0x0008,
    CS_EDITABLE = 0x0010,
    CS_CONTINUES = 0x0020,
    CS_BOLD = 0x0040,
    CS_ERROR = 0x0080,
    CS_HIGHLIGHTED = 0x0100,
    CS_TREE_COLUMN = 0x0200,
    CS_STRIKEOUT = 0x0800,
    CS_CHECKBOX = 0x1000,
    CS_EDITOR_RECT = 0x2000,
    CS_ITALIC = 0x4000,
    CS_LINK = 0x8000,
    // The text is in the grids' HTML subset after its marker U+0163: set by an owner for the texts it
    // marks up itself, never for a text of the model or a workbook.
    CS_MARKUP = 0x10000,
};

// Bits of GridCellData::draw_parts.
enum ZK_draw_parts : uint32_t {
    DP_TEXTS = 0x01,
    DP_BACKGROUND = 0x02,
    DP_BOTTOM_LINE = 0x08,
    DP_RIGHT_LINE = 0x20,
    DP_ALL = 0x3F,
};

enum GRID_CELL_TYPE : uint8_t {
    gctNormal = 0,
    gctHeader = 1,
    gctHeaderReversed = 2,
    gctFixed = 3,
    gctTitle = 4,
    gctChapter = 5,
    gctGroup = 6,
    gctElement = 7,
    gctRowText = 8,
    gctBrowsed = 9,
    gctComment = 10,
};

enum GridCheckboxButton : uint8_t { gcbNone = 0, gcbKeyboard = 1, gcbLeft = 2, gcbRight = 3, gcbMiddle = 4 };

// The text elements the colour rules name.
enum ZK_text_elem_index {
    TE_FIXED = 1,
    TE_ROW_TEXT = 2,
    TE_FOCUSED = 3,
    TE_SELECTED = 4,
    TE_ELEMENT = 5,
    TE_READONLY = 8,
    TE_NORMAL = 9,
    TE_BROWSED = 11,
    TE_GROUP = 14,
    TE_CHAPTER = 15,
    TE_TITLE = 17,
    TE_GRAYED = 18,
    TE_COMMENT = 19,
};

// One text element of a grid: its display name, font slot and colours.
struct TEXT_ELEM {
    std::string name;
    int32_t font = 0;
    TColor text_color = clWindowText;
    TColor back_color = clWindow;
};

// One font slot: the font with its text height and average character width in pixels.
struct ZK_FONT {
    TFont* font = nullptr;
    int text_height = 0;
    int ave_char_width = 0;
};

using ZK_font_table = std::vector<ZK_FONT>;
using ZK_text_elem_table = std::vector<TEXT_ELEM>;

// Fills a slot's height and average width from the font's text metrics.
void measure_zk_font(ZK_FONT& slot);

// The text element that a cell type selects.
int textElemIndex(uint8_t cellType);

struct GridCellData {
    int32_t col = 0;
    int32_t col_id = 0;
    int32_t row = 0;
    UnicodeString text;
    UnicodeString second_text;
    // What a screen reader reads of a cell whose content is drawn rather than written (a colour); empty:
    // the text.
    UnicodeString spoken_text;
    TRect rect;
    uint8_t cell_type = gctNormal;
    uint32_t cell_state = 0;
    uint32_t text_format = 0;
    uint32_t draw_parts = 0;
    bool edit_request = false;
    TColor text_color = clNone; // clNone: not set
    TColor back_color = clNone;
    TColor line_color = clNone;
    int32_t font_size = 0;
    uint8_t check_state = 0;
    bool check_enabled = true;
    uint8_t check_button = gcbNone;
    void* row_data = nullptr;
    TEXT_ELEM elem;
    TGridDrawState draw_state = 0;
    ZK_standard_grid* grid = nullptr;

    // Prepares the record for a cell before every use (the grids call it).
    void reset(ZK_standard_grid* owner, int column, TGridDrawState state, const TRect& cellRect, int cellRow);

    void setFlags(uint32_t bits) { cell_state |= bits; }
    void clearFlags(uint32_t bits) { cell_state &= ~bits; }
    bool hasFlags(uint32_t bits) const { return (cell_state & bits) == bits; }
    void setOptions(uint32_t bits) { text_format |= bits; }
    void clearOptions(uint32_t bits) { text_format &= ~bits; }
    bool hasOptions(uint32_t bits) const { return (text_format & bits) == bits; }
    bool hasDrawParts(uint32_t bits) const { return (draw_parts & bits) == bits; }
    void setEditable() { cell_state = (cell_state | CS_EDITABLE) & ~uint32_t(CS_READONLY); }
    void setReadOnly() { cell_state = (cell_state | CS_READONLY) & ~uint32_t(CS_EDITABLE); }
    // One text across the whole row, drawn from the row's left edge.
    void setRowText(const UnicodeString& rowText);
    // Asks the owning grid to open its custom editor for this cell.
    void invokeCustomEditor();
    // Fills elem from the cell type and state and the overrides.
    void resolveColors();
    // Ink the application set, or black or white where it would not stand out on the marking of a
    // focused, selected or highlighted cell.
    TColor inkWhenMarked(TColor ink) const;
    // Puts the cell's font into the canvas.
    void applyFont(TCanvas* canvas) const;
    TColor getTextColor() const;
    TColor getLineColor(TColor defaultColor) const {
        return line_color != clNone ? line_color : defaultColor;
    }
};

// Handed to OnSelectCellEx before the current cell changes.
struct GridSelectCell {
    int32_t old_row = 0, old_col = 0, old_col_id = 0;
    int32_t new_row = 0, new_col = 0, new_col_id = 0;
    bool can_select = true;
    // 1 a mouse click, 2 a key, 3 the mouse wheel, 0 otherwise.
    uint8_t source = 0;
    void* row_data = nullptr;
};

// Handed to OnCustomEditor.
struct GridEditorCell {
    int32_t row = 0, col = 0, col_id = 0;
    UnicodeString text;
    void* row_data = nullptr;
};
