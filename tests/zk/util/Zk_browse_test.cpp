// The line grid: box-drawing bytes taken out of the text and drawn as lines, its columns as slices of the
// longest line, rows read all at once or as they are first drawn, and its keys.
#include "zk/util/Zk_browse.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Win_controls.h"
#include "platform/win/Win_input.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Feeds a line grid from a vector of strings and checks the stored rows, the column arithmetic,
// the scroll position and single pixels of the painted result. The grid pulls its rows through
// GetTextLine, which serves them from lines and logs each request in asked; fill makes those
// requests at once, while prepare leaves them to the first paint. Tests therefore set lines before
// calling either, and pass the fixture itself as the data pointer, because the handler checks it.
// Painting goes to a bitmap, so most tests never show the form.
struct Line_grid : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    ZK_browse* grid = nullptr;
    std::vector<std::string> lines;
    std::vector<int> asked;
    void SetUp() override {
        form->SetBounds(100, 100, 420, 300);
        grid = new ZK_browse(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(10, 10, 400, 200);
        TFont font;
        // A fixed-pitch font, since the tests compute positions as a character count times
        // CharWidth.
        font.SetName(u"Courier New");
        font.SetHeight(-15);
        grid->set_font(&font);
        // The table test recognises a drawn line by this red against the white below, so both
        // colours matter there.
        grid->set_color(0, clRed);
        grid->set_color(1, clWhite);
        grid->GetTextLine = [this](TObject* sender, int row, std::string& text, void* data) {
            EXPECT_EQ(sender, grid);
            EXPECT_EQ(data, this);
            // Logged before the range check, so a request that is refused counts too.
            asked.push_back(row);
            if (row >= int(lines.size()))
                return false;
            text = lines[size_t(row)];
            return true;
        };
    }
    TObjectPtr<TBitmap> paint() {
        TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
        bmp->SetSize(grid->Width(), grid->Height());
        // Besides giving pixels to read, this is what makes the grid load the pending rows it
        // shows.
        grid->PaintTo(bmp->Canvas()->Handle(), 0, 0);
        return bmp;
    }
};

TEST_F(Line_grid, AFrameTopIsTakenOutOfTheTextIntoTheGraphics) {
    grid->add_line("\xDA\xC4\xC4\xBF", 0);
    // Each byte taken out leaves a space, so text and graphics keep the same length and stay
    // aligned.
    EXPECT_EQ(grid->RowText(0), "    ");
    EXPECT_EQ(grid->RowGraphics(0), "\xDA\xC4\xC4\xBF");
    grid->add_line("x\xB7y\xE9", 1);
    EXPECT_EQ(grid->RowText(1), "x y\xE9") << "B7 goes with the full set; E9 is a letter there";
    grid->FullGrahics = false;
    grid->add_line("x\xB7y\xE9\xB9", 2);
    EXPECT_EQ(grid->RowText(2), "x y \xB9") << "the small set takes E9 and leaves B9";
    grid->DrawFrames = false;
    grid->add_line("\xDA\xC4", 3);
    // With frames off the same bytes stay in the text and the graphics string is empty.
    EXPECT_EQ(grid->RowText(3), "\xDA\xC4");
    EXPECT_EQ(grid->RowGraphics(3), "");
    grid->ChangeText = [](TObject*, int row, std::string& text, std::string&) {
        text = "row " + std::to_string(row);
    };
    grid->add_line("anything", 4);
    EXPECT_EQ(grid->RowText(4), "row 4");
}

TEST_F(Line_grid, ALineNeedingThirtyColumnsGetsTwentyWiderOnes) {
    grid->add_line("", 0);
    // Read before the long line is added, because that line makes the cells wider.
    int cell = grid->CellSize();
    int w = grid->CharWidth();
    // A line whose width + 4 needs 30 columns of the first cell size.
    std::string line(size_t((30 * cell - 4) / w), 'W');
    int width = int(line.size()) * w + 4;
    // Makes sure the line really passes the limit of 20 columns; otherwise the checks below would
    // prove nothing.
    ASSERT_GT((width + cell - 1) / cell, 20);
    grid->add_line(line, 1);
    EXPECT_EQ(grid->ColCount(), (width + grid->CellSize() - 1) / grid->CellSize());
    // With a first cell of 64 and characters 9 wide, say, the line has 212 characters and is 1912
    // wide, which needs 30 columns. The cell then grows to 1931 / 20 = 96, and 2007 / 96 gives 20
    // columns.
    EXPECT_EQ(grid->CellSize(), (width + 19) / 20);
    EXPECT_LE(grid->ColCount(), 20);
    EXPECT_EQ(grid->WidestRow(), 1);
    grid->add_line("short", 2);
    EXPECT_EQ(grid->WidestRow(), 1) << "a shorter line changes nothing";
    EXPECT_EQ(grid->get_some_cols_width(0, 3), 3 * grid->CellSize());
}

