/*
 * Shows lines of CP1250 text in a scrolling control and draws box-drawing bytes as real lines.
 * GetTextLine supplies the text: fill reads it at once, while prepare only marks rows as pending
 * and Paint reads each one when it first comes into view. Both ways end in add_line, which splits
 * a line into a text and a graphics string of equal length, stores them and widens the columns.
 * Columns are only steps for sideways scrolling: colCount_ cells of cellSize_ pixels, shifted by
 * leftCol_ when drawing. Row 0 resets this geometry, so it should be added first.
 */
#include "zk/util/Zk_browse.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_controls.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Zk_focus_colors.h"
#include "zk/util/Zk_measure.h"
#include "zk/util/Zk_published.h"

#include <array>
#include <cmath>

namespace {

// The box-drawing bytes recognised with FullGrahics, and without it.
constexpr unsigned char f_graphics[] = {0xDA, 0xC2, 0xBF, 0xC3, 0xC5, 0xB4, 0xC0, 0xC1, 0xD9, 0xB3, 0xC4,
                                        0xC9, 0xCB, 0xBB, 0xCC, 0xCE, 0xB9, 0xC8, 0xCA, 0xBC, 0xBA, 0xCD,
                                        0xD5, 0xD1, 0xB8, 0xC6, 0xD8, 0xB5, 0xD3, 0xD0, 0xBD, 0xC7, 0xD7,
                                        0xB6, 0xD6, 0xD2, 0xB7, 0xD4, 0xCF, 0xBE, 0xDB, 0xDD};
constexpr unsigned char s_graphics[] = {0xEE, 0xE9, 0xDA, 0xC2, 0xC3, 0xC5, 0xB4, 0xC0, 0xC1, 0xD9,
                                        0xC4, 0xC9, 0xCB, 0xBB, 0xCC, 0xCE, 0xC8, 0xBC, 0xBA, 0xCD,
                                        0xD5, 0xB8, 0xD8, 0xB5, 0xD0, 0xBD, 0xC7, 0xD7, 0xB6, 0xD6,
                                        0xD2, 0xB7, 0xD4, 0xCF, 0xBE, 0xDB, 0xDD, 0xB2};

// How a character is drawn: the line kind of the segment from each side's middle to the centre
// (CT_NONE for none), and the part of the cell a block character fills.
struct Glyph {
    int8_t left = CT_NONE, right = CT_NONE, top = CT_NONE, bottom = CT_NONE;
    DRAW_RECT_type fill = DR_NONE;
};

constexpr std::array<Glyph, 256> glyphs() {
    std::array<Glyph, 256> g{};
    // The sides come in the order left, right, top, bottom. Bytes without an entry keep CT_NONE on
    // each side and no fill.
    auto set = [&g](unsigned char byte, int8_t left, int8_t right, int8_t top, int8_t bottom) {
        g[byte] = Glyph{left, right, top, bottom, DR_NONE};
    };
    constexpr int8_t n = CT_NONE;
    set(0xB3, n, n, 4, 4);
    set(0xEE, n, n, 4, 4);
    set(0xB4, 1, n, 4, 4);
    set(0xB5, 6, n, 4, 4);
    set(0xB6, 0, n, 16, 16);
    set(0xB8, 10, n, n, 3);
    set(0xB9, 6, n, 15, 17);
    set(0xBA, n, n, 16, 16);
    set(0xBB, 11, n, n, 17);
    set(0xBC, 9, n, 15, n);
    set(0xBD, 2, n, 16, n);
    set(0xBE, 10, n, 5, n);
    set(0xBF, 1, n, n, 4);
    set(0xE9, 1, n, n, 4);
    set(0xC0, n, 1, 4, n);
    set(0xC1, 1, 1, 4, n);
    set(0xC2, 1, 1, n, 4);
    set(0xC3, n, 1, 4, 4);
    set(0xC4, 1, 1, n, n);
    set(0xC5, 1, 1, 4, 4);
    set(0xC6, n, 8, 4, 4);
    set(0xC7, n, 2, 16, 16);
    set(0xC8, n, 11, 17, n);
    set(0xC9, n, 9, n, 15);
    set(0xCA, 9, 11, 12, n);
    set(0xCB, 11, 9, n, 14);
    set(0xCC, n, 8, 17, 15);
    set(0xCD, 10, 10, n, n);
    set(0xCE, 6, 8, 12, 14);
    set(0xCF, 10, 10, 3, n);
    set(0xD0, 1, 1, 16, n);
    set(0xD1, 10, 10, n, 5);
    set(0xD2, 1, 1, n, 16);
    set(0xD3, n, 0, 16, n);
    set(0xD4, n, 10, 5, n);
    set(0xD5, n, 10, n, 3);
    set(0xD6, n, 0, n, 16);
    set(0xD7, 0, 2, 16, 16);
    set(0xD8, 10, 10, 3, 5);
    set(0xD9, 1, n, 4, n);
    set(0xDA, n, 1, n, 4);
    g[0xDB].fill = DR_ALL;
    g[0xDD].fill = DR_LEFT;
    return g;
}

constexpr std::array<Glyph, 256> kGlyphs = glyphs();

// The lines of a segment of kind `kind` (perpendicular offset of each line and how far its end is moved
// from the centre, in pen widths); false when the kind draws nothing.
struct Lines {
    int count = 0;
    int offset[2] = {0, 0};
    int moved[2] = {0, 0};
};

// Kinds 0 to 2 and 6 to 11 serve the left and right segments of the table, 3 to 5 and 12 to 17 the
// top and bottom ones. A corner joined from left kind 11 and bottom kind 17 shows the scheme: the
// upper horizontal line ends one pen width past the centre and the lower one a width before it,
// while the right vertical line starts a width above the centre and the left one a width below, so
// outer meets outer and inner meets inner.
Lines lines_of(int kind) {
    switch (kind) {
    case 0:
    case 1:
    case 2:
        return Lines{1, {0, 0}, {kind - 1, 0}};
    case 3:
    case 4:
    case 5:
        return Lines{1, {0, 0}, {kind - 4, 0}};
    case 6:
    case 8:
        return Lines{2, {-1, 1}, {kind - 7, kind - 7}};
    case 9:
    case 10:
    case 11:
        return Lines{2, {-1, 1}, {kind - 10, 10 - kind}};
    case 12:
    case 14:
        return Lines{2, {-1, 1}, {kind - 13, kind - 13}};
    case 15:
    case 16:
    case 17:
        return Lines{2, {-1, 1}, {kind - 16, 16 - kind}};
    default:
        return Lines{};
    }
}

// Rounds up: 45 over 20 gives 3. A divisor of 0 or less returns the dividend, which avoids a
// division by zero while the cell size is not set.
int ceil_div(int a, int b) {
    return b > 0 ? (a + b - 1) / b : a;
}

} // namespace

