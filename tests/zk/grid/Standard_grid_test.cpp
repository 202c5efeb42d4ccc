// The standard grid: the cell record's reset and colour rules, the defaults, drawing positions, row
// heights from text metrics, checks by mouse and keys, iterators, keys, the wheel and the clipboard.
#include "Grid_fixture.h"

namespace {

using Cell_data = Grid_fixture<>;

TEST_F(Cell_data, ResetGivesTypeAndStateFromTheDrawState) {
    show();
    grid->SetOptions(grid->Options() | goRowSelect);
    struct Case {
        int col, row;
        TGridDrawState state;
        uint8_t type;
        uint32_t cellState;
    } cases[] = {
        {1, 0, gdFixed, gctHeader, CS_FIXED}, // the header row
        {0, 2, gdFixed, gctNormal, CS_FIXED}, // a fixed cell of another row
        {1, 2, gdFocused | gdSelected, gctNormal, CS_SELECTED | CS_FOCUSED},
        {2, 2, gdSelected, gctNormal, CS_SELECTED | CS_FOCUSED}, // row select in a focused grid
        {2, 3, 0, gctNormal, 0},
    };
    for (const Case& c : cases) {
        GridCellData cell;
        cell.text = u"old";
        cell.back_color = clRed;
        cell.check_state = 2;
        cell.reset(grid, c.col, c.state, TRect(1, 2, 30, 20), c.row);
        EXPECT_EQ(cell.cell_type, c.type) << c.col << "," << c.row;
        EXPECT_EQ(cell.cell_state, c.cellState) << c.col << "," << c.row;
        EXPECT_EQ(cell.text_format, 0x10u);
        EXPECT_EQ(cell.draw_parts, 0x3Fu);
        EXPECT_TRUE(cell.text.IsEmpty());
        EXPECT_EQ(cell.back_color, clNone);
        EXPECT_EQ(cell.check_state, 0);
        EXPECT_TRUE(cell.check_enabled);
        EXPECT_EQ(cell.col_id, c.col);
        EXPECT_EQ(cell.grid, grid);
    }
    // Without row select, or without the focus, a selected cell is only selected.
    grid->SetOptions(grid->Options() & ~goRowSelect);
    GridCellData cell;
    cell.reset(grid, 2, gdSelected, TRect(), 2);
    EXPECT_EQ(cell.cell_state, uint32_t(CS_SELECTED));
}

TEST_F(Cell_data, ColoursFollowTypeStateAndOverridesInOrder) {
    const ZK_text_elem_table& e = tables.elems;
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t state;
        TColor text, back;
        TColor wantText, wantBack;
    } cases[] = {
        {"normal", gctNormal, 0, clNone, clNone, e[TE_NORMAL].text_color, e[TE_NORMAL].back_color},
        {"read-only normal", gctNormal, CS_READONLY, clNone, clNone, e[TE_READONLY].text_color,
         e[TE_READONLY].back_color},
        {"read-only title", gctTitle, CS_READONLY, clNone, clNone, e[TE_TITLE].text_color,
         e[TE_READONLY].back_color},
        {"focused over selected", gctNormal, CS_SELECTED | CS_FOCUSED, clNone, clNone,
         e[TE_FOCUSED].text_color, e[TE_FOCUSED].back_color},
        {"link", gctNormal, CS_LINK, clNone, clNone, TColor(0xFF0000), e[TE_NORMAL].back_color},
        {"link with its own colour", gctNormal, CS_LINK, clGreen, clNone, clGreen, e[TE_NORMAL].back_color},
        {"background in every state", gctHeader, CS_SELECTED, clNone, clYellow, e[TE_SELECTED].text_color,
         clYellow},
    };
    for (const Case& c : cases) {
        GridCellData cell;
        cell.reset(grid, 1, 0, TRect(), 1);
        cell.cell_type = c.type;
        cell.cell_state = c.state;
        cell.text_color = c.text;
        cell.back_color = c.back;
        cell.resolveColors();
        EXPECT_EQ(cell.elem.text_color, c.wantText) << c.what;
        EXPECT_EQ(cell.elem.back_color, c.wantBack) << c.what;
    }
    // An error text is drawn in ErrorColor even over the cell's own text colour.
    GridCellData cell;
    cell.reset(grid, 1, 0, TRect(), 1);
    cell.text_color = clGreen;
    cell.setFlags(CS_ERROR);
    cell.resolveColors();
    EXPECT_EQ(cell.getTextColor(), grid->Colors()->color(ZKC_ERROR));
    EXPECT_EQ(cell.getLineColor(clNavy), clNavy);
}