TEST_F(Line_grid, PreparedRowsAreAskedForWhenFirstDrawnAndOnlyOnce) {
    for (int i = 0; i < 100; ++i)
        lines.push_back("line " + std::to_string(i));
    // 40 is the fixed line length in characters and 100 the number of rows; no text is read yet.
    grid->prepare(this, 40, 100);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(grid->RowCount(), 100);
    EXPECT_TRUE(grid->RowPending(0));
    paint();
    // Rounded up, because a row cut off at the bottom is drawn and so loaded too: a height of 190
    // with rows of 18 gives 11.
    int shown = (grid->ClientHeight() + grid->DefaultRowHeight() - 1) / grid->DefaultRowHeight();
    ASSERT_EQ(int(asked.size()), shown);
    EXPECT_EQ(asked.back(), shown - 1);
    EXPECT_EQ(grid->RowText(3), "line 3");
    paint();
    EXPECT_EQ(int(asked.size()), shown) << "a loaded row is not asked for again";
    grid->SetTopRow(5);
    paint();
    EXPECT_EQ(int(asked.size()), shown + 5) << "only the rows newly shown";
    EXPECT_EQ(grid->ColCount(), (40 * grid->CharWidth() + 4 + grid->CellSize() - 1) / grid->CellSize())
        << "the fixed length sets the columns";
}

TEST_F(Line_grid, FillReadsUntilTheEventSaysNoOrTheCountIsReached) {
    lines = {"a", "b", "c"};
    // A count of 0 sets no limit, so row 3 is asked for as well and its refusal ends the reading.
    grid->fill(this, 0);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
    asked.clear();
    // Here the count ends the reading, so row 2 is never requested, and the earlier three rows are
    // replaced by two.
    grid->fill(this, 2);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));

    grid->GetTextLine = nullptr;
    grid->fill(nullptr, 5);
    EXPECT_EQ(grid->RowText(0), "Brak funkcji danych !") << "the message line shows";
    // Unlike ordinary prepared rows, the message is there without a paint.
    grid->prepare(nullptr, 0, 3);
    EXPECT_EQ(grid->RowText(0), "Brak funkcji danych !");
}

// A small table in box-drawing characters, its lines checked where each character draws them.
TEST_F(Line_grid, ASmallTableIsDrawnWithRealLines) {
    // The literals around B3 are split because a hex escape takes in every hex digit after it, and
    // the letters a to d are such digits.
    lines = {"\xDA\xC4\xC4\xC2\xC4\xC4\xBF",
             "\xB3"
             "ab"
             "\xB3"
             "cd"
             "\xB3",
             "\xC6\xCD\xCD\xD8\xCD\xCD\xB5", "\xC0\xC4\xC4\xC1\xC4\xC4\xD9", "x\xB7y\xDB\xDD"};
    grid->fill(this, 0);
    EXPECT_EQ(grid->RowText(1), " ab cd ");
    auto bmp = paint();
    std::filesystem::path file = std::filesystem::path(METROLIS_BINARY_DIR) / "line_grid.png";
    // Kept for looking at; no check reads the file.
    bmp->SaveToFile(UnicodeString::fromUtf8(file.string()));

    int cw = grid->CharWidth(), h = grid->DefaultRowHeight(), w = grid->PenWidth();
    // The offsets probed below are laid out for a pen one pixel wide.
    ASSERT_EQ(w, 1);
    // col counts characters, not grid columns. With characters 9 wide, col 1 spans pixels 10 to 18
    // and its centre is 14.
    auto ink = [&](int col, int row, int dx, int dy) {
        // dx, dy relative to the character's centre; the cell ends at top + character height + 3. The
        // lines start inside the one-pixel frame.
        int left = 1 + col * cw, right = left + cw - 1, top = 1 + row * h,
            bottom = top + grid->CharHeight() + 3;
        int cx = (left + right + 1) / 2, cy = (top + bottom + 1) / 2;
        return TColor(bmp->Canvas()->Pixels[cx + dx][cy + dy]) == clRed;
    };
    // Keeps the sideways probes off the cell's edge pixels: a width of 9 gives 3, so 11 to 17 in a
    // cell of 10 to 18. A neighbour's line can't be mistaken for this character's.
    int halfW = cw / 2 - 1, halfH = grid->CharHeight() / 2;
    // Row 0: ┌──┬──┐
    EXPECT_TRUE(ink(0, 0, 0, 0));
    EXPECT_TRUE(ink(0, 0, halfW, 0)) << "┌ runs right";
    EXPECT_FALSE(ink(0, 0, -halfW, 0)) << "and not left";
    EXPECT_TRUE(ink(0, 0, 0, halfH)) << "┌ runs down";
    EXPECT_FALSE(ink(0, 0, 0, -halfH)) << "and not up";
    // Tests every pixel of the span, as a gap could slip between a few sample points.
    for (int dx = -halfW; dx <= halfW; ++dx)
        EXPECT_TRUE(ink(1, 0, dx, 0)) << "─ crosses the whole cell";
    EXPECT_TRUE(ink(3, 0, 0, halfH)) << "┬ runs down";
    EXPECT_FALSE(ink(6, 0, halfW, 0)) << "┐ ends at the centre";
    EXPECT_TRUE(ink(6, 0, -halfW, 0));
    // Row 1: │ab│cd│
    EXPECT_TRUE(ink(0, 1, 0, -halfH));
    EXPECT_TRUE(ink(0, 1, 0, halfH));
    EXPECT_FALSE(ink(0, 1, -2, 0));
    // Row 2: ╞══╪══╡ the double lines at one pen width above and below the middle.
    EXPECT_TRUE(ink(1, 2, 0, -w));
    EXPECT_TRUE(ink(1, 2, 0, w));
    EXPECT_FALSE(ink(1, 2, 0, 0)) << "═ leaves the middle free";
    EXPECT_TRUE(ink(3, 2, 0, -halfH)) << "╪ joins the single line above";
    EXPECT_FALSE(ink(3, 2, 0, 0)) << "which stops at the double lines";
    EXPECT_TRUE(ink(0, 2, w + 1, -w)) << "╞ double lines start at the single one";
    EXPECT_TRUE(ink(6, 2, -w - 1, w)) << "╡ too";
    // Row 3: └──┴──┘
    EXPECT_TRUE(ink(0, 3, 0, -halfH));
    EXPECT_FALSE(ink(0, 3, 0, halfH));
    EXPECT_TRUE(ink(6, 3, -halfW, 0));
    // Row 4: x ▫ y █ ▌ : B7 draws nothing, DB fills the cell, DD its left half.
    for (int dx = -halfW; dx <= halfW; ++dx)
        for (int dy = -halfH; dy <= halfH; ++dy)
            ASSERT_FALSE(ink(1, 4, dx, dy)) << "nothing for B7 at " << dx << "," << dy;
    // Two opposite corners stand for the full block; the half block is probed left and right of
    // its centre.
    EXPECT_TRUE(ink(3, 4, -halfW, -halfH));
    EXPECT_TRUE(ink(3, 4, halfW, halfH));
    EXPECT_TRUE(ink(4, 4, -halfW, 0));
    EXPECT_FALSE(ink(4, 4, halfW, 0));
}

