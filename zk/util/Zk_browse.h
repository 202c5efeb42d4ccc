// ZK_browse: lines of 8-bit text shown one per row as on a character screen. The box-drawing characters
// of the DOS character set in a line (frame lines, their joints, block characters) are taken out of the
// text and drawn as real lines. The owner gives the lines through GetTextLine, all at once (fill) or as
// each row is first drawn (prepare). Columns are equal slices of the longest line, the unit of
// horizontal scrolling; rows scroll by whole lines.
#pragma once

#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

// Supplies the 8-bit (Windows-1250) text of a row; false when there is no such row.
using ZK_get_text_line = std::function<bool(TObject* sender, int row, std::string& text, void* userData)>;
// May change a row's text and its box-drawing string before they are stored.
using ZK_change_text =
    std::function<void(TObject* sender, int row, std::string& text, std::string& graphics)>;

// How a segment of a box-drawing character is drawn (see the drawing routine).
enum COOPERANT_type : int8_t { CT_NONE = -1 };
// Which part of the character cell a block character fills.
enum DRAW_RECT_type : int8_t {
    DR_NONE = -1,
    DR_LEFT = 0,
    DR_RIGHT = 1,
    DR_UPPER = 2,
    DR_LOWER = 3,
    DR_ALL = 4
};

class ZK_browse : public TCustomControl {
public:
    explicit ZK_browse(TComponent* owner = nullptr);
    ~ZK_browse() override;

    // Rows to be loaded as they are first drawn; every line has the given length.
    void prepare(void* userData, int lineLength, int rowCount);
    // Reads the rows from 0 on until GetTextLine answers false or, with a positive count, that many.
    void fill(void* userData, int rowCount);
    // One empty row, two columns.
    void clear();
    // Stores the row's text, taking its box-drawing characters out into the row's graphics.
    void add_line(const std::string& text, int row);
    // The width of the columns from `from` to `to` - 1.
    int get_some_cols_width(int from, int to) const;
    // Index 0 ColorNormFrgr, 1 ColorNormBkgr, 2 ColorActvFrgr, 3 ColorActvBkgr.
    void set_color(int index, TColor color);
    TColor color(int index) const { return colors_[index]; }
    // Takes the active or normal colours as the focus asks and repaints when they changed.
    void UpdateColors();
    void set_font(const TFont* font);

    bool DrawFrames = true;
    bool FullGrahics = true;
    ZK_get_text_line GetTextLine;
    ZK_change_text ChangeText;

    // The grid as it stands.
    int RowCount() const { return int(rows_.size()); }
    int ColCount() const { return colCount_; }
    int CellSize() const { return cellSize_; }
    int DefaultRowHeight() const { return rowHeight_; }
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    int Row() const { return row_; }
    int WidestRow() const { return widestRow_; }
    int CharWidth() const { return charWidth_; }
    int CharHeight() const { return charHeight_; }
    int PenWidth() const { return penWidth_; }
    // The row's text and box-drawing string as stored (empty for a row still to be loaded).
    const std::string& RowText(int row) const { return rows_[size_t(row)].text; }
    const std::string& RowGraphics(int row) const { return rows_[size_t(row)].graphics; }
    bool RowPending(int row) const { return rows_[size_t(row)].pending; }
    int VisibleRowCount() const;
    // Inside the frame.
    TRect ClientRect() const override {
        return TRect(0, 0, std::max(Width() - 2, 0), std::max(Height() - 2, 0));
    }

    // Whether the byte is one of the active set's box-drawing characters.
    bool is_graphics(unsigned char byte) const;

    void WndProc(TMessage& message) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // Loads a row still to be loaded.
    virtual void read_line_data(int row);
    // Fills the row's rectangle with the canvas brush.
    virtual void prepare_draw(const std::string& text, const TRect& rect, int row, int column);
    // Draws the text transparently, clipped to the rectangle, from the scrolled-in column.
    virtual void draw_text(const std::string& text, const TRect& rect, int row, int column);

    void Paint() override;
    void CreateWnd() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void FontChanged() override;
    UINT DialogCode() const override { return DLGC_WANTARROWS; }

private:
    struct Line {
        std::string text, graphics;
        bool pending = false;
    };
    void set_row_count(int count);
    void adapt_widths(const std::string& text, int row);
    int text_width(const std::string& text) const;
    void measure_font();
    void draw_graphics(HDC dc, const std::string& graphics, const TRect& row);
    void draw_char(HDC dc, unsigned char byte, const TRect& cell);
    int last_top_row() const;
    // A scroll bar at the right while the rows do not all show; the lines take the rest.
    bool scroll_bar_shown() const;
    int lines_width() const;
    int last_left_col() const;
    std::vector<Line> rows_;
    void* userData_ = nullptr;
    int fixedLength_ = 0;
    int colCount_ = 2;
    int cellSize_ = 16;
    int rowHeight_ = 16;
    int widestRow_ = 0;
    int charWidth_ = 8, charHeight_ = 16;
    int penWidth_ = 1;
    int topRow_ = 0, leftCol_ = 0, row_ = 0;
    TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
    HBRUSH frameBrush_ = nullptr;
};