ZK_browse::ZK_browse(TComponent* owner) : TCustomControl(owner) {
    TabStop = true;
    SetColor(clWindow);
    Font()->SetColor(clWindowText);
    frameBrush_ = CreateSolidBrush(COLORREF(ColorToRGB(Font()->Color())));
    clear();
    measure_font();
}

ZK_browse::~ZK_browse() {
    DeleteObject(frameBrush_);
}

bool ZK_browse::is_graphics(unsigned char byte) const {
    if (FullGrahics)
        return std::find(std::begin(f_graphics), std::end(f_graphics), byte) != std::end(f_graphics);
    return std::find(std::begin(s_graphics), std::end(s_graphics), byte) != std::end(s_graphics);
}

// Rows below the new count keep their content. The top row and the current row are pulled back
// afterwards, because their limits follow from the new count.
void ZK_browse::set_row_count(int count) {
    // A grid keeps at least one row.
    rows_.resize(size_t(std::max(count, 1)));
    topRow_ = std::min(topRow_, last_top_row());
    row_ = std::min(row_, RowCount() - 1);
    Invalidate();
}

void ZK_browse::clear() {
    rows_.assign(1, Line{});
    colCount_ = 2;
    widestRow_ = 0;
    topRow_ = leftCol_ = row_ = 0;
    Invalidate();
}

// A lineLength above 0 fixes the width at that many letters W, so no row has to be read to size
// the columns; with 0 the columns grow as rows are read.
void ZK_browse::prepare(void* userData, int lineLength, int rowCount) {
    clear();
    fixedLength_ = std::max(lineLength, 0);
    userData_ = userData;
    set_row_count(rowCount);
    if (!GetTextLine) {
        add_line("Brak funkcji danych !", 0);
        return;
    }
    for (Line& row : rows_)
        row.pending = true;
}

