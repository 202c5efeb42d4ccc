// Painting of the schedule: an off-screen picture of the whole client area, repainted only when its content
// changed and copied to the window for the update rectangle; the drag feedback goes straight on the window.
#include "zk/plan/Zk_plan.h"

#include <algorithm>
#include <cmath>

namespace ZK {

namespace {

// Fill of critical works; kCriticalLine serves their milestone outlines and the critical links.
constexpr TColor kCriticalWork = TColorOf(0x525EFF);
constexpr TColor kCriticalLine = TColorOf(0x1E2DFF);
constexpr TColor kNoColorLine = TColorOf(0xD2D2D2); // the no-colour value shaded by -45
// Column captions may wrap at word ends, while axis texts stay on one line.
constexpr UINT kHeaderCellFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr UINT kAxisTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kArrowSize = 20;

int middle(const TRect& r) {
    return (r.top + r.bottom) / 2;
}

} // namespace

// ---- the picture

void TPlan::Paint() {
    HDC dc = Canvas()->Handle();
    // During modes 1 to 4 the finished picture is reused, so following the mouse costs only a
    // copy. Mode 5 has to repaint because its day tip is part of the buffer.
    if (Mode == 0 || Mode == 5 || Mode == 6 || ContentDirty) {
        PaintBuffer();
        ContentDirty = false;
    }
    RECT update{0, 0, AreaWidth, AreaHeight};
    // Without a usable clip box the whole client area is copied.
    if (GetClipBox(dc, &update) == ERROR)
        update = RECT{0, 0, AreaWidth, AreaHeight};
    // Buffer and client area share their coordinates, so source and target offsets are the same.
    BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top,
           bufferCanvas_->Handle(), update.left, update.top, SRCCOPY);
    // The feedback never enters the buffer, so the next copy over the same place wipes it off the
    // window.
    if (Mode != 0)
        DrawDragFeedback(dc);
    // The window system gives no window a frame of its own, so the frame Windows paints outside the
    // client area goes over its outermost pixels, last, so that nothing covers it.
    DrawBorder(dc);
}

void TPlan::DrawBorder(HDC dc) {
    int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    // The top and left lines own the two shared corners; the bottom and right lines therefore
    // start one pixel in.
    draw_hline(dc, 0, 0, w, colors_->BorderLo());
    draw_vline(dc, 0, 0, h, colors_->BorderLo());
    draw_hline(dc, 1, h - 1, w, colors_->BorderHi());
    draw_vline(dc, w - 1, 1, h, colors_->BorderHi());
}

// Paints from back to front: grid, empty area below the rows, axis and day background, works, pin,
// links, selection handles. Changing the order changes what covers what.
void TPlan::PaintBuffer() {
    // While painting is suspended the buffer keeps its previous picture, and Paint goes on copying
    // that.
    if (PaintSuspended)
        return;
    bufferCanvas_->Font()->Assign(Font());
    TColumns& columns = *Columns();
    bool first = true;
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Items(i)->Visible()) {
            // The first visible column, not column 0, carries the drop button, so the button
            // survives hiding columns.
            DrawHeaderCell(columns.Items(i), first);
            first = false;
        }
    ForEachVisibleRow([this](TRow* row) { DrawRowCells(row); });
    HDC dc = bufferCanvas_->Handle();
    // Clears what lies below the last row. With a header of 40, rows of 20, First 2 and Last 7,
    // the fill starts at 5 * 20 + 40 = 140.
    if (RowsEndInside())
        fill_rect_xy(dc, 0, (Rows.Last - Rows.First) * Rows.UsedRowHeight() + columns.HeaderHeight, AreaWidth,
                     AreaHeight, Color());
    // Columns that fill the whole width leave no room for the days part.
    if (columns.TotalWidth >= AreaWidth)
        return;
    // This first clip includes the header, because the background also draws the axis; it keeps
    // the days part off the columns.
    TClipRect clip(dc, columns.TotalWidth, 0, AreaWidth, AreaHeight);
    DrawDaysBackground();
    // From here on the header is excluded, so works and links scrolled partly out of view can't
    // paint over the axis.
    clip.Set(columns.TotalWidth, columns.HeaderHeight, AreaWidth, AreaHeight);
    if (options_ & OptionBit(opDrawWorks))
        ForEachVisibleRow([this](TRow* row) { DrawRowWorks(row); });
    DrawPin();
    if (options_ & OptionBit(opDrawLinks))
        DrawLinks();
    if (SelectedWork)
        DrawSelectionHandles(*SelectedWork);
}

// ---- the grid part

void TPlan::DrawHeaderCell(TColumn* column, bool first) {
    TRect r(column->Left, 0, column->Left + column->Width(), Columns()->HeaderHeight);
    if (first) {
        // The button's place is stored at each painting and so follows the column's position and
        // the header height.
        ButtonRect = TRect(r.left, 0, r.left + ButtonWidth, r.bottom);
        draw_drop_button(bufferCanvas_, ButtonRect, ButtonPressed, *colors_);
        r.left += ButtonWidth;
    }
    HDC dc = bufferCanvas_->Handle();
    draw_header_frame(dc, r, *colors_, true);
    // Each step moves in by one pixel: with a frame from 16 to 100, the gradient runs from 17 to
    // 99 and the text from 18 to 98.
    r.Inflate(-1, -1);
    fill_gradient_v(dc, r, HeaderTop, HeaderBottom);
    r.Inflate(-1, -1);
    draw_cell_text(dc, 0, clBlack, kHeaderCellFormat, column->Caption(), r);
}