TEST_F(Line_grid, ArrowsScrollTheViewAndColoursFollowTheFocus) {
    for (int i = 0; i < 50; ++i)
        lines.push_back(std::string(size_t(i % 2 ? 120 : 10), 'x'));
    // Rows alternate between 10 and 120 characters, so there is something to scroll both ways.
    grid->fill(this, 0);
    grid->set_color(3, clYellow);
    // The form has to be visible before the grid can take the focus, and the key presses below
    // depend on that focus.
    form->Show();
    grid->SetFocus();
    EXPECT_EQ(grid->Color(), clYellow);
    // The scroll bar lies inside the client area, hence client coordinates, turned into screen
    // ones for the click.
    TPoint bar = grid->ClientToScreen(TPoint(grid->ClientWidth() - 4, grid->ClientHeight() - 10));
    win::click(POINT{bar.x, bar.y});
    EXPECT_EQ(grid->TopRow(), grid->VisibleRowCount()) << "a click low on the scroll bar pages down";
    EXPECT_EQ(TColor(paint()->Canvas()->Pixels[grid->ClientWidth() - 2][2]), TColorOf(0xF0F0F0))
        << "the scroll bar's track at the right";
    // Back to the top, so the key presses below count from row 0.
    grid->SetTopRow(0);
    win::pressKey(VK_DOWN);
    win::pressKey(VK_DOWN);
    EXPECT_EQ(grid->TopRow(), 2);
    EXPECT_EQ(grid->Row(), 2) << "the current row is the top row";
    win::pressKey(VK_UP);
    EXPECT_EQ(grid->TopRow(), 1);
    win::pressKey(VK_NEXT);
    EXPECT_EQ(grid->TopRow(), 1 + grid->VisibleRowCount());
    win::pressKey(VK_LEFT);
    EXPECT_EQ(grid->LeftCol(), 0);
    // If all columns fitted, the right arrow would have nothing to scroll to.
    ASSERT_GT(grid->get_some_cols_width(0, grid->ColCount()), grid->ClientWidth());
    win::pressKey(VK_RIGHT);
    EXPECT_EQ(grid->LeftCol(), 1);
    for (int i = 0; i < 40; ++i)
        win::pressKey(VK_RIGHT);
    // Starting one column before the leftmost shown adds one cell to the remaining width, so this
    // bound says that the remaining columns fit the client width.
    EXPECT_LT(grid->get_some_cols_width(grid->LeftCol() - 1, grid->ColCount()),
              grid->ClientWidth() + grid->CellSize() + 1)
        << "scrolling right stops once the last columns show";
    int right = grid->LeftCol();
    grid->Perform(WM_HSCROLL, SB_TOP);
    EXPECT_EQ(grid->LeftCol(), 0);
    grid->Perform(WM_HSCROLL, SB_BOTTOM);
    EXPECT_EQ(grid->LeftCol(), right) << "the scroll bar stops where the keys do";
    win::pressKey(VK_END, win::Ctrl);
    // The last page is full: the top row stops where row 49 is the last one visible.
    EXPECT_EQ(grid->TopRow(), 50 - grid->VisibleRowCount());
}

} // namespace
