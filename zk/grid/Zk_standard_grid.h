// The base of the in-house grids: an owner-drawn string grid that stores no cell. Every cell is asked of
// the owner through OnCellData and painted by the grid on one shared off-screen bitmap in the theme
// colours; the grid adds row checks, row heights measured from the texts, an align column, a sort arrow,
// a one-line-list mode, its own border, repaint suppression and screen-reader notifications.
#pragma once

#include "platform/vcl/Menus.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Cmpt_colors.h"

#include <memory>

namespace ZK {
class GridAccessible;
}

enum SORT_COL_TYPE : uint8_t { sctUp = 0, sctDown = 1, sctCount = 2 };

using TChecksOptions = uint32_t;
inline constexpr TChecksOptions ucDrawCheck = 1, ucDrawSelected = 2;

// The rows whose checks changed, first and last included.
struct TRange {
    int32_t first = 0;
    int32_t last = 0;
};

// The images of check boxes, shared by all grids: the list and the index of each state.
struct ZK_checkbox_images {
    TCustomImageList* images = nullptr;
    int unchecked = -1;
    int checked = -1;
    int third = 0;
};

using TCellDataEvent = std::function<void(TObject* sender, GridCellData& cell)>;
using TCellDrawBackgroundEvent = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect,
                                                    GridCellData& cell, bool& defaultDrawing)>;
using TCellTextRectEvent = std::function<void(TObject* sender, TRect& rect, GridCellData& cell)>;
using TCellFinishEvent =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell)>;
using TDrawCellSetRowHeightEvent = std::function<void(TObject* sender, int row, int& height)>;
using TCheckChangedEvent = std::function<void(TObject* sender, TRange range)>;
using TCheckRowChangedEvent = std::function<void(TObject* sender, int row, bool oldState)>;
using TTopIndexChanged = std::function<void(TObject* sender, int col, int row)>;
using TCellEvent = std::function<void(TObject* sender, const GridCellData& cell)>;
using TDrawCheckboxEvent = std::function<void(TObject* sender, TCanvas* canvas, int x, int y,
                                              const GridCellData& cell, bool& defaultDrawing)>;
using TLinkClickEvent =
    std::function<void(TObject* sender, const GridCellData& cell, const UnicodeString& link)>;
using TSelectCellExEvent = std::function<void(TObject* sender, GridSelectCell& select)>;
using TCustomEditorEvent = std::function<void(TObject* sender, GridEditorCell& cell)>;

class ZK_standard_grid : public TStringGrid {
public:
    explicit ZK_standard_grid(TComponent* owner = nullptr);
    ~ZK_standard_grid() override;

    // Published properties.
    int AlignColNumber() const { return alignColNumber_; }
    void setAlignColNumber(int col);
    int AlignColMinWidth = 0;
    bool AlwaysSelectCell = false;
    bool ArrowsChangeRow = true;
    bool AutoRowHeight() const { return autoRowHeight_; }
    void setAutoRowHeight(bool on);
    bool getAutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    bool BlockFirstRow = false;
    ZK_Colors* Colors() const { return colors_.get(); }
    void setColors(const ZK_Colors* colors);
    bool DblClickAdjustColumnSize = false;
    bool HighlightCurrentRow = false;
    bool OneLineList() const { return oneLineList_; }
    void setOneLineList(bool on);
    TPopupMenu* getPopupMenu(int index) const { return index == 0 ? popupMenu_ : popupMenuHead_; }
    void setPopupMenu(int index, TPopupMenu* menu);
    bool ShowBorder() const { return showBorder_; }
    void setShowBorder(bool on);
    int SortColNumber() const { return sortColNumber_; }
    void setSortColNumber(int col);
    SORT_COL_TYPE SortColType() const { return sortColType_; }
    void setSortColType(SORT_COL_TYPE type);
    bool UseChecks() const { return useChecks_; }
    void setUseChecks(bool on);
    TChecksOptions UseChecksOptions = 0;