void TPlan::DrawRowCells(TRow* row) {
    // One cell object serves the whole row. The loop sets only the horizontal edges of its
    // rectangle, so the vertical ones stay as MakeCell left them.
    TCell cell = MakeCell(row, nullptr, clWhite);
    TColumns& columns = *Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns.Items(i);
        if (!column->Visible())
            continue;
        // The typed value keeps what the previous column left, as the owner may read it.
        cell.Column = column;
        // White marks columns with an editor; the others take the background colour.
        cell.Color = column->Editor != etNone ? clWhite : colors_->Background();
        cell.Text.clear();
        cell.TextColor = clBlack;
        cell.Format = 0;
        cell.FontStyle = TFontStyles();
        cell.Options = TCell::coDefault;
        cell.Rect.left = column->Left;
        cell.Rect.right = column->Left + column->Width();
        // The current row is flagged in each visible column, and the focus flag is added only
        // where it meets the current column.
        if (row == CurrentRow)
            cell.Options |=
                column == CurrentColumn ? TCell::coCurrentRow | TCell::coFocused : TCell::coCurrentRow;
        DrawCell(cell);
    }
}

void TPlan::DrawCell(TCell& cell) {
    // The owner comes first and may change the cell, so the rectangle and options are read only
    // after this call.
    if (OnCellSetData)
        OnCellSetData(this, cell);
    TRect r = cell.Rect;
    bool raised = cell.Options & TCell::coRaised;
    bool focused = cell.Options & TCell::coFocused;
    // A read-only cell loses plain white, the colour of editable cells, but a different colour set
    // by the owner stays.
    if ((cell.Options & TCell::coReadOnly) && resolve_color(cell.Color) == 0xFFFFFF)
        cell.Color = colors_->Background();
    HDC dc = bufferCanvas_->Handle();
    // The frame takes a pixel at the right and bottom, and a raised one also at the left and top.
    // Shrinking the rectangle keeps the fill off it.
    if (cell.Options & TCell::coFrame) {
        draw_header_frame(dc, r, *colors_, raised);
        r.right -= 1;
        r.bottom -= 1;
        if (raised) {
            r.left += 1;
            r.top += 1;
        }
    }
    if (cell.Options & TCell::coFill) {
        const ZK_Colors& c = *colors_;
        // The first match wins: raised, then focused, then current row, then the plain colour. A
        // focused cell is also in the current row, so its test has to come earlier.
        if (raised) {
            fill_gradient_v(dc, r, HeaderTop, HeaderBottom);
        } else if (focused) {
            fill_glass_gradient(bufferCanvas_, r, c.color(ZKC_FOCUS_GRADIENT_HI),
                                c.color(ZKC_FOCUS_GRADIENT_LO), c.color(ZKC_FOCUS_GRADIENT_MID));
        } else if (cell.Options & TCell::coCurrentRow) {
            // The selection gradient is mixed with the cell's own colour, so differently coloured
            // cells stay distinguishable in the current row.
            fill_glass_gradient(bufferCanvas_, r, blend_colors(c.color(ZKC_SEL_GRADIENT_HI), cell.Color, 0),
                                blend_colors(c.color(ZKC_SEL_GRADIENT_LO), cell.Color, 0),
                                blend_colors(c.color(ZKC_SEL_GRADIENT_MID), cell.Color, 0));
        } else {
            fill_rect_color(dc, r, cell.Color);
        }
    }
    // Called between fill and text, so the owner's drawing covers the fill and lies under the
    // text.
    if ((cell.Options & TCell::coOwnerBackground) && OnDrawBackground)
        OnDrawBackground(this, bufferCanvas_, r, cell);
    if (!(cell.Options & TCell::coText))
        return;
    // The lines depend on the next row's node too, which is null after the last row. The text then
    // starts to the right of the node's indent.
    if (cell.Column && cell.Column->DrawTree() && cell.Row && cell.Row->Node) {
        int next = cell.Row->Index + 1;
        Smp_Node* nextNode = next < Rows.Count() ? Rows[next]->Node : nullptr;
        draw_tree_lines(bufferCanvas_->Handle(), cell.Row->Node, nextNode, r, Root, false, false,
                        Rows.RowPadding);
        r.left += tree_node_indent(cell.Row->Node, Root ? Root->depth : 0, true);
    }
    r.top += Rows.RowPadding;
    bufferCanvas_->Font()->SetStyle(cell.FontStyle);
    draw_cell_text(bufferCanvas_->Handle(), 6, focused ? clBlack : cell.TextColor, cell.Format, cell.Text, r);
    // The font belongs to the shared buffer canvas, so a style left set would carry over to later
    // texts.
    bufferCanvas_->Font()->SetStyle(TFontStyles());
    if (images_ && cell.Column && cell.Column->Editor == etBool) {
        // The check image is centred in what remains after indent and padding. It is reached only
        // for cells with the text option, and a read-only cell gets it disabled.
        int index = ImageIndex(cell.Checked ? imChecked : imUnChecked);
        images_->Draw(bufferCanvas_, (r.left + r.right - images_->Width()) / 2,
                      (r.top + r.bottom - images_->Height()) / 2, index, !(cell.Options & TCell::coReadOnly));
    }
}