TEST_F(Cell_data, FlagsOptionsAndRowText) {
    GridCellData cell;
    cell.reset(grid, 2, gdSelected | gdFocused, TRect(100, 40, 160, 60), 2);
    cell.setFlags(CS_BOLD | CS_LINK);
    EXPECT_EQ(cell.text_format, 0x10u); // flags never touch the format
    cell.setOptions(DT_RIGHT);
    EXPECT_TRUE(cell.hasFlags(CS_BOLD | CS_LINK));
    EXPECT_FALSE(cell.hasFlags(CS_BOLD | CS_ITALIC));
    cell.setEditable();
    EXPECT_EQ(cell.cell_state & (CS_EDITABLE | CS_READONLY), uint32_t(CS_EDITABLE));
    cell.setReadOnly();
    EXPECT_EQ(cell.cell_state & (CS_EDITABLE | CS_READONLY), uint32_t(CS_READONLY));

    cell.second_text = u"under";
    cell.setRowText(u"Totals");
    int widths = 0;
    for (int c = 0; c < grid->ColCount(); ++c)
        widths += grid->ColWidths(c) + 1;
    int left = grid->ClientRect().left; // where the cells start, inside the border
    EXPECT_EQ(cell.rect.left, left);
    EXPECT_EQ(cell.rect.right, left + widths);
    EXPECT_EQ(cell.cell_type, gctRowText);
    EXPECT_EQ(cell.cell_state, uint32_t(CS_READONLY)); // selected and focused are gone
    EXPECT_TRUE(cell.hasOptions(DT_CENTER | DT_RIGHT));
    EXPECT_TRUE(cell.second_text.IsEmpty());
}

using Standard_grid = Grid_fixture<>;

TEST_F(Standard_grid, DefaultsAndStatics) {
    ZK_standard_grid fresh(nullptr);
    EXPECT_EQ(fresh.AlignColNumber(), -1);
    EXPECT_EQ(fresh.AlignColMinWidth, 0);
    EXPECT_FALSE(fresh.AlwaysSelectCell);
    EXPECT_TRUE(fresh.ArrowsChangeRow);
    EXPECT_TRUE(fresh.AutoRowHeight());
    EXPECT_FALSE(fresh.getAutoSize());
    EXPECT_FALSE(fresh.BlockFirstRow);
    EXPECT_FALSE(fresh.DblClickAdjustColumnSize);
    EXPECT_FALSE(fresh.HighlightCurrentRow);
    EXPECT_FALSE(fresh.OneLineList());
    EXPECT_EQ(fresh.getPopupMenu(0), nullptr);
    EXPECT_TRUE(fresh.ShowBorder());
    EXPECT_EQ(fresh.SortColNumber(), -1);
    EXPECT_EQ(fresh.SortColType(), sctDown);
    EXPECT_TRUE(fresh.UseChecks());
    EXPECT_EQ(fresh.UseChecksOptions, 0u);
    EXPECT_EQ(fresh.BorderStyle(), bsNone);
    EXPECT_EQ(fresh.BorderWidth(), 1);
    EXPECT_FALSE(fresh.DefaultDrawing);
    EXPECT_FALSE(fresh.isDataValid());
    EXPECT_EQ(ZK_standard_grid::minColumnWidth, 10);
    EXPECT_EQ(ZK_standard_grid::touchModeMargin, 4);
    EXPECT_EQ(ZK_standard_grid::MessageCustomEditor, 1056u);
    EXPECT_FALSE(ZK_standard_grid::touchMode);
    EXPECT_FALSE(ZK_standard_grid::useWinScrolling);
    EXPECT_EQ(ZK_standard_grid::CheckboxImages.unchecked, -1);
    EXPECT_EQ(ZK_standard_grid::CheckboxImages.checked, -1);
    EXPECT_EQ(ZK_standard_grid::CheckboxImages.third, 0);
    EXPECT_EQ(ZK_standard_grid::referenceCount(), 2);
    fresh.setShowBorder(false);
    EXPECT_EQ(fresh.BorderWidth(), 0);
}