    // Published events.
    TCellDataEvent OnCellData;
    TCellDrawBackgroundEvent OnCellDrawBackground;
    TCellTextRectEvent OnCellTextRect;
    TCellFinishEvent OnCellFinish;
    TDrawCellSetRowHeightEvent OnDrawCellSetRowHeight;
    TNotifyEvent OnColSizeChanged;
    TNotifyEvent OnRowSizeChanged;
    TCheckChangedEvent OnCheckChanged;
    TCheckRowChangedEvent OnCheckRowChanged;
    TTopIndexChanged OnClickHead;
    TTopIndexChanged OnDblClickHead;
    TMouseEvent OnBeforeMouseDown;
    TMouseEvent OnAfterMouseUp;
    TCellEvent OnCheckboxClick;
    TDrawCheckboxEvent OnDrawCheckbox;
    TLinkClickEvent OnLinkClick;
    TSelectCellExEvent OnSelectCellEx;
    TCustomEditorEvent OnCustomEditor;

    // New virtual operations.
    virtual void DontUpdateView();
    virtual void UpdateView();
    virtual void DenyRepaint();
    virtual void AllowRepaint();
    virtual bool CanRepaint() const { return repaintAllowed_; }
    virtual void InvalidateCell(int col, int row);
    virtual void InvalidateRow(int row);
    virtual void InvalidateCol(int col);
    virtual int GetCellTextWidth(int col, int row);
    virtual bool initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect);
    virtual bool initCellSelecting(int col, int row);
    virtual void drawCellBackground();
    virtual void finishCellDrawing();
    virtual void invokeCellDataEvent();
    virtual void handleArrowsChangeRow(WORD& key);
    virtual bool invokeOnSelectCellEvents(int col, int row);
    virtual void setValidData(bool valid);
    virtual void recalcAlignColSize(int width);
    // With inCellFont the text is measured in the font the cell draws it with (its bold, italic, size).
    virtual int calculateCellHeight(const UnicodeString& text, int fontSlot, bool inCellFont = false);
    virtual int calculateCellWidth(const UnicodeString& text, int fontSlot, bool inCellFont = false);
    virtual bool checkRow(int row, bool value);
    virtual bool getChecks(int row) const;
    // The name a screen reader gives the grid itself (the configuration name of the grids that have one).
    virtual UnicodeString gridId() const { return u""; }
    // The grid's name for a screen reader when its configuration name is shared with another grid's;
    // empty: the configuration name.
    UnicodeString AccessibleName;

    // Drawing, callable by handlers and subclasses.
    void DrawCellBackGround(TCanvas* canvas, const TRect& rect, GridCellData& cell);
    void drawFocusedCellBackground(TCanvas* canvas, const TRect& rect);
    void drawSelectedCellBackground(TCanvas* canvas, const TRect& rect);
    void DrawGlassCellBackground(TCanvas* canvas, const TRect& rect, TColor color);
    void drawFixedCellBackground(TCanvas* canvas, const TRect& rect, uint8_t cellType);
    void drawNormalCellBackground(TCanvas* canvas, const TRect& rect, TColor color);
    int DrawCellText(TCanvas* canvas, const UnicodeString& text, UINT format, const TEXT_ELEM& elem,
                     const TRect& rect);
    void DrawCheckSymbol(const TEXT_ELEM& elem, const TRect& rect);
    void DrawSumSymbol(const TEXT_ELEM& elem, const TRect& rect);
    void drawSelectedCellFrame(TCanvas* canvas, const TRect& rect);
    TFont* getGrayedFont() const;
    const ZK_FONT* getZkFont(int slot) const;
    const ZK_FONT* GetZkFont(uint8_t cellType) const;
    int getTextElemIndex(uint8_t cellType) const { return textElemIndex(cellType); }
    int extra_cell_height() const { return 4; }
    int extra_cell_width(const ZK_FONT& font) const { return font.ave_char_width & ~1; }
    // The sort arrow's top-left corner for a header text of the width in the rectangle.
    TPoint sortArrowPos(const TRect& rect, int textWidth, UINT format) const;

    // The tables in use (an application's own, or the statics'); a grid draws only with both.
    const ZK_font_table* FontTable() const { return fontTable_; }
    // The text elements are shared, not owned: a change of their colours (the design's) reaches every
    // grid that draws with the same table.
    ZK_text_elem_table* TextElemTable() const { return textElemTable_; }
    void setTables(const ZK_font_table* fonts, ZK_text_elem_table* elems);

    // The current record prepared for any use; false when the cell was refused.
    bool getCellData(int col, int row, bool editRequest, const TGridDrawState* state, const TRect& rect);
    GridCellData& cellData() { return cell_; }
    TGridDrawState computedDrawState(int col, int row);

    // View and repaint control.
    bool isMetering() const { return metering_ > 0; }
    bool isDataValid() const { return dataValid_; }

    // Rows, heights and widths.
    using TCustomGrid::SetDefaultRowHeight;
    void SetDefaultRowHeight();
    int CalcCellHeight(uint8_t cellType, int width, UINT format, const UnicodeString& text);
    int CalcCellHeight(const ZK_FONT& font, int width, UINT format, const UnicodeString& text,
                       const GridCellData* styledBy = nullptr);
    int CalcCellWidth(uint8_t cellType, const UnicodeString& text, bool addTen = false,
                      bool addMargin = false);
    // With a cell, in the font that cell is drawn in (bold, italic, its size).
    int CalcCellWidth(const ZK_FONT& font, const UnicodeString& text, bool addTen = false,
                      bool addMargin = false, const GridCellData* styledBy = nullptr);
    int UpdateRowHeight(int row, bool editing);
    void CheckVisibleRowsHeight();
    void checkAllRowsHeight();
    bool canCheckRowsHeight() const;
    void updateColsRowsSizes(int width);
    void setColWidths(int col, int width);
    int getColWidths(int col) const { return ColWidths(col); }
    // Widths set between the two are passed on once, at the end: the rows shown are measured again once
    // for all the columns, not once per column.
    void BeginColumnSizing() { ++columnSizing_; }
    virtual void EndColumnSizing();
    bool isColumnSizing() const { return columnSizing_ > 0; }
    int getCellsMaxWidth(int col, int rowLimit);
    void adjustColumnSize(int col, int rowLimit);
    int get_some_cols_width(int from, int to) const;
    int get_some_rows_height(int from, int to) const;
    int left_col_shift() const;
    bool alignColClamped() const { return alignClamped_; }

    // Current row and cells.
    int getRow() const { return Row(); }
    void setRow(int row);
    void SelectRow(int row);
    bool IsCurrentRowVisible();
    void SetCurrentRowVisible(bool centre);
    bool getHasVerticalScroll();
    int AdjustRowNumber(int row) const;
    bool isHighlightedCell(int col, int row) const;
    uint32_t GetCellState(int col, int row);
    UnicodeString GetCellText(int col, int row);
    // What a screen reader reads of a cell: its spoken text, else its text without markup; and, for a
    // check-box cell, its check (0, 1, 2 mixed).
    struct SpokenCell {
        UnicodeString text;
        bool checkable = false;
        uint8_t check = 0;
    };
    SpokenCell GetSpokenCell(int col, int row);
    void CopyCellToClipboard(int col, int row);
    void CopyActiveCellToClipboard() { CopyCellToClipboard(Col(), Row()); }
    void GetCellFromCursor(int& col, int& row);
    void getCellFromCursor(int& col, int& row);
    void ResetLastMouseHitPoint(int x, int y) { HitTest = TPoint(x, y); }
    int GetMouseDownRow() const { return mouseDownRow_; }
    void NotCheckMouseUp() { mouseDownRow_ = -1; }
    void InvokeCustomEditor(const GridCellData& cell);
    // A custom editor was asked for and its message has not arrived yet.
    bool customEditorPending() const { return customEditorPending_; }
    void notifyWinEvents(int col, int row);
    // The child id of a cell for screen readers.
    static int32_t accessibleChildId(int col, int row) { return row * 1000 + col + 1; }

    // Checks.
    void setChecks(int row, bool value);
    bool IsChecked() const { return checkCount_ > 0; }
    int CheckCount() const { return checkCount_; }
    void SetCheckOnly(int row);
    void SetCheckAdd(int row);
    void SetCheckUpTo(int row);
    void CheckAll();
    void ClearChecks();
    // The selection source of the change under way (1 mouse, 2 key, 3 wheel, 0 otherwise).
    uint8_t selectSource() const { return selectSource_; }

    // Shared by all grids.
    static const ZK_font_table* DefaultFontTable;
    static ZK_text_elem_table* DefaultTextElemTable;
    static bool touchMode;
    static bool useWinScrolling;
    static ZK_checkbox_images CheckboxImages;
    static int minColumnWidth;
    static int touchModeMargin;
    static UINT MessageCustomEditor;
    static int referenceCount() { return referenceCount_; }
    // Screen readers get the grid's own accessible object.
    static bool EnableAccessibility;

    void WndProc(TMessage& message) override;
    UINT DialogCode() const override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                         TGridDrawInfo& info) override;
    int SizingGrabRange() const override { return touchMode ? 17 : 7; }
    TInplaceEdit* CreateEditor() override;
    bool SelectCell(int col, int row) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // From the keyboard the rows' menu opens, under the current cell.
    bool PopupContextMenu() override;
    TPoint ContextMenuPoint() override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void TopLeftChanged() override;
    void Resize() override;
    void DoEnter() override;
    void DoExit() override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) override;

    // Draws one cell on the shared bitmap and copies it to the canvas.
    void drawCell(TCanvas* target, int col, int row, TGridDrawState state, const TRect& rect);
    void drawCellTexts(TCanvas* canvas);
    void drawCellFrame(TCanvas* canvas);
    void drawCheckbox(TCanvas* canvas);
    void drawSortArrow(TCanvas* canvas, const TRect& rect);
    void drawBorder(HDC dc);
    // Moves the text rectangle of the cell being drawn (the tree's indent, the menu button).
    virtual void offsetTextRect(TRect& rect) {}
    // The canvas the cell being drawn is painted on.
    static TCanvas* cellCanvas();
    void checkboxClick(int col, int row, uint8_t button);
    void linkClick(int col, int row);
    // The cell-local rectangles of the cell being drawn.
    TRect cellRect_, textRect_;
    GridCellData cell_;
    GridSelectCell selectCell_;
    GridEditorCell editorCell_;
    bool rowCountChanging_ = false;
    bool customEditorPending_ = false;
    bool notificationsSuppressed_ = false;
    uint8_t selectSource_ = 0;
    ZK::GridAccessible* accessible_ = nullptr;