// With a rowCount of 0 or less, rows are read until GetTextLine returns false; otherwise at most
// rowCount are read. The last call cuts off rows that were reserved but never delivered.
void ZK_browse::fill(void* userData, int rowCount) {
    clear();
    fixedLength_ = 0;
    userData_ = userData;
    if (rowCount > 0)
        set_row_count(rowCount);
    if (!GetTextLine) {
        add_line("Brak funkcji danych !", 0);
        // Leaves just the row with the message, since a count of 0 is raised to 1.
        set_row_count(0);
        return;
    }
    int read = 0;
    for (std::string text; rowCount <= 0 || read < rowCount; ++read) {
        // The string is reused for each row, so the previous line must not reach the callback.
        text.clear();
        if (!GetTextLine(this, read, text, userData_))
            break;
        add_line(text, read);
    }
    set_row_count(read);
}

int ZK_browse::text_width(const std::string& text) const {
    return text.empty() ? 0 : zk_text_extent(Font(), cp1250_to_utf16(text)).cx;
}

// Only ever widens. In fixed-length mode the text does not matter and row 0 alone sets the width.
// widestRow_ remembers the row that last forced a widening, so that FontChanged can measure that
// one again instead of all rows.
void ZK_browse::adapt_widths(const std::string& text, int row) {
    int width;
    if (fixedLength_ > 0) {
        if (row != 0)
            return;
        width = fixedLength_ * zk_text_extent(Font(), u"W").cx;
    } else {
        width = text_width(text);
    }
    width += 4;
    int needed = ceil_div(width, cellSize_);
    if (colCount_ >= needed)
        return;
    widestRow_ = row;
    // For example, a width of 644 with cells of 20 needs 33 columns; the cell becomes 33 pixels
    // and 20 columns are enough.
    if (needed > 20) {
        // Twenty wider columns instead of many narrow ones.
        cellSize_ = ceil_div(width, 20);
        needed = ceil_div(width, cellSize_);
    }
    colCount_ = needed;
    leftCol_ = std::min(leftCol_, last_left_col());
    Invalidate();
}

void ZK_browse::add_line(const std::string& source, int row) {
    if (row < 0)
        return;
    // Row 0 starts a new measurement, dropping the widths gathered from other rows.
    if (row == 0) {
        cellSize_ = rowHeight_ = zk_text_extent(Font(), u"Wy").cy + 4;
        colCount_ = 2;
        widestRow_ = 0;
    }
    if (row >= RowCount())
        set_row_count(row + 1);
    std::string text = source;
    if (fixedLength_ == 0 || row == 0)
        adapt_widths(text, row);
    std::string graphics;
    if (DrawFrames) {
        // Each recognised byte moves to the same position in the graphics string and leaves a
        // blank in the text, so both keep their length. The bytes 'a', 0xC4, 'b' become "a b" and
        // a blank, 0xC4, a blank.
        graphics.assign(text.size(), ' ');
        for (size_t i = 0; i < text.size(); ++i)
            if (is_graphics(static_cast<unsigned char>(text[i]))) {
                graphics[i] = text[i];
                text[i] = ' ';
            }
    }
    if (ChangeText)
        ChangeText(this, row, text, graphics);
    Line& stored = rows_[size_t(row)];
    stored.text = text;
    stored.graphics = graphics;
    stored.pending = false;
    // Measured again because ChangeText may have lengthened either string.
    if (fixedLength_ == 0) {
        adapt_widths(stored.text, row);
        adapt_widths(stored.graphics, row);
    }
    Invalidate();
}

// The range excludes `to` and is cut to the existing columns: from 3 to 5 with cells of 20 gives
// 40.
int ZK_browse::get_some_cols_width(int from, int to) const {
    int width = 0;
    for (int c = std::max(from, 0); c < std::min(to, colCount_); ++c)
        width += cellSize_; // the grid draws no lines between its columns
    return width;
}

void ZK_browse::set_color(int index, TColor color) {
    if (index < 0 || index > 3)
        return;
    colors_[index] = color;
    UpdateColors();
}