// ---- the days part

int TPlan::DaysBottom() const {
    return RowsEndInside() ? (Rows.Last - Rows.First) * Rows.UsedRowHeight() + Columns()->HeaderHeight - 1
                           : AreaHeight;
}

void TPlan::DrawHeaderText(const TRect& rect, const UnicodeString& text) {
    draw_cell_text(bufferCanvas_->Handle(), 0, clBlack, kAxisTextFormat, text, rect);
}

// Splits the header into an upper and a lower band: a height of 40 puts the lines at 19 and 39.
// The scales call this after filling their area, as the fill starts at 0 and would cover the
// lines.
void TPlan::DrawHeaderLines() {
    HDC dc = bufferCanvas_->Handle();
    int header = Columns()->HeaderHeight;
    draw_hline(dc, Columns()->TotalWidth, header / 2 - 1, AreaWidth, LightLine);
    draw_hline(dc, Columns()->TotalWidth, header - 1, AreaWidth, LightLine);
}

void TPlan::DrawDaysBackground() {
    HDC dc = bufferCanvas_->Handle();
    int total = Columns()->TotalWidth;
    int bottom = DaysBottom();
    if (RowsEndInside())
        draw_hline(dc, total, bottom, AreaWidth, DarkLine);
    // The margin between columns and first day gets its own fill and edge line; the scale's
    // rectangle starts to the right of it.
    fill_rect_xy(dc, total, 0, total + Days.Margin, bottom, clWhite);
    draw_vline(dc, total + Days.Margin - 1, 0, bottom, LightLine);
    TRect scale(total + Days.Margin, 0, AreaWidth, bottom);
    switch (Days.Scale) {
    case 1:
        DrawDayScale(scale);
        break;
    case 2:
        DrawWeekScale(scale);
        break;
    case 3:
        DrawMonthScale(scale);
        break;
    default:
        break;
    }
    // Drawn after the scale, whose fills cover the full height of the rows.
    if (CurrentRow && CurrentRow->IsVisible()) {
        TColor line = shade_color(DarkLine, -30);
        draw_hline(dc, total, CurrentRow->Top() - 1, AreaWidth, line);
        draw_hline(dc, total, CurrentRow->Top() + Rows.UsedRowHeight() - 1, AreaWidth, line);
    }
    if (Days.Scale == 1 && Mode == 5)
        DrawDayTip();
    // The truncation drops the time of day: a start date of 100.0 and a label at 103.75 give day
    // 3.
    for (const TDateLabel& label : DateLabels)
        DrawDateMarker(int(std::trunc(label.Date - StartDate)), label.Color);
    if (PeriodShown)
        DrawPeriod(PeriodFirst, PeriodLast, PeriodColor);
}

void TPlan::DrawDayScale(const TRect& rect) {
    HDC dc = bufferCanvas_->Handle();
    const TAxisLabels axis = Axis();
    int header = Columns()->HeaderHeight, half = header / 2;
    int width = Days.UsedDayWidth();
    int x = rect.left;
    for (int d = Days.First; d <= Days.Last; ++d, x += width) {
        // The fill leaves the last pixel of each day to the separator, which is dark after a
        // Sunday and light otherwise.
        fill_rect_xy(dc, x, 0, x + width - 1, rect.bottom,
                     IsWorkingDay(d) ? clWhite : shade_color(colors_->Background(), 5));
        draw_vline(dc, x + width - 1, 0, rect.bottom, axis.IsWeekEnd(d) ? DarkLine : LightLine);
    }
    DrawHeaderLines();
    // Days of 9 pixels or less get no weekday text.
    if (width > 9) {
        x = rect.left;
        for (int d = Days.First; d <= Days.Last; ++d, x += width)
            DrawHeaderText(TRect(x, half, x + width, header), axis.WeekdayText(d, width));
    }
    // Goes back to the start of the week, so that a partly scrolled week keeps its text centred on
    // the full block. If the first day is a Thursday (3) and a day is 20 pixels wide, the first
    // block starts 60 pixels to the left.
    int weekday = axis.WeekdayIndex(Days.First);
    x = rect.left - weekday * width;
    for (int d = Days.First - weekday; x < rect.right; d += 7, x += 7 * width) {
        // Ending at half - 1 keeps the fill off the line between the two bands.
        TRect block(x, 0, x + 7 * width, half - 1);
        fill_rect_color(dc, block, clWhite);
        draw_vline(dc, block.right - 1, 0, half - 1, DarkLine);
        DrawHeaderText(block, axis.HeaderDayText(d, 1, width, Numbered));
    }
}