TEST_F(Standard_grid, SortArrowSitsBesideTheHeaderText) {
    TRect r(0, 0, 100, 20);
    EXPECT_EQ(grid->sortArrowPos(r, 30, 0), TPoint(36, 7));         // left: left + w + 6
    EXPECT_EQ(grid->sortArrowPos(r, 30, DT_CENTER), TPoint(71, 7)); // (left + right + w) / 2 + 6
    EXPECT_EQ(grid->sortArrowPos(r, 30, DT_RIGHT), TPoint(58, 7));  // right - w - 12
    EXPECT_EQ(grid->sortArrowPos(r, 95, 0), TPoint(92, 7));         // never beyond right - 8
    grid->setSortColType(sctUp);
    EXPECT_EQ(grid->sortArrowPos(r, 30, 0), TPoint(36, 8));
}

TEST_F(Standard_grid, RowHeightsFollowTheTexts) {
    show();
    int line = tables.slots[0].text_height;
    data.rows[2][1] = u"one\ntwo\nthree";
    EXPECT_EQ(grid->UpdateRowHeight(2, false), 3 * line + 4);
    EXPECT_EQ(grid->RowHeights(2), 3 * line + 4);
    EXPECT_EQ(grid->UpdateRowHeight(3, false), grid->DefaultRowHeight());
    // A second text adds its own lines in the grey font.
    data.extra = [](GridCellData& cell) {
        if (cell.row == 3 && cell.col == 1)
            cell.second_text = u"note";
    };
    EXPECT_EQ(grid->UpdateRowHeight(3, false), std::max(grid->DefaultRowHeight(), 2 * line + 8));
    // Hidden rows stay hidden; touch mode keeps a margin above and below.
    grid->SetRowHeights(4, -1);
    EXPECT_EQ(grid->UpdateRowHeight(4, false), -1);
    ZK_standard_grid::touchMode = true;
    EXPECT_EQ(grid->UpdateRowHeight(1, false), grid->DefaultRowHeight() + 8);
    ZK_standard_grid::touchMode = false;
    // The default height is that of "Mg" in the normal font.
    grid->SetDefaultRowHeight();
    EXPECT_EQ(grid->DefaultRowHeight(), line + 4);
}

TEST_F(Standard_grid, RowHeightsAreMeasuredInTheCellsOwnFont) {
    show();
    // A cell drawn in a larger size than its element's font gets the height that size needs.
    data.extra = [](GridCellData& cell) {
        if (cell.row == 2 && cell.col == 1)
            cell.font_size = 27;
    };
    EXPECT_GE(grid->UpdateRowHeight(2, false), 3 * tables.slots[0].text_height);
}

TEST_F(Standard_grid, AlignColumnTakesTheRestAndAutoSizeFitsTheRows) {
    show();
    grid->setAlignColNumber(1);
    int others = grid->ColWidths(0) + grid->ColWidths(2) + grid->ColWidths(3) + 4;
    EXPECT_EQ(grid->ColWidths(1), grid->ClientWidth() - others);
    EXPECT_FALSE(grid->alignColClamped());
    grid->AlignColMinWidth = 500;
    grid->updateColsRowsSizes(-1);
    EXPECT_EQ(grid->ColWidths(1), 500);
    EXPECT_TRUE(grid->alignColClamped());

    grid->AlignColMinWidth = 0;
    grid->setAutoSize(true);
    EXPECT_EQ(grid->Height(), grid->get_some_rows_height(0, grid->RowCount()) + 2);
    grid->setAutoRowHeight(false);
    grid->checkAllRowsHeight();
    EXPECT_EQ(grid->Height(), 2);
}

