// The VCL's grids: TCustomGrid (column and row counts, fixed rows and columns, widths and heights with -1
// as hidden, the current cell and its selection, scrolling with its scroll bars, sizing and moving of
// columns and rows, the in-place editor's mode), TDrawGrid (cells drawn by OnDrawCell) and TStringGrid
// (a text per cell). Coordinates are the window's: with a border width, cells start inside the border.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grid_axis.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_services.h"

#include <map>

enum TGridOption : uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint32_t;
inline constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// Draw states of a cell, as a set.
using TGridDrawState = uint32_t;
inline constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// The grid's border: bsNone or bsSingle of the forms' border styles, as the VCL's TBorderStyle.
using TGridBorderStyle = TFormBorderStyle;

struct TGridCoord {
    int X = 0, Y = 0;
    bool operator==(const TGridCoord&) const = default;
};
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

// The layout of one axis as painting and hit-testing need it (in window coordinates).
struct TGridAxisDrawInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;       // where the fixed cells end
    int GridBoundary = 0;        // where the last visible cell ends
    int GridExtent = 0;          // the client extent
    int LastFullVisibleCell = 0; // the last cell shown whole
    int FullVisBoundary = 0;     // where it ends
    int FixedCellCount = 0;
    int FirstGridCell = 0; // the first scrolled cell shown (LeftCol or TopRow)
    int GridCellCount = 0;
    int LastVisibleCell = 0; // the last cell shown, whole or in part
    int Origin = 0;          // where the cells start (the border width)
    std::function<int(int)> GetExtent;
};
struct TGridDrawInfo {
    TGridAxisDrawInfo Horz, Vert;
};

class TCustomGrid;

// The plain editor a grid shows over its current cell.
class TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TComponent* owner = nullptr);
    TCustomGrid* Grid() const { return grid_; }
    void SetGrid(TCustomGrid* grid) { grid_ = grid; }
    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS; }
    VCL_CLASS_INFO(TInplaceEdit, TCustomEdit)

protected:
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    TCustomGrid* grid_ = nullptr;
};

using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;
using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)>;
using TMovedEvent = std::function<void(TObject* sender, int fromIndex, int toIndex)>;

class TCustomGrid : public TCustomControl {
public:
    explicit TCustomGrid(TComponent* owner = nullptr);
    ~TCustomGrid() override;

    int ColCount() const { return cols_.size(); }
    void SetColCount(int count);
    int RowCount() const { return rows_.size(); }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int width);
    // -1 hides a column or row (it takes no room, not even its grid line).
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    // The room the columns or rows [from, to) take with their grid lines; a hidden one takes none.
    int ColsExtent(int from, int to) const {
        return int(cols_.span(from, std::max(from, to), gridLineWidth_));
    }
    int RowsExtent(int from, int to) const {
        return int(rows_.span(from, std::max(from, to), gridLineWidth_));
    }

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    // The bars' track, thumb and arrows, so that a themed window's bars follow its theme.
    void SetScrollBarColors(TColor track, TColor thumb, TColor arrows);
    TGridBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TGridBorderStyle style);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);
    bool DefaultDrawing = true;
    TColor FixedColor = clBtnFace;

    int Col() const { return current_.X; }
    void SetCol(int col);
    int Row() const { return current_.Y; }
    void SetRow(int row);
    // The current cell (with goRowSelect, its row from the first scrolled column to the last).
    TGridRect Selection() const;
    void SetSelection(const TGridRect& rect);
    int TopRow() const { return topLeft_.Y; }
    void SetTopRow(int row);
    int LeftCol() const { return topLeft_.X; }
    void SetLeftCol(int col);
    int VisibleColCount();
    int VisibleRowCount();
    // The steps taken placing cells and finding them since the grid was made: the tests hold it linear
    // in the cells a grid shows or is given.
    uint64_t AxisWork() const { return cols_.work() + rows_.work(); }

    // The cell's rectangle; empty when it is not shown.
    TRect CellRect(int col, int row);
    // The rectangle around the cells shown of the range.
    TRect BoxRect(int left, int top, int right, int bottom);
    void MouseToCell(int x, int y, int& col, int& row);
    // The cell at a point; -1 for a coordinate outside the cells.
    TGridCoord MouseCoord(int x, int y);
    void CalcDrawInfo(TGridDrawInfo& info);
    // Whether (x, y) lies on a column border in the fixed rows, or a row border in the fixed columns, that
    // can be dragged: the state, the index of the column or row, where its border is and the offset.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                 TGridDrawInfo& info);
    TGridState GridState() const { return gridState_; }
    // The row being moved and the row it would go to (-1 while nothing moves).
    int MoveIndex() const { return moveFrom_; }
    int MovePos() const { return movePos_; }

    bool EditorMode() const { return editorMode_; }
    void SetEditorMode(bool on);
    TInplaceEdit* InplaceEditor() const { return inplace_; }
    void ShowEditor();
    void HideEditor();
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);

    // Inside the border, less the scroll bars that show.
    TRect ClientRect() const override;
    // A scroll bar's rectangle (SB_VERT or SB_HORZ); empty when it does not show.
    TRect ScrollBarRect(int bar) const;
    void SetBounds(int left, int top, int width, int height) override;
    UINT DialogCode() const override;
    void WndProc(TMessage& message) override;

    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;
    TMovedEvent OnColumnMoved, OnRowMoved;

    VCL_CLASS_INFO(TCustomGrid, TCustomControl)