// Focused() selects the colours, so entering, leaving and set_color can share this method. The
// brush that fills block characters holds a fixed colour and has to be made anew when the font
// colour changes.
void ZK_browse::UpdateColors() {
    if (!apply_focus_colors(*this, colors_, Focused()))
        return;
    DeleteObject(frameBrush_);
    frameBrush_ = CreateSolidBrush(COLORREF(ColorToRGB(Font()->Color())));
    Invalidate();
}

void ZK_browse::set_font(const TFont* font) {
    Font()->Assign(font); // FontChanged measures it
}

// The pen grows with the font: a height of 16 gives 1 pixel, 24 gives 2, and bold doubles that.
// Width, height and pen are at least 1, so later arithmetic never works with zero.
void ZK_browse::measure_font() {
    TSize w = zk_text_extent(Font(), u"W");
    charWidth_ = std::max(int(w.cx), 1);
    charHeight_ = std::max(int(w.cy), 1);
    penWidth_ = std::max(int(std::lround(charHeight_ / 15.0)), 1);
    if (Font()->Style().Contains(fsBold))
        penWidth_ *= 2;
}

void ZK_browse::FontChanged() {
    TCustomControl::FontChanged();
    measure_font();
    // Rows and columns follow the new font: the widest row sets the columns again.
    cellSize_ = rowHeight_ = zk_text_extent(Font(), u"Wy").cy + 4;
    colCount_ = 2;
    // The row count may have shrunk since the widest row was noted.
    if (widestRow_ < RowCount()) {
        const Line& widest = rows_[size_t(widestRow_)];
        adapt_widths(widest.text, widestRow_);
        adapt_widths(widest.graphics, widestRow_);
    }
    topRow_ = std::min(topRow_, last_top_row());
}

void ZK_browse::CreateWnd() {
    TCustomControl::CreateWnd();
    FontChanged();
}

void ZK_browse::DoEnter() {
    UpdateColors();
    TCustomControl::DoEnter();
}

void ZK_browse::DoExit() {
    UpdateColors();
    TCustomControl::DoExit();
}

// Counts whole rows only: a height of 205 with rows of 20 gives 10, though Paint also draws the
// cut eleventh. The minimum of 1 keeps paging moving.
int ZK_browse::VisibleRowCount() const {
    return std::max(ClientHeight() / std::max(rowHeight_, 1), 1);
}

int ZK_browse::last_top_row() const {
    return std::max(RowCount() - VisibleRowCount(), 0);
}

int ZK_browse::last_left_col() const {
    // Scrolling right stops once the last column shows.
    int col = colCount_ - 1;
    // Walks left as long as one more column still fits up to the end. With 20 columns of 33 pixels
    // and 300 to fill, nine fit, so the result is 11.
    while (col > 0 && get_some_cols_width(col - 1, colCount_) <= lines_width())
        --col;
    return std::max(col, 0);
}

// Callers may pass any row, such as a negative one from paging up, since the limits are applied
// here.
void ZK_browse::SetTopRow(int row) {
    row = std::clamp(row, 0, last_top_row());
    if (row == topRow_)
        return;
    topRow_ = row;
    Invalidate();
}

// The limit here is the last column, not last_left_col(); the Right key and the scroll message
// each apply the tighter limit themselves.
void ZK_browse::SetLeftCol(int col) {
    col = std::clamp(col, 0, std::max(colCount_ - 1, 0));
    if (col == leftCol_)
        return;
    leftCol_ = col;
    Invalidate();
}

void ZK_browse::KeyDown(WORD& key, TShiftState shift) {
    row_ = topRow_;
    switch (key) {
    case VK_UP:
        SetTopRow(topRow_ - 1);
        break;
    case VK_DOWN:
        SetTopRow(topRow_ + 1);
        break;
    case VK_PRIOR:
        SetTopRow(topRow_ - VisibleRowCount());
        break;
    case VK_NEXT:
        SetTopRow(topRow_ + VisibleRowCount());
        break;
    case VK_RIGHT:
        if (get_some_cols_width(leftCol_, colCount_) > lines_width())
            SetLeftCol(leftCol_ + 1);
        break;
    case VK_LEFT:
        if (leftCol_ > 0)
            SetLeftCol(leftCol_ - 1);
        break;
    case VK_HOME:
    case VK_END:
        // Without Ctrl, Home and End go to the base class.
        if (!(shift & ssCtrl)) {
            TCustomControl::KeyDown(key, shift);
            return;
        }
        SetTopRow(key == VK_HOME ? 0 : last_top_row());
        break;
    default:
        TCustomControl::KeyDown(key, shift);
        return;
    }
    row_ = topRow_;
    // A zero key tells the VCL that the key has been handled.
    key = 0;
}