TEST_F(Standard_grid, AdjustColumnSizeFitsTheWidestText) {
    show();
    data.rows[3][1] = u"A rather long element name";
    grid->adjustColumnSize(1, 0);
    int ave = tables.slots[0].ave_char_width;
    EXPECT_EQ(grid->ColWidths(1), 26 * ave + ave + 1);
}

TEST_F(Standard_grid, ChecksByMouse) {
    show();
    std::vector<std::pair<int, int>> ranges;
    grid->OnCheckChanged = [&](TObject*, TRange r) {
        ranges.push_back({r.first, r.last});
    };
    win::click(cellPoint(0, 2)); // the fixed column checks the row alone
    EXPECT_TRUE(grid->getChecks(2));
    EXPECT_EQ(grid->CheckCount(), 1);
    win::click(cellPoint(0, 3), win::MouseButton::Left, win::Ctrl);
    EXPECT_EQ(grid->CheckCount(), 2);
    win::click(cellPoint(0, 3), win::MouseButton::Left, win::Ctrl); // Ctrl toggles it off again
    EXPECT_EQ(grid->CheckCount(), 1);
    ranges.clear();
    win::click(cellPoint(2, 4), win::MouseButton::Left, win::Shift);
    EXPECT_EQ(grid->CheckCount(), 3); // rows 2 to 4
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(3, 4)); // without the anchor row
    EXPECT_EQ(grid->getRow(), 4);
    // A plain click on a checked row makes it the only one; on an unchecked row it clears them all.
    win::click(cellPoint(2, 3));
    EXPECT_EQ(grid->CheckCount(), 1);
    EXPECT_TRUE(grid->getChecks(3));
    win::click(cellPoint(2, 1));
    EXPECT_EQ(grid->CheckCount(), 0);
}

TEST_F(Standard_grid, PressAndReleaseOnDifferentRowsChangeNothing) {
    show();
    int after = 0;
    grid->OnAfterMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        ++after;
    };
    win::mouseDown(cellPoint(0, 2));
    win::mouseUp(cellPoint(0, 3));
    EXPECT_EQ(grid->CheckCount(), 0);
    EXPECT_EQ(after, 0);
    win::click(cellPoint(1, 1));
    EXPECT_EQ(after, 1);
    // Without a fixed column clicks never check.
    grid->SetFixedCols(0);
    win::click(cellPoint(0, 2), win::MouseButton::Left, win::Ctrl);
    EXPECT_EQ(grid->CheckCount(), 0);
}

TEST_F(Standard_grid, ChecksByKeys) {
    show();
    std::vector<std::pair<int, int>> ranges;
    grid->OnCheckChanged = [&](TObject*, TRange r) {
        ranges.push_back({r.first, r.last});
    };
    win::pressKey('A', win::Ctrl);
    EXPECT_EQ(grid->CheckCount(), 4);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(0, 4)); // from 0, not from the first data row
    grid->ClearChecks();
    win::pressKey(VK_DOWN, win::Shift); // toggles the current row, then moves
    EXPECT_TRUE(grid->getChecks(1));
    EXPECT_EQ(grid->getRow(), 2);
    // Checking a row that already has that state changes nothing.
    int rowEvents = 0;
    grid->OnCheckRowChanged = [&](TObject*, int, bool) {
        ++rowEvents;
    };
    EXPECT_FALSE(grid->checkRow(1, true));
    EXPECT_EQ(rowEvents, 0);
    EXPECT_EQ(grid->CheckCount(), 1);
}

TEST_F(Standard_grid, ClearChecksForgetsRowsBeyondTheRowCount) {
    show();
    grid->CheckAll();
    EXPECT_EQ(grid->CheckCount(), 4);
    grid->SetRowCount(3); // rows 3 and 4 go, their bits stay
    grid->ClearChecks();
    EXPECT_EQ(grid->CheckCount(), 0);
    grid->SetRowCount(5);
    EXPECT_FALSE(grid->getChecks(3));
    EXPECT_FALSE(grid->getChecks(4));
    grid->setChecks(4, true);
    grid->setChecks(4, false);
    EXPECT_EQ(grid->CheckCount(), 0); // never below zero
    // Rows that come back without a ClearChecks keep their bits.
    grid->setChecks(4, true);
    grid->SetRowCount(3);
    grid->SetRowCount(5);
    EXPECT_TRUE(grid->getChecks(4));
    EXPECT_EQ(grid->CheckCount(), 1);
    // Sizing the bits to a smaller row count takes the cut bits out of the count.
    grid->CheckAll();
    grid->SetRowCount(3);
    grid->setUseChecks(true);
    EXPECT_EQ(grid->CheckCount(), 2);
}