void TPlan::DrawWeekScale(const TRect& rect) {
    HDC dc = bufferCanvas_->Handle();
    const TAxisLabels axis = Axis();
    int header = Columns()->HeaderHeight, half = header / 2;
    fill_rect_color(dc, rect, clWhite);
    DrawHeaderLines();
    // The first week and month count from the first visible day, so their texts are centred on the
    // visible part.
    int weekStart = Days.First, monthStart = Days.First;
    // A text is drawn only once the end of its period is found. The extra 28 days let periods that
    // end somewhat beyond the right edge still get theirs.
    for (int d = Days.First; d <= Days.Last + 28; ++d) {
        if (axis.IsWeekEnd(d)) {
            DrawHeaderText(TRect(DayX(weekStart), half, DayX(d + 1), header),
                           axis.HeaderDayText(d, 2, Days.UsedDayWidth(), Numbered));
            draw_vline(dc, DayX(d + 1), half, rect.bottom, LightLine);
            weekStart = d + 1;
        }
        // If a week and a month end on the same day, the dark month line is drawn second and
        // covers the light one.
        if (axis.IsMonthEnd(d)) {
            DrawHeaderText(TRect(DayX(monthStart), 0, DayX(d + 1), half - 1),
                           axis.MonthText(d, Days.UsedDayWidth(), Numbered));
            draw_vline(dc, DayX(d + 1), 0, rect.bottom, DarkLine);
            monthStart = d + 1;
        }
    }
}

void TPlan::DrawMonthScale(const TRect& rect) {
    HDC dc = bufferCanvas_->Handle();
    const TAxisLabels axis = Axis();
    int header = Columns()->HeaderHeight, half = header / 2;
    fill_rect_color(dc, rect, clWhite);
    DrawHeaderLines();
    int quarterStart = Days.First;
    // As on the week scale, the loop looks ahead, here by 84 days, to find the end of a quarter
    // cut off at the right.
    for (int d = Days.First; d <= Days.Last + 84; ++d) {
        // A quarter's end is also a month's end, so it is tested first; otherwise it would get the
        // light line and no text.
        if (axis.IsQuarterEnd(d)) {
            DrawHeaderText(TRect(DayX(quarterStart), 0, DayX(d + 1), half - 1),
                           axis.QuarterText(d, Days.UsedDayWidth(), Numbered));
            draw_vline(dc, DayX(d + 1), 0, rect.bottom, DarkLine);
            quarterStart = d + 1;
        } else if (axis.IsMonthEnd(d)) {
            draw_vline(dc, DayX(d + 1), half, rect.bottom, LightLine);
        }
    }
}

void TPlan::DrawDateMarker(int day, TColor color) {
    if (day < Days.First || day > Days.Last)
        return;
    int x = DayX(day), h = Columns()->HeaderHeight / 2;
    // The line starts inside the circle, which is painted afterwards and hides its upper end: with
    // h 20 the line begins at 23 and the circle spans 16 to 26.
    fill_rect_xy(bufferCanvas_->Handle(), x - 1, h + 3, x + 1, DaysBottom(), color);
    bufferCanvas_->Brush()->SetStyle(bsSolid);
    bufferCanvas_->Brush()->SetColor(color);
    bufferCanvas_->Pen()->SetColor(shade_color(color, -30));
    bufferCanvas_->Ellipse(x - 5, h - 4, x + 5, h + 6);
}

void TPlan::DrawPeriod(int first, int last, TColor color) {
    // Only a period entirely outside the visible days is skipped; one that overlaps them is drawn
    // in full and cut by the clip.
    if (last < Days.First || Days.Last < first)
        return;
    // The bar ends at the left edge of the last day, so first 3 and last 8 cover days 3 to 7.
    int x1 = DayX(first), x2 = DayX(last), h = Columns()->HeaderHeight / 2;
    fill_rect_xy(bufferCanvas_->Handle(), x1 - 1, h - 1, x2 - 2, h + 1, color);
    bufferCanvas_->Brush()->SetStyle(bsSolid);
    bufferCanvas_->Brush()->SetColor(color);
    bufferCanvas_->Pen()->SetColor(shade_color(color, -30));
    bufferCanvas_->Ellipse(x1 - 5, h - 5, x1 + 5, h + 5);
    bufferCanvas_->Ellipse(x2 - 6, h - 5, x2 + 4, h + 5);
}

// Draws a balloon over the week's block in the upper band, with a pointer down to the middle of
// the tip's day.
void TPlan::DrawDayTip() {
    int d = DayTip.Day, w = Axis().WeekdayIndex(d);
    int half = Columns()->HeaderHeight / 2;
    TRect box(DayX(d - w), 0, DayX(d - w + 7) - 1, half - 1);
    TPoint tip(DayX(d) + Days.UsedDayWidth() / 2, half + 7);
    // Works out as (half + 7) - (half - 1) = 8, the length of the pointer.
    int f = tip.y - box.bottom;
    TCanvas* canvas = bufferCanvas_;
    canvas->Pen()->SetColor(DarkLine);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(DayTip.Color);
    canvas->Brush()->SetStyle(bsSolid);
    std::vector<TPoint> points{
        {box.left - 1, box.top - 1}, {box.right, box.top - 1}, {box.right, box.bottom}};
    if (f > 0) {
        // The pointer's base reaches 8 pixels to each side but stays within the box. For a Monday
        // 10 pixels wide, the left side is cut from -3 to 0 and the right is 13, so the point lies
        // at 6 instead of 5.
        int a = std::max<int>(box.left, tip.x - f), b = std::min<int>(box.right - 1, tip.x + f);
        // The points run clockwise, so the pointer goes from right to left between the two lower
        // corners.
        points.insert(points.end(), {{b, box.bottom}, {(a + b) / 2, box.bottom + f}, {a, box.bottom}});
    }
    points.push_back({box.left - 1, box.bottom});
    canvas->Polygon(points);
    canvas->Font()->SetStyle(TFontStyles() << fsBold);
    DrawHeaderText(box, DayTip.Text);
    canvas->Font()->SetStyle(TFontStyles());
}