bool ZK_browse::DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) {
    if (TCustomControl::DoMouseWheel(shift, delta, mouse))
        return true;
    // One wheel notch is 120, so a delta of 240 moves two rows up.
    SetTopRow(topRow_ - delta / WHEEL_DELTA);
    row_ = topRow_;
    return true;
}

void ZK_browse::WndProc(TMessage& message) {
    if (message.Msg != WM_VSCROLL && message.Msg != WM_HSCROLL) {
        TCustomControl::WndProc(message);
        return;
    }
    // The low word holds the scroll request. Sideways, a page is the number of whole cells in the
    // client width, at least one.
    int request = LOWORD(message.WParam);
    if (message.Msg == WM_VSCROLL)
        SetTopRow(scroll_target(request, topRow_, VisibleRowCount(), RowCount()));
    else
        SetLeftCol(std::min(
            scroll_target(request, leftCol_, std::max(ClientWidth() / std::max(cellSize_, 1), 1), colCount_),
            last_left_col()));
}

void ZK_browse::read_line_data(int row) {
    std::string text;
    if (!GetTextLine || !GetTextLine(this, row, text, userData_))
        text.clear();
    // Marked as read even when the callback fails: the row then stays empty instead of being asked
    // for at each paint.
    rows_[size_t(row)].pending = false;
    add_line(text, row);
}

void ZK_browse::prepare_draw(const std::string&, const TRect& rect, int, int) {
    Canvas()->FillRect(rect);
}

// Draws the whole line shifted left and lets the clipping cut it. With column 2 and cells of 20,
// the text starts 38 pixels left of the row. RestoreDC removes the clipping again.
void ZK_browse::draw_text(const std::string& text, const TRect& rect, int, int column) {
    HDC dc = Canvas()->Handle();
    int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    int mode = SetBkMode(dc, TRANSPARENT);
    Canvas()->TextOut(rect.left - column * cellSize_ + 2, rect.top + 2, cp1250_to_utf16(text));
    SetBkMode(dc, mode);
    RestoreDC(dc, saved);
}

void ZK_browse::draw_char(HDC dc, unsigned char byte, const TRect& cell) {
    const Glyph& g = kGlyphs[byte];
    // right and bottom are the last pixels inside the cell; the fill below adds 1 back because
    // FillRect leaves out those edges.
    int left = cell.left, right = cell.right - 1, top = cell.top, bottom = cell.bottom - 1;
    int cx = (left + right + 1) / 2, cy = (top + bottom + 1) / 2;
    int w = penWidth_;
    if (g.fill != DR_NONE) {
        RECT part{left, top, right + 1, bottom + 1};
        if (g.fill == DR_LEFT)
            part.right = cx;
        else if (g.fill == DR_RIGHT)
            part.left = cx;
        else if (g.fill == DR_UPPER)
            part.bottom = cy;
        else if (g.fill == DR_LOWER)
            part.top = cy;
        FillRect(dc, &part, frameBrush_);
        return;
    }
    // A segment runs from a side's middle to the centre; its end moves by whole pen widths along the
    // axis so that single and double frame lines join.
    auto segment = [&](int kind, bool horizontal, int startX, int startY) {
        Lines lines = lines_of(kind);
        for (int i = 0; i < lines.count; ++i) {
            int x0 = startX, y0 = startY, x1, y1;
            if (horizontal) {
                y0 += lines.offset[i] * w;
                x1 = cx + lines.moved[i] * w;
                y1 = y0;
                // Needed for the thin pen only, as a wider one covers its end point with a round
                // cap. The step follows the drawing direction, which is negative for segments from
                // the right or the bottom.
                if (w == 1)
                    x1 += x1 >= x0 ? 1 : -1; // LineTo leaves out its last pixel
            } else {
                x0 += lines.offset[i] * w;
                x1 = x0;
                y1 = cy + lines.moved[i] * w;
                if (w == 1)
                    y1 += y1 >= y0 ? 1 : -1;
            }
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x1, y1);
        }
    };
    segment(g.left, true, left, cy);
    segment(g.right, true, right, cy);
    segment(g.top, false, cx, top);
    segment(g.bottom, false, cx, bottom);
}