protected:
    // Asked before the current cell moves; a handler that moves it meanwhile is asked for the new cell.
    virtual bool SelectCell(int col, int row);
    virtual void TopLeftChanged();
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void SizeChanged(int oldColCount, int oldRowCount) {}
    virtual void ColumnMoved(int from, int to);
    virtual void RowMoved(int from, int to);
    // Asked before a row drag starts and before a dragged row is dropped; false refuses.
    virtual bool BeginRowDrag(int& origin, int& destination, const TPoint& mouse) { return true; }
    virtual bool EndRowDrag(int& origin, int& destination, const TPoint& mouse) { return true; }
    // Starts moving the row as a press in the fixed columns does: the marker, in the pen colour given,
    // shows where the row would go, and a 60 ms timer scrolls while the mouse is beyond the rows.
    void StartRowMove(int row, TColor marker = clBlack);
    // Paints the marker of a row move; a grid that paints its cells itself calls it last.
    void drawMoveMarker(TCanvas* canvas);
    virtual bool CanEditShow();
    virtual TInplaceEdit* CreateEditor();
    // The text the in-place editor starts with, and where its text goes when the editing ends.
    virtual UnicodeString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const UnicodeString& text);
    // The width of the band around a border that grabs it for sizing.
    virtual int SizingGrabRange() const { return 7; }
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {}
    virtual void Paint() override;
    void PaintControl(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DoExit() override;
    // Moves the current cell (asking SelectCell) and scrolls it into view.
    void FocusCell(int col, int row, bool moveAnchor = true);
    void MoveTopLeft(int left, int top);
    void InvalidateCell(int col, int row);
    void InvalidateGrid() { Invalidate(); }
    // The point of the last mouse action inside the grid, for hit tests after the fact.
    TPoint HitTest;
    void UpdateScrollRange();
    void UpdateEdit();
    // Whether a cell of the state is drawn in the highlight colour (a focused cell only with
    // goDrawFocusSelected or goRowSelect).
    bool Highlighted(TGridDrawState state) const;
    // The cells a paint may reach on an axis: the fixed ones, then the scrolled ones shown.
    static std::vector<int> ShownCells(const TGridAxisDrawInfo& axis);

private:
    // The scroll bars: which show, how they are drawn, and the mouse on them (true when it was there).
    TRect InnerRect() const;
    void UpdateScrollBarsShown();
    void PaintScrollBars(HDC dc);
    bool ScrollBarMouseDown(int x, int y);
    bool ScrollBarMouseMove(int x, int y);
    void ThumbGeometry(int bar, int& trackStart, int& trackLength, int& thumbStart, int& thumbLength);
    void ClampInView();
    void ScrollMessage(int bar, int code, int position);
    int AxisOffset(bool horizontal, int index, const TGridAxisDrawInfo& axis) const;
    TGridCoord CalcCoord(int x, int y, TGridDrawInfo& info);
    Grid_axis cols_, rows_;
    int fixedCols_ = 1, fixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
    TGridOptions options_ = DefaultGridOptions;
    TScrollStyle scrollBars_ = ssBoth;
    // Light bars whose thumb keeps 3:1 against its track.
    TColor trackColor_ = TColor(0xF0F0F0), thumbColor_ = TColor(0x858585), arrowColor_ = TColor(0x606060);
    TGridBorderStyle borderStyle_ = bsSingle;
    int borderWidth_ = 0;
    TGridCoord current_{1, 1}, topLeft_{1, 1};
    TGridState gridState_ = gsNormal;
    int sizingIndex_ = -1, sizingPos_ = 0, sizingOfs_ = 0, moveFrom_ = -1, movePos_ = -1;
    TColor moveMarker_ = clBlack;
    static constexpr UINT_PTR moveTimer = 1;
    void followMove(int y);
    bool editorMode_ = false;
    TInplaceEdit* inplace_ = nullptr;
    int moving_ = 0;
    bool vertBar_ = false, horzBar_ = false, updatingBars_ = false;
    int thumbBar_ = -1, thumbOffset_ = 0;
    friend class TInplaceEdit;
};

class TDrawGrid : public TCustomGrid {
public:
    using TCustomGrid::TCustomGrid;
    TDrawCellEvent OnDrawCell;
    VCL_CLASS_INFO(TDrawGrid, TCustomGrid)

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
};

class TStringGrid : public TDrawGrid {
public:
    using TDrawGrid::TDrawGrid;
    UnicodeString Cells(int col, int row) const;
    void SetCells(int col, int row, const UnicodeString& text);
    VCL_CLASS_INFO(TStringGrid, TDrawGrid)

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    UnicodeString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const UnicodeString& text) override;
    void ColumnMoved(int from, int to) override;

private:
    std::map<std::pair<int, int>, UnicodeString> cells_;
};