TEST_F(Standard_grid, IteratorsWalkTheCheckedRowsOrTheCurrentOne) {
    show();
    grid->setRow(3);
    {
        GridIterator it(grid);
        EXPECT_EQ(it.first(), 3);
        EXPECT_EQ(it.next(), -1);
        EXPECT_EQ(it.first(2), 2);
    }
    grid->setChecks(2, true);
    grid->setChecks(4, true);
    {
        GridIterator it(grid, true);
        EXPECT_EQ(it.first(), 2);
        EXPECT_EQ(it.next(), 4);
        EXPECT_EQ(it.next(), -1);
        GridReverseIterator back(grid);
        EXPECT_EQ(back.first(), 4);
        EXPECT_EQ(back.next(), 2);
        EXPECT_EQ(back.next(), -1);
    }
    EXPECT_EQ(grid->CheckCount(), 0); // cleared with the iterator
}

TEST_F(Standard_grid, KeysMoveTheCurrentCellAndCopyIt) {
    show();
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->getRow(), 1);
    win::pressKey(VK_DOWN);
    EXPECT_EQ(grid->getRow(), 2);
    win::pressKey(VK_END);
    EXPECT_EQ(grid->Col(), 3);
    win::pressKey(VK_RIGHT); // past the last column: the next row's first data column
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->getRow(), 3);
    win::pressKey(VK_LEFT); // before the first data column: the previous row's last one
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->getRow(), 2);
    win::pressKey('C', win::Ctrl);
    EXPECT_EQ(win::clipboardText(), u"4");
    grid->setRow(100);
    EXPECT_EQ(grid->getRow(), 4);
    // A handler may refuse a cell; the source of the change is the key.
    std::vector<int> sources;
    grid->OnSelectCellEx = [&](TObject*, GridSelectCell& s) {
        sources.push_back(s.source);
        s.can_select = s.new_row != 3;
    };
    win::pressKey(VK_UP);
    EXPECT_EQ(grid->getRow(), 4);
    EXPECT_EQ(sources, std::vector<int>{2});
}

TEST_F(Standard_grid, WheelMovesTheCurrentRowOrScrolls) {
    show();
    grid->setRow(3);
    win::mouseWheel(cellPoint(1, 1), 1);
    EXPECT_EQ(grid->getRow(), 2);
    win::mouseWheel(cellPoint(1, 1), -2);
    EXPECT_EQ(grid->getRow(), 4);

    data.rows.resize(40, {u"n", u"More", u"u", u"1"});
    grid->SetRowCount(40);
    ZK_standard_grid::useWinScrolling = true;
    grid->setRow(1);
    win::mouseWheel(cellPoint(1, 1), -1);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->getRow(), 1);
    win::mouseWheel(cellPoint(1, 1), -3);
    EXPECT_EQ(grid->TopRow(), 5);
    EXPECT_EQ(GetScrollPos(grid->Handle(), SB_VERT), 4);
    ZK_standard_grid::useWinScrolling = false;
}

TEST_F(Standard_grid, GridAsksOnlyWithValidDataAndCountsNoCellTwiceForAText) {
    grid->DontUpdateView();
    data.cellDataCalls = 0;
    EXPECT_EQ(grid->GetCellText(1, 1), u"");
    EXPECT_EQ(data.cellDataCalls, 0);
    grid->UpdateView();
    EXPECT_EQ(grid->GetCellText(1, 1), u"Wall");
}