// Places each byte by its index times the width of W, so the lines meet the text only in a font
// whose characters are all that wide. It sets no clipping of its own and relies on Paint's.
void ZK_browse::draw_graphics(HDC dc, const std::string& graphics, const TRect& row) {
    HPEN pen = CreatePen(PS_SOLID, penWidth_, COLORREF(ColorToRGB(Font()->Color())));
    HGDIOBJ old = SelectObject(dc, pen);
    for (size_t i = 0; i < graphics.size(); ++i) {
        auto byte = static_cast<unsigned char>(graphics[i]);
        if (byte == ' ')
            continue;
        int x = row.left + int(i) * charWidth_ - leftCol_ * cellSize_;
        if (x + charWidth_ < row.left || x > row.right)
            continue;
        // The cell gets the same 4 extra pixels as rowHeight_, so vertical lines continue from one
        // row into the next.
        draw_char(dc, byte, TRect(x, row.top, x + charWidth_, row.top + charHeight_ + 4));
    }
    // The pen has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

bool ZK_browse::scroll_bar_shown() const {
    return RowCount() > VisibleRowCount();
}

// The bar takes its width from the lines. Whether it shows depends on the height alone, so the two
// calculations do not go round in circles.
int ZK_browse::lines_width() const {
    return ClientWidth() - (scroll_bar_shown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

void ZK_browse::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The scroll bar: a press above the middle pages up, below it pages down.
    if (button == mbLeft && scroll_bar_shown() && x - 1 >= lines_width()) {
        // The 1 taken off x and y matches the one-pixel shift that Paint applies inside the frame.
        SetTopRow(topRow_ + (y - 1 < ClientHeight() / 2 ? -VisibleRowCount() : VisibleRowCount()));
        row_ = topRow_;
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void ZK_browse::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    HDC dc = c->Handle();
    // A single sunken frame; the lines and the scroll bar lie inside it.
    draw_frame_rect(dc, RECT{0, 0, Width(), Height()}, TColorOf(0x7A7A7A));
    int outer = SaveDC(dc);
    OffsetViewportOrgEx(dc, 1, 1, nullptr);
    int width = lines_width();
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, width, ClientHeight());
    int y = 0;
    for (int r = topRow_; r < RowCount() && y < ClientHeight(); ++r) {
        // Reading comes before the rectangle is built because reading row 0 sets rowHeight_ anew.
        // A read may also widen the columns; add_line asks for another repaint, which then finds
        // these rows already read.
        if (rows_[size_t(r)].pending)
            read_line_data(r);
        TRect rect(0, y, width, y + rowHeight_);
        const Line& row = rows_[size_t(r)];
        prepare_draw(row.text, rect, r, leftCol_);
        draw_text(row.text, rect, r, leftCol_);
        if (DrawFrames)
            draw_graphics(dc, row.graphics, rect);
        y = rect.bottom;
    }
    if (y < ClientHeight())
        c->FillRect(TRect(0, y, width, ClientHeight()));
    // Ends the clipping to the lines first, as the scroll bar lies to the right of that area; the
    // shift by one pixel stays in force until the bar is drawn.
    RestoreDC(dc, saved);
    if (scroll_bar_shown())
        DrawScrollBar(dc, TRect(width, 0, ClientWidth(), ClientHeight()), topRow_, VisibleRowCount(),
                      RowCount());
    RestoreDC(dc, outer);
}

const TClassInfo& ZK_browse::StaticClassInfo() {
    using B = ZK_browse;
    // Built once, at the first call. The numbers 0 to 3 of the colours cover the index range that
    // set_color accepts.
    static const TClassInfo info(
        "ZK_browse", &TCustomControl::StaticClassInfo(),
        {zk_color<B>("ColorNormFrgr", 0, clWindowText), zk_color<B>("ColorNormBkgr", 1, clWindow),
         zk_color<B>("ColorActvFrgr", 2, clWindowText), zk_color<B>("ColorActvBkgr", 3, clWindow),
         Published<B>::Boolean("DrawFrames", &B::DrawFrames, true),
         Published<B>::Boolean("FullGrahics", &B::FullGrahics, true)});
    return info;
}