void TPlan::DrawPin() {
    // A marked day of -1 means there is none.
    if (!PinShown || MarkedDay == -1 || !CurrentRow || !images_)
        return;
    // The image's lower edge sits on the middle of the current row, its left edge at the start of
    // the day.
    images_->Draw(bufferCanvas_, DayX(MarkedDay),
                  CurrentRow->Top() + Rows.UsedRowHeight() / 2 - images_->Height(), ImageIndex(imPin));
}

// ---- works

void TPlan::DrawRowWorks(TRow* row) {
    for (const TWork& work : row->Works)
        DrawWork(work);
}

// Selection outranks critical, which outranks the work's own colour; a non-working day gets the
// result mixed with white. Selection is decided by address, so the caller must pass the work
// itself and not a copy.
TColor TPlan::DayColor(const TWork& work, int day) const {
    TColor c = &work == SelectedWork ? colors_->color(ZKC_SEL_GRADIENT_MID)
               : work.Critical       ? kCriticalWork
                                     : work.Color;
    return IsWorkingDay(day) ? c : blend_colors(c, clWhite, 0);
}

void TPlan::DrawWork(const TWork& work) {
    if (!work.IsVisible())
        return;
    TCanvas* canvas = bufferCanvas_;
    TRect r = work.Rect(0);
    bool selected = &work == SelectedWork;
    if (work.Kind == 1) {
        if (work.Start == work.Stop)
            return;
        r.right -= 1;
        // Makes room for the two tips, which reach 4 pixels below the body: a bottom of 100 puts
        // the body's edge at 94 and the tips at 98.
        r.top += 3;
        r.bottom -= 6;
        // A hatched bracket; without a colour it is light grey over what lies below it.
        bool none = work.Color == clNone;
        TColor line = none ? kNoColorLine : shade_color(work.Color, -40);
        HDC dc = canvas->Handle();
        HBRUSH brush = CreateHatchBrush(HS_FDIAGONAL, resolve_color(line));
        HPEN pen = CreatePen(PS_SOLID, 1, resolve_color(line));
        HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
        // The background mode decides what shows between the hatch lines: the picture below, or a
        // lighter shade of the work's colour.
        int oldMode = SetBkMode(dc, none ? TRANSPARENT : OPAQUE);
        COLORREF oldBk = SetBkColor(dc, none ? 0xFFFFFF : resolve_color(shade_color(work.Color, 20)));
        POINT points[8] = {{r.left, r.top},
                           {r.right, r.top},
                           {r.right, r.bottom},
                           {r.right - 4, r.bottom + 4},
                           {r.right - 8, r.bottom},
                           {r.left + 8, r.bottom},
                           {r.left + 4, r.bottom + 4},
                           {r.left, r.bottom}};
        Polygon(dc, points, 8);
        // GDI can't delete an object that is still selected, so the old brush and pen go back
        // first. The background mode and colour are restored for later drawing on the same
        // context.
        SetBkColor(dc, oldBk);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        return;
    }
    if (work.IsMilestone()) {
        // A milestone doesn't use the work's own colour: it is grey unless selected or critical.
        TColor fill = selected        ? colors_->color(ZKC_SEL_GRADIENT_MID)
                      : work.Critical ? kCriticalWork
                                      : clGray;
        TColor line = selected        ? colors_->color(ZKC_FOCUS_GRADIENT_MID)
                      : work.Critical ? kCriticalLine
                                      : clGray;
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(fill);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetColor(line);
        draw_diamond(canvas->Handle(), r.left, middle(r), Rows.UsedRowHeight() / 3);
        return;
    }
    TColor a = selected ? colors_->color(ZKC_SEL_GRADIENT_MID) : work.Critical ? kCriticalWork : work.Color;
    HDC dc = canvas->Handle();
    if (Days.Scale == 1) {
        // Starts at most one day before the view, so a long work costs no steps for hidden days.
        // Start 0, Stop 50, First 10 and Last 40 paint days 9 to 40; Stop itself isn't part of the
        // work.
        int first = std::max(Days.First - 1, work.Start);
        int x = DayX(first);
        for (int day = first; day < std::min(work.Stop, Days.Last + 1); ++day, x += Days.UsedDayWidth())
            fill_rect_xy(dc, x, r.top, x + Days.UsedDayWidth(), r.bottom, DayColor(work, day));
    } else {
        // The other scales don't mark single non-working days, so one fill is enough.
        fill_rect_color(dc, r, a);
    }
    draw_frame_rect(dc, r, shade_color(a, -50));
    if (images_) {
        int index = ImageIndex(imDeadline);
        int y = (r.top + r.bottom - images_->Height()) / 2;
        // Zero means no limit. The image is centred on the day before the earliest start, whereas
        // the deadline's is centred on the deadline day: for a day from 80 to 100 and an image 16
        // wide, x is (180 - 16) / 2 = 82.
        if (work.EarliestStart != 0)
            images_->Draw(canvas,
                          (DayX(work.EarliestStart - 1) + DayX(work.EarliestStart) - images_->Width()) / 2, y,
                          index);
        if (work.Deadline != 0)
            images_->Draw(canvas, (DayX(work.Deadline) + DayX(work.Deadline + 1) - images_->Width()) / 2, y,
                          index);
    }
    // Paints a red hatched box over part of the bar and leaves a solid brush behind for later
    // shapes.
    auto hatched = [&](TBrushStyle style, int left, int right) {
        canvas->Pen()->SetColor(clRed);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Brush()->SetColor(clRed);
        canvas->Brush()->SetStyle(style);
        canvas->Rectangle(left, r.top, right, r.bottom);
        canvas->Brush()->SetStyle(bsSolid);
    };
    // Hatches the part before the earliest start: a work from 3 to 8 with an earliest start of 5
    // is hatched over days 3 and 4.
    if (work.EarliestStart != 0 && work.Start < work.EarliestStart)
        hatched(bsFDiagonal, DayX(work.Start) - 1, DayX(std::min(work.Stop, work.EarliestStart)));
    // Hatches from the deadline on: the same work with a deadline of 6 is hatched over days 6 and
    // 7. A deadline before the start hatches the whole work.
    if (work.Deadline != 0 && work.Deadline < work.Stop)
        hatched(bsBDiagonal, DayX(std::max(work.Deadline, work.Start)) - 1, DayX(work.Stop));
}