TEST_F(Standard_grid, LinkAndCheckboxCellsAnswerClicksAndKeys) {
    show();
    data.extra = [](GridCellData& cell) {
        if (cell.col == 2 && cell.row > 0) {
            cell.setFlags(CS_CHECKBOX);
            cell.check_state = cell.row == 2;
            cell.check_enabled = cell.row != 4;
        }
        if (cell.col == 1 && cell.row > 0)
            cell.setFlags(CS_LINK);
    };
    std::vector<std::pair<int, int>> boxes;
    grid->OnCheckboxClick = [&](TObject*, const GridCellData& c) {
        boxes.push_back({c.row, c.check_button});
    };
    win::click(cellPoint(2, 3));
    win::click(cellPoint(2, 4)); // disabled: no click
    win::pressKey(VK_SPACE);
    win::pressKey(VK_UP);
    win::pressKey(VK_SPACE);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(3, int(gcbLeft)));
    EXPECT_EQ(boxes[1], std::make_pair(3, int(gcbKeyboard)));
    EXPECT_EQ(grid->GetCellState(2, 3) & (CS_READONLY | CS_CHECKBOX), uint32_t(CS_CHECKBOX));
    EXPECT_EQ(grid->GetCellState(2, 4) & CS_READONLY, uint32_t(CS_READONLY));

    grid->OnCheckboxClick = nullptr;
    std::vector<UnicodeString> links;
    grid->OnLinkClick = [&](TObject*, const GridCellData&, const UnicodeString& text) {
        links.push_back(text);
    };
    win::click(cellPoint(1, 2));
    win::pressKey(VK_RETURN);
    EXPECT_EQ(links, (std::vector<UnicodeString>{u"Slab", u"Slab"}));
}

TEST_F(Standard_grid, CustomEditorRequestArrivesAsAMessage) {
    show();
    std::vector<UnicodeString> asked;
    grid->OnCustomEditor = [&](TObject*, GridEditorCell& cell) {
        asked.push_back(cell.text);
    };
    data.extra = [](GridCellData& cell) {
        if (cell.row == 3 && cell.col == 1)
            cell.invokeCustomEditor();
    };
    EXPECT_EQ(grid->GetCellText(1, 3), u"Door");
    EXPECT_TRUE(asked.empty());
    Application->ProcessMessages();
    EXPECT_EQ(asked, std::vector<UnicodeString>{u"Door"});
}

} // namespace

