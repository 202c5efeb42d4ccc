// A form with an in-house grid whose cells come from a small table of texts, with font slots in
// "DejaVu Sans Mono" (every glyph one advance, so measured sizes are predictable) and the text elements
// the colour rules name, each in a colour of its own so that a test can tell them apart.
#pragma once

#include "tests/support/Controls_fixture.h"
#include "zk/grid/Zk_editors_grid.h"

#include <memory>

struct Grid_tables {
    std::vector<std::unique_ptr<TFont>> fonts;
    ZK_font_table slots;
    ZK_text_elem_table elems;

    Grid_tables() {
        for (bool bold : {false, true, false}) {
            auto font = std::make_unique<TFont>();
            font->SetName(u"DejaVu Sans Mono");
            font->SetSize(9);
            if (bold)
                font->SetStyle(TFontStyles() << fsBold);
            ZK_FONT slot{font.get(), 0, 0};
            measure_zk_font(slot);
            slots.push_back(slot);
            fonts.push_back(std::move(font));
        }
        elems.resize(20);
        for (size_t i = 0; i < elems.size(); ++i)
            elems[i] = TEXT_ELEM{"elem" + std::to_string(i), 0, TColor(0x000000 + int(i)),
                                 TColor(0xF0F0F0 - int(i))};
        elems[TE_FIXED] = {"fixed", 1, TColor(0x101010), clBtnFace};
        elems[TE_FOCUSED] = {"focused", 0, TColor(0x000030), TColor(0x30FFFF)};
        elems[TE_SELECTED] = {"selected", 0, TColor(0x000040), TColor(0x40FFFF)};
        elems[TE_READONLY] = {"readonly", 0, TColor(0x808080), TColor(0xE0E0E0)};
        elems[TE_NORMAL] = {"normal", 0, clBlack, clWhite};
        elems[TE_TITLE] = {"title", 1, TColor(0x800000), TColor(0xFFF0F0)};
        elems[TE_GRAYED] = {"grayed", 2, TColor(0x999999), clWhite};
    }
};

// The table a grid shows: row 0 the captions, then the data rows.
struct Grid_data {
    std::vector<std::vector<UnicodeString>> rows;
    int cellDataCalls = 0;
    // Cells the owner was asked for outside the table.
    int outside = 0;
    std::function<void(GridCellData&)> extra;

    void fill(GridCellData& cell) {
        ++cellDataCalls;
        if (cell.row < 0 || size_t(cell.row) >= rows.size() || cell.col < 0 ||
            size_t(cell.col) >= rows[size_t(cell.row)].size()) {
            ++outside;
            return;
        }
        cell.text = rows[size_t(cell.row)][size_t(cell.col)];
        if (extra)
            extra(cell);
    }
};

template <class Grid = ZK_standard_grid> struct Grid_fixture : Form_fixture {
    Grid_tables tables;
    Grid_data data;
    Grid* grid = nullptr;

    void SetUp() override {
        Form_fixture::SetUp();
        form->SetBounds(100, 100, 420, 300);
        grid = add<Grid>(10, 10, 360, 200);
        grid->SetName(u"Grid");
        grid->setTables(&tables.slots, &tables.elems);
        data.rows = {{u"#", u"Name", u"Unit", u"Qty"},
                     {u"1", u"Wall", u"m2", u"12.5"},
                     {u"2", u"Slab", u"m3", u"4"},
                     {u"3", u"Door", u"u", u"7"},
                     {u"4", u"Window", u"u", u"9"}};
        grid->SetColCount(4);
        grid->SetRowCount(int(data.rows.size()));
        grid->SetColWidths(0, 30);
        grid->OnCellData = [this](TObject*, GridCellData& cell) {
            data.fill(cell);
        };
        grid->UpdateView();
    }
    // A point of a cell on the screen (its middle, or an offset from its top-left corner).
    POINT cellPoint(int col, int row, int dx = -1, int dy = -1) {
        TRect r = grid->CellRect(col, row);
        TPoint p = grid->ClientToScreen(TPoint(dx < 0 ? (r.left + r.right) / 2 : r.left + dx,
                                               dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy));
        return POINT{p.x, p.y};
    }
    void show() {
        form->Show();
        grid->SetFocus();
        Application->ProcessMessages();
    }
};