// The handles are black squares of 5 pixels on both ends of the bar; a milestone has a single one
// in the centre of its diamond.
void TPlan::DrawSelectionHandles(const TWork& work) {
    TRect r = work.Rect(0);
    int y = middle(r);
    HDC dc = bufferCanvas_->Handle();
    if (work.IsMilestone()) {
        fill_rect_xy(dc, r.left - 2, y - 2, r.left + 3, y + 3, clBlack);
        return;
    }
    fill_rect_xy(dc, r.left - 3, y - 2, r.left + 2, y + 3, clBlack);
    fill_rect_xy(dc, r.right - 2, y - 2, r.right + 3, y + 3, clBlack);
}

// ---- links

TColor TPlan::LinkColor(const TLink& link) const {
    if (link.Error)
        return clRed;
    if (link.Highlighted)
        return shade_color(colors_->color(ZKC_FOCUS_GRADIENT_MID), -10);
    return link.Critical ? kCriticalLine : link.Color;
}

void TPlan::DrawLinks() {
    // DrawLinkPath adds a button for each highlighted link it draws, so the places from the
    // previous painting have to go first.
    LinkButtons.clear();
    // Two passes put the highlighted links on top of the others.
    for (bool highlighted : {false, true})
        for (int i = 0; i < Links.Count(); ++i)
            if (Links.Item(i)->Highlighted == highlighted)
                DrawLink(Links.Item(i));
}

void TPlan::DrawLink(TLink* link) {
    const TLinkEnd &a = link->First, &b = link->Second;
    if (a.Row == -1 || b.Row == -1)
        return;
    // Skipped only if both ends lie beyond the same edge. A link from above the view to below it
    // still crosses it and is drawn.
    if ((a.Row < Rows.First && b.Row < Rows.First) || (a.Row > Rows.Last && b.Row > Rows.Last))
        return;
    if ((a.Day < Days.First && b.Day < Days.First) || (a.Day > Days.Last && b.Day > Days.Last))
        return;
    int h = Rows.UsedRowHeight() / 2;
    TPoint p0(DayX(a.Day) - 1, RowY(a.Row) + h);
    // The solid path ends at the first day plus the lag, in the second work's row, and the rest up
    // to xEnd is slack. First day 10, lag 2 and second day 15 give a solid path to 12 and a dotted
    // one to 15.
    TPoint p1(DayX(a.Day + link->Lag) - 1, RowY(b.Row) + h);
    int xEnd = DayX(b.Day);
    bool up = b.Row < a.Row;
    // Route 0 goes down or up first and then along the second row; 1 goes along the first row and
    // then down or up; 2 leaves to the edge of the first row, runs along it and then turns to the
    // second. The choice depends on which ends are joined, the sign of the lag and, from a stop to
    // a start, the direction.
    int route;
    if (a.Type == ltStop && b.Type == ltStop)
        route = link->Lag < 0 ? 0 : 1;
    else if (a.Type == ltStop)
        route = link->Lag < 0 ? 2 : up ? 1 : 0;
    else if (b.Type == ltStop)
        route = link->Lag > 0 ? 2 : 0;
    else
        route = link->Lag < 0 ? 1 : 0;
    // Distance from the row's middle to the edge that route 2 follows. With rows of 20, a link
    // going up runs 11 pixels above the middle and one going down 9 below it.
    int v = up ? h + 1 : -h + 1;
    DrawLinkPath(route, *link, v, xEnd, p1, p0);
}