namespace {

using Grid_painting = Grid_fixture<>;

TEST_F(Grid_painting, CellsArePaintedInTheirColours) {
    data.extra = [](GridCellData& cell) {
        if (cell.row == 2 && cell.col == 2)
            cell.back_color = clYellow;
        if (cell.row == 0 && cell.col == 3)
            cell.back_color = clAqua; // a header with its own colour is filled plainly
    };
    show();
    grid->setRow(4);
    TObjectPtr<TBitmap> bmp = painted(grid);
    TCanvas* c = bmp->Canvas();
    auto inside = [&](int col, int row) {
        TRect r = grid->CellRect(col, row);
        return c->GetPixel(r.left + 2, r.bottom - 2);
    };
    EXPECT_EQ(inside(2, 2), clYellow);
    EXPECT_EQ(inside(3, 0), clAqua);
    EXPECT_EQ(inside(2, 1), tables.elems[TE_NORMAL].back_color);
    TRect r = grid->CellRect(2, 1);
    TColor line = TColor(ColorToRGB(grid->Colors()->LineColor()));
    EXPECT_EQ(c->GetPixel(r.right, r.top + 3), line);   // right line
    EXPECT_EQ(c->GetPixel(r.left + 3, r.bottom), line); // bottom line
    // The focused current cell has the focus gradient, not its element's background.
    EXPECT_NE(inside(1, 4), tables.elems[TE_NORMAL].back_color);
    // The border: top and left in BorderLo, bottom in BorderHi.
    EXPECT_EQ(c->GetPixel(5, 0), TColor(ColorToRGB(grid->Colors()->BorderLo())));
    EXPECT_EQ(c->GetPixel(5, grid->Height() - 1), TColor(ColorToRGB(grid->Colors()->BorderHi())));
}

// Cell texts are plain unless the owner marks the cell as markup: a name of the model that starts with
// "ţ" (U+0163, the markup marker) shows whole and sets no colour or weight; the owner's own marked-up texts
// still draw in the HTML subset.
TEST_F(Grid_painting, OnlyTheOwnersMarkedCellsAreDrawnAsMarkup) {
    bool markup = false;
    data.extra = [&](GridCellData& cell) {
        if (markup && cell.row == 1 && cell.col == 1)
            cell.setFlags(CS_MARKUP);
    };
    show();
    auto ink = [&](const UnicodeString& text, bool marked) {
        data.rows[1][1] = text;
        markup = marked;
        TObjectPtr<TBitmap> bmp = painted(grid);
        TRect r = grid->CellRect(1, 1);
        int dark = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                dark += color_luminance(bmp->Canvas()->GetPixel(x, y)) < 128;
        return dark;
    };
    int letters = ink(u"\u0163ig<b>l</b>", false);
    EXPECT_GT(letters, ink(u"ig<b>l</b>", false)) << "the first letter is drawn";
    EXPECT_GT(letters, ink(u"\u0163ig<b>l</b>", true)) << "the tags are drawn as letters";
    EXPECT_GT(ink(u"\u0163ig<b>lll</b>", true), ink(u"\u0163iglll", true)) << "a marked cell draws bold";
}

TEST_F(Grid_painting, ModesMarkTheCells) {
    show();
    grid->setOneLineList(true);
    ASSERT_TRUE(grid->getCellData(1, 2, false, nullptr, TRect(0, 0, 40, 20)));
    EXPECT_EQ(grid->cellData().text_format, uint32_t(DT_SINGLELINE | DT_END_ELLIPSIS));
    ASSERT_TRUE(grid->getCellData(1, 0, false, nullptr, TRect(0, 0, 40, 20)));
    EXPECT_EQ(grid->cellData().text_format, uint32_t(DT_WORDBREAK)); // the header still wraps
    grid->HighlightCurrentRow = true;
    EXPECT_TRUE(grid->GetCellState(2, grid->getRow()) & CS_HIGHLIGHTED);
    EXPECT_FALSE(grid->GetCellState(0, grid->getRow()) & CS_HIGHLIGHTED);
    grid->BlockFirstRow = true;
    EXPECT_EQ(grid->AdjustRowNumber(grid->TopRow()), grid->FixedRows());
    EXPECT_EQ(grid->AdjustRowNumber(3), 3);
}

} // namespace

namespace {

using Grid_header = Grid_fixture<>;

TEST_F(Grid_header, HeaderClicksSizingAndFitting) {
    show();
    std::vector<std::pair<int, int>> clicks, doubles;
    int sized = 0;
    grid->OnClickHead = [&](TObject*, int c, int r) {
        clicks.push_back({c, r});
    };
    grid->OnDblClickHead = [&](TObject*, int c, int r) {
        doubles.push_back({c, r});
    };
    grid->OnColSizeChanged = [&](TObject*) {
        ++sized;
    };
    win::click(cellPoint(2, 0));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, 0}}));

    grid->SetOptions(grid->Options() | goColSizing);
    TRect r = grid->CellRect(1, 0);
    win::advanceClock(1000);
    win::mouseDown(cellPoint(1, 0, r.Width()));
    win::mouseMove(cellPoint(1, 0, r.Width() + 30), win::NoShift);
    win::mouseUp(cellPoint(1, 0, r.Width() + 30));
    EXPECT_EQ(grid->ColWidths(1), r.Width() + 30);
    EXPECT_EQ(sized, 1);
    EXPECT_EQ(clicks.size(), 1u); // a press in a sizing zone is no header click

    win::advanceClock(1000);
    win::doubleClick(cellPoint(2, 0));
    EXPECT_EQ(doubles, (std::vector<std::pair<int, int>>{{2, 0}}));
    grid->DblClickAdjustColumnSize = true;
    data.rows[2][1] = u"Prefabricated slab";
    win::advanceClock(1000);
    TRect name = grid->CellRect(1, 0);
    win::doubleClick(cellPoint(1, 0, name.Width() - 2)); // near its right edge: fits the column
    int ave = tables.slots[0].ave_char_width;
    EXPECT_EQ(grid->ColWidths(1), 18 * ave + ave + 1);
}

} // namespace