private:
    void takeHeaderColors();
    void sizeChecks();
    std::unique_ptr<ZK_Colors> colors_;
    TColor headerTop_ = clBtnFace, headerBottom_ = clBtnFace;
    const ZK_font_table* fontTable_ = nullptr;
    ZK_text_elem_table* textElemTable_ = nullptr;
    int alignColNumber_ = -1;
    bool autoRowHeight_ = true, autoSize_ = false, oneLineList_ = false, showBorder_ = true,
         useChecks_ = true;
    int sortColNumber_ = -1;
    SORT_COL_TYPE sortColType_ = sctDown;
    TPopupMenu* popupMenu_ = nullptr;
    TPopupMenu* popupMenuHead_ = nullptr;
    bool repaintAllowed_ = true, dataValid_ = false, alignClamped_ = false;
    int metering_ = 0;
    int columnSizing_ = 0;
    bool columnsSized_ = false;
    std::vector<bool> checks_;
    int checkCount_ = 0, checkAnchor_ = 0, rowAtMouseDown_ = 0, mouseDownRow_ = -1;
    static int referenceCount_;
    static TBitmap* bitmap_;
    static TFont* symbolFont_;
};

// Walks the rows a window acts on: the checked rows, or one row when none is checked.
class GridIterator {
public:
    GridIterator(ZK_standard_grid* grid, bool clearOnDestruction = false)
        : clear_(clearOnDestruction), grid_(grid) {}
    ~GridIterator();
    GridIterator(const GridIterator&) = delete;
    GridIterator& operator=(const GridIterator&) = delete;
    // No row checked: the default row (the current row for -1); else the first checked row; -1 for none.
    int first(int defaultRow = -1);
    // The next checked row; -1 at the end or when no row is checked.
    int next();

private:
    int row_ = -1;
    bool done_ = true;
    bool clear_;
    ZK_standard_grid* grid_;
};

// Walks the checked rows from the last up, or the current row when none is checked.
class GridReverseIterator {
public:
    explicit GridReverseIterator(ZK_standard_grid* grid) : grid_(grid) {}
    int first();
    int next();

private:
    int row_ = -1;
    bool done_ = true;
    ZK_standard_grid* grid_;
};