void TPlan::DrawLinkPath(int route, TLink& link, int v, int xEnd, TPoint p1, TPoint p0) {
    TCanvas* canvas = bufferCanvas_;
    const int x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    bool up = link.Second.Row < link.First.Row;
    // Offsets that cut the corners by 2 pixels. Their signs follow the lag and the vertical
    // direction.
    int dx = link.Lag < 0 ? 2 : -2, dy = up ? -2 : 2;
    // Such a link between works of one row becomes two parallel lines instead of a path.
    bool same = link.SameRowDouble && link.First.Row == link.Second.Row;
    int inner = (Rows.UsedRowHeight() - Rows.RowPadding) / 2;
    TColor color = LinkColor(link);
    int width = link.Highlighted || link.Error ? 2 : 1;
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetWidth(width);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    // A small square marks where the link starts, shifted by a pixel depending on the end's type.
    if (!same) {
        if (link.First.Type == ltStart)
            fill_rect_xy(canvas->Handle(), x0 - 2, y0 - 2, x0 + 2, y0 + 2, color);
        else
            fill_rect_xy(canvas->Handle(), x0 - 1, y0 - 2, x0 + 3, y0 + 2, color);
    }
    // The head is drawn with a thin pen even on a thick link; the link's width is put back for the
    // rest of the path.
    auto arrow = [&](int fromX, int fromY, int toX, int toY) {
        canvas->Pen()->SetWidth(1);
        draw_arrow_head(canvas->Handle(), fromX, fromY, toX, toY, kArrowSize);
        canvas->Pen()->SetWidth(width);
    };
    canvas->MoveTo(x0, y0);
    switch (route) {
    case 1:
        canvas->LineTo(x1 + dx, y0);
        // This call moves the pen but ends at the point passed in, so the next LineTo continues
        // the path from there.
        MarkNonWorkingRun(x1 + dx, y0, link);
        canvas->LineTo(x1, y0 + dy);
        canvas->LineTo(x1, y1);
        arrow(x1, y0, x1, y1);
        break;
    case 2:
        // Stops 2 pixels short of the row's edge, so the next line can cut the corner.
        canvas->LineTo(x0, y0 - v - dy);
        canvas->LineTo(x0 - dx, y0 - v);
        canvas->LineTo(x1 + dx, y0 - v);
        MarkNonWorkingRun(x1 + dx, y0 - v, link);
        canvas->LineTo(x1, y0 - v + dy);
        canvas->LineTo(x1, y1);
        arrow(x1, y0, x1, y1);
        break;
    default:
        if (same) {
            // With rows of 24 and a padding of 4, inner is 10: the arrow lies 6 pixels above the
            // middle, just below the upper of the two lines at -7 and +6.
            int y = y0 - inner + 4;
            arrow(x0, y, x1, y);
        } else {
            canvas->LineTo(x0, y1 - dy);
            canvas->LineTo(x0 - dx, y1);
            canvas->LineTo(x1 - dx, y1);
            MarkNonWorkingRun(x1 - dx, y1, link);
            // The head points along the last stretch, which is vertical if start and end share the
            // same x.
            arrow(x0, x0 == x1 ? y0 : y1, x1, y1);
        }
        break;
    }
    if (xEnd != x1) {
        // The slack up to the second work.
        canvas->Pen()->SetStyle(psDot);
        // GDI dots a simple pen only at a width of 1, so a thick link is thinned here and its
        // width restored afterwards.
        canvas->Pen()->SetWidth(1);
        canvas->Brush()->SetStyle(bsClear);
        canvas->MoveTo(x1, y1);
        canvas->LineTo(xEnd, y1);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(width);
        canvas->Brush()->SetStyle(bsSolid);
    }
    if (same) {
        HDC dc = canvas->Handle();
        // These pens come from shared helpers and aren't created here, so they are deselected but
        // not deleted.
        HGDIOBJ old = SelectObject(dc, link.Highlighted ? focus_line_pen() : tree_line_pen_alt());
        int mode = SetBkMode(dc, TRANSPARENT);
        for (int y : {y0 - inner + 3, y0 + inner - 4}) {
            MoveToEx(dc, x0, y, nullptr);
            LineTo(dc, x1, y);
        }
        SetBkMode(dc, mode);
        SelectObject(dc, old);
    }
    if (link.Highlighted && images_) {
        // The button goes to the second end, unless that is in the current row; then it goes to
        // the first. Its rectangle is kept together with the link.
        bool useFirst = CurrentRow && CurrentRow->Index == link.Second.Row;
        TRect button = LinkButtonRect(link, useFirst);
        images_->Draw(canvas, button.left, button.top, ImageIndex(imLink));
        LinkButtons.Add(&link, button);
    }
    canvas->Pen()->SetWidth(1);
}

// Draws dots over the horizontal part of a link where it crosses non-working days. It changes pen,
// brush and position and must restore them, since the caller is in the middle of a path.
void TPlan::MarkNonWorkingRun(int x, int y, TLink& link) {
    if (Days.Scale != 1 || !link.MarkNonWorkingDays)
        return;
    TCanvas* canvas = bufferCanvas_;
    int width = canvas->Pen()->Width();
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psDot);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(shade_color(colors_->GradientHi(), 5));
    // A negative lag runs back from the first day, so the bounds are put in order.
    int from = std::min(link.First.Day, link.First.Day + link.Lag);
    int to = std::max(link.First.Day, link.First.Day + link.Lag);
    for (int i = from; i < to; ++i) {
        if (IsWorkingDay(i))
            continue;
        int start = DayX(i) + 1;
        int end = DayX(i + 1) - 1;
        // With lag 4 from day 3 and days 5 and 6 off, one line runs from the start of day 5 to the
        // end of day 6, and the loop goes on at 7.
        if (!IsWorkingDay(i + 1)) {
            // Two non-working days in a row are one run.
            end = DayX(i + 2) - 1;
            ++i;
        }
        canvas->MoveTo(start, y);
        canvas->LineTo(end, y);
        // A highlighted link is 2 pixels thick, so a second dotted line covers its other pixel
        // row.
        if (link.Highlighted) {
            canvas->MoveTo(start, y - 1);
            canvas->LineTo(end, y - 1);
        }
    }
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(LinkColor(link));
    // Returns the pen to the end of the stretch, from which the caller's next LineTo starts.
    canvas->MoveTo(x, y);
    canvas->Pen()->SetWidth(width);
}

TRect TPlan::LinkButtonRect(const TLink& link, bool useFirst) const {
    // Without images the button counts as 16 by 16 pixels.
    int w = images_ ? images_->Width() : 16, h = images_ ? images_->Height() : 16;
    const TLinkEnd& p = useFirst ? link.First : link.Second;
    TRect r(DayX(p.Day), RowY(p.Row), DayX(p.Day) + w, RowY(p.Row) + h);
    // The vertical offset is 4 for a link that doesn't run forward and has no slack, such as days
    // 10 to 8 with lag -2. Otherwise it is h / 2 + 8, or 16 for an image of 16.
    int c = link.First.Day >= link.Second.Day && link.Second.Day - link.First.Day == link.Lag ? 4 : h / 2 + 8;
    // At a start the button stands to the left of the day, clear of the bar; at a stop it stands
    // to the right.
    if (p.Type == ltStart)
        r.Offset(-w - 6, c);
    else if (link.Second.Day < link.First.Day)
        r.Offset(4, c);
    else
        r.Offset(4, 4);
    return r;
}

// ---- drag feedback on the window

void TPlan::DrawDragFeedback(HDC dc) {
    TColumns& columns = *Columns();
    int h = Rows.UsedRowHeight() / 2;
    int height = columns.HeaderHeight + (Rows.Last - Rows.First) * Rows.UsedRowHeight();
    // The two helpers belong together: pen creates and selects a pen and returns the old one; done
    // selects the old one back and deletes the created pen, which SelectObject hands out.
    auto pen = [dc](int style, int width, COLORREF color) {
        return SelectObject(dc, CreatePen(style, width, color));
    };
    auto done = [dc](HGDIOBJ old) {
        DeleteObject(SelectObject(dc, old));
    };
    switch (Mode) {
    case 1: {
        TClipRect clip(dc, columns.TotalWidth, columns.HeaderHeight, AreaWidth, AreaHeight);
        TPoint o(DayX(LinkDrag.OriginDay), RowY(LinkDrag.OriginRow) + h);
        TPoint t(DayX(LinkDrag.TargetDay), RowY(LinkDrag.TargetRow) + h);
        // Without any distance there is no direction for the arrow.
        if (o == t)
            return;
        HGDIOBJ old = pen(PS_SOLID, 1, 0);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        MoveToEx(dc, o.x, o.y, nullptr);
        LineTo(dc, o.x, t.y);
        LineTo(dc, t.x, t.y);
        // As in a finished link, the head points down or up if the line has no horizontal part.
        draw_arrow_head(dc, o.x, o.x == t.x ? o.y : t.y, t.x, t.y, kArrowSize);
        // A square of 7 pixels shows that the target has snapped.
        if (LinkDrag.Snapped)
            fill_rect_xy(dc, t.x - 4, t.y - 3, t.x + 3, t.y + 4, clBlack);
        SelectObject(dc, oldBrush);
        done(old);
        break;
    }
    case 2: {
        // Nothing is shown until the work has really been moved.
        if (!SelectedWork || MoveOffset == 0)
            return;
        TClipRect clip(dc, columns.TotalWidth, columns.HeaderHeight, AreaWidth, AreaHeight);
        int mode = SetBkMode(dc, TRANSPARENT);
        TRect r = SelectedWork->Rect(MoveOffset);
        if (SelectedWork->IsMilestone()) {
            HGDIOBJ old = pen(PS_SOLID, 1, 0);
            draw_diamond(dc, r.left, middle(r), Rows.UsedRowHeight() / 3);
            done(old);
            r.Offset(Rows.UsedRowHeight() / 2, 0);
        } else {
            draw_frame_rect(dc, r, clBlack);
            // The number starts at the point where the work was grabbed and has room up to the
            // right edge, so a short bar doesn't cut it off.
            r.left += GrabOffset;
            r.right = AreaWidth;
        }
        UnicodeString text = IntToStr(MoveOffset);
        SetTextColor(dc, 0);
        DrawTextW(dc, text.c_str(), text.Length(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SetBkMode(dc, mode);
        break;
    }
    case 3:
    case 4: {
        // Mode 3 shows a thin dotted line at the resize position, mode 4 a thick solid one at the
        // drop position. Neither is clipped, so the line runs through the header down to the end
        // of the rows.
        HGDIOBJ old = Mode == 3 ? pen(PS_DOT, 1, 0) : pen(PS_SOLID, 3, 0);
        int x = Mode == 3 ? ResizeX : DropX;
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, height);
        done(old);
        break;
    }
    default:
        break;
    }
}

} // namespace ZK
