// The in-house grid with a column model: every column has a fixed id (its index in Columns) and a
// position (the grid column where it shows now). Windows build a grid in one call from static tables
// (INIT_GRID, GRID_COLUMN); columns can be hidden, disabled, exchanged and moved, share the free width,
// and keep the user's layout in a layout store. Selection skips hidden columns and rows.
#pragma once

#include "platform/vcl/Dialogs.h"
#include "zk/grid/Zk_editors_grid.h"

#include <string>

// The static description of a grid; the grid keeps a copy and reads its defaults from it.
struct INIT_GRID {
    int32_t col_count = 0;
    int32_t row_count = 0;
    // A column id, -1 for none, -2 for every column whose Align is set.
    int32_t align_col = -1;
    int32_t fixed_cols = 0;
    int32_t fixed_rows = 0;
    // The grid's Id: the key of its stored layout.
    char name[128] = {};
    int32_t tree_col = 0;
    // Measured default widths of the columns after column 0 get 21 extra pixels.
    bool wide_default = false;
};

// The static description of one column, in column id order.
struct GRID_COLUMN {
    const char* id = nullptr;          // null or empty: the column index in decimal
    const char16_t* caption = nullptr; // a text key when column localisation is on
    const char16_t* mask = nullptr;    // sample cell text for the measured width
    int32_t width = 0;                 // 0: measured
    bool hidden = false;
};

class ZK_column : public TCollectionItem {
public:
    explicit ZK_column(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    std::string Id;
    UnicodeString Caption;
    UnicodeString Mask;
    int Width = 0;
    bool Hidden = false;
    bool Disabled = false;
    bool Align = false;
    bool Hint = false;
    TWinControl* Editor = nullptr;
    bool Visible() const { return visible_; }
    // False also hides the column in its grid.
    void setVisible(bool visible);
    int Tag = 0;

    UnicodeString GetDisplayName() const override;
    void Assign(const TPersistent* source) override;

private:
    bool visible_ = true;
};

class ZK_column_grid;

class ZK_columns : public TOwnedCollection {
public:
    explicit ZK_columns(ZK_column_grid* grid);
    ZK_column* operator[](int id) const { return static_cast<ZK_column*>(Items(id)); }
    ZK_column* Add() { return static_cast<ZK_column*>(TCollection::Add()); }
    ZK_column_grid* Grid() const { return grid_; }

private:
    ZK_column_grid* grid_;
};

// The layout store: the layouts of all grids, each found by the grid's Id.
namespace config {
class GridColumn : public TCollectionItem {
public:
    explicit GridColumn(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    std::string Id;
    int Width = 0;
    bool Hidden = false;
    void Assign(const TPersistent* source) override;
};

class Grid : public TCollectionItem {
public:
    explicit Grid(TCollection* collection = nullptr);
    UnicodeString Id;
    bool AlignColumn = false;
    bool OneLineList = false;
    TCollection Columns;
    GridColumn* column(int index) const { return static_cast<GridColumn*>(Columns.Items(index)); }
    void Assign(const TPersistent* source) override;
};

class GridsStore : public TPersistent {
public:
    GridsStore() : Grids(TCollection::ItemClass<Grid>()) {}
    TCollection Grids;
    Grid* find(const UnicodeString& id) const;
};
} // namespace config

class TXLSReadWriteII5;

// The save dialog of the grid exports, with the choice to open the written file afterwards.
class ZK_save_dialog : public TSaveDialog {
public:
    explicit ZK_save_dialog(TComponent* owner = nullptr) : TSaveDialog(owner) {
        Options |= ofOverwritePrompt;
    }
    // The check box shows the flag; the tick the user leaves, also on cancel, becomes the flag, so the
    // next export with this dialog starts from the user's last choice.
    bool Execute() override;
    bool OpenAfterwards = true;
};

using TExportXlsEvent = std::function<void(TObject* sender, TXLSReadWriteII5* workbook)>;
using TExportCsvEvent = std::function<void(TObject* sender, TStringList* lines)>;
using TRowDragEvent = std::function<void(TObject* sender, int from, int to, const TPoint& mouse, bool& can)>;
// Before a cell's background: a handler that paints it itself clears defaultDrawing.
using TDrawBackgroundEvent =
    std::function<void(TObject* sender, TCanvas* canvas, int col, int row, const TEXT_ELEM& elem,
                       const TRect& rect, uint8_t cellType, uint32_t cellState, bool& defaultDrawing)>;
using TColumnEditorEvent = std::function<void(TObject* sender, int colId, int row, TWinControl*& editor)>;

class ZK_column_grid : public ZK_editors_grid {
public:
    explicit ZK_column_grid(TComponent* owner = nullptr);
    ~ZK_column_grid() override;

    // Published properties.
    int getAlignColId() const;
    void setAlignColId(int id);
    bool getAlignColFixed() const;
    void setAlignColFixed(bool fixed);
    int ButtonWidth() const { return buttonWidth_; }
    void setButtonWidth(int width);
    int getColCount() const { return ColCount(); }
    void setColCount(int count) { SetColCount(count); }
    ZK_columns* Columns() const { return columns_.get(); }
    void setColumns(const ZK_columns* columns) { columns_->Assign(columns); }
    UnicodeString DocumentName;
    int getFixedCols() const { return fixedCols_; }
    void setFixedCols(int n);
    UnicodeString Id;
    int getSortColId() const;
    void setSortColId(int id);
    bool ShowButtonAndMenu() const { return showButtonAndMenu_; }
    void setShowButtonAndMenu(bool on);

    TColumnEditorEvent OnGetEditor;
    TExportXlsEvent OnExportXls;
    TExportCsvEvent OnExportCsv;
    TNotifyEvent OnOneLineListChanged;
    TNotifyEvent OnBeforePopupGridMenu;
    TNotifyEvent OnColumnDialogClose;
    TRowDragEvent OnCanDragRow;
    TRowDragEvent OnCanDropRow;
    TDrawBackgroundEvent OnDrawBackground;

    // Class-wide settings.
    static ZK_save_dialog* SaveDialog;
    static TCustomImageList* Images;
    static bool EnableExport;
    static bool EnableColumnLocalization;
    static config::GridsStore* GridsConfig;

    // Initialisation.
    void init_grid(const INIT_GRID* init, const GRID_COLUMN* columns);
    void init_grid(const INIT_GRID* init, bool noUpdate = false);
    const INIT_GRID& initGrid() const { return init_; }
    bool columnMechanism() const { return mechanism_; }

    // Ids and positions; -1 outside the range, -2 passes unchanged.
    int get_col_id(int position) const;
    int get_col_nr(int id) const;
    int getColumnIdFromString(const std::string& key) const;
    int getCurrentColId() const { return get_col_id(Col()); }
    void setCurrentColId(int id);
    ZK_column* column(int id) const;

    // Widths and visibility.
    void setColWidths(int position, int width);
    int getColWidths(int position) const { return ColWidths(position); }
    void EndColumnSizing() override;
    void set_width(int id, int width);
    int cachedWidth(int id) const;
    bool getColHidden(int id) const;
    void setColHidden(int id, bool hide);
    bool getRowHidden(int row) const { return RowHeights(row) == -1; }
    void setRowHidden(int row, bool hide);
    void ColDisable(int id, bool hide);
    void ColEnable(int id, bool hide);
    void AdjustAllColSizes(int rowLimit);
    int FindColWidth(const UnicodeString& mask, const UnicodeString& caption, int extra);
    void get_default_colors(bool fixed, TEXT_ELEM& elem);

    // Visible columns and navigation.
    int GetFirstVisibleCol(int id);
    int GetLastVisibleCol(int id);
    int GetFirstVisibleColId(int id) { return get_col_id(GetFirstVisibleCol(id)); }
    int GetLastVisibleColId(int id) { return get_col_id(GetLastVisibleCol(id)); }
    int get_visible_col_nr(int n) const;
    TRect RectBefore(int id, int row, bool fromZero);
    TRect RectAfter(int id, int row);

    // Order.
    void ExchangeColumns(int position1, int position2, bool withWidths);
    void set_to_default();

    // Stored layout.
    void ReadColumnsFromConfig();
    void WriteColumnsToConfig();
    void SetColumnsToGridData(config::Grid& item) const;
    void SetColumnsFromGridData(config::Grid& item);
    void addMissingColumns(config::Grid& item) const;

    // The header menu.
    TPopupMenu* gridMenu() const { return menu_; }
    bool getMenuColsVisible() const;
    void setMenuColsVisible(bool visible);
    void popupGridMenu();
    void menuItemClick(TMenuItem* item);
    void switchOneLineList();
    // Shows the column chooser modally; the layout is stored when it closes.
    void executeColumnDialog();
    bool pointInMenuButtonRect(int x, int y);
    bool menuButtonPressed() const { return buttonPressed_; }

    // Exports: the file asked for, or written directly; false when nothing was written.
    [[nodiscard]] bool ExportGridToFile();
    [[nodiscard]] bool ExportToCsv(const UnicodeString& fileName);
    [[nodiscard]] bool ExportToXls(const UnicodeString& fileName);
    void exportCsvContent(TStringList& lines);
    [[nodiscard]] bool trySaveXls(TXLSReadWriteII5& workbook, const UnicodeString& fileName);
    UnicodeString getGridTitle() const;
    void SetDocumentNameFromFileName(const UnicodeString& path);
    UnicodeString InitialDir() const { return initialDir_; }
    // Whether the cell at a position and row is drawn: its column and row are shown.
    bool isCellDrawable(int position, int row) const {
        return ColWidths(position) != -1 && RowHeights(row) != -1;
    }
    // The record of a cell as drawn without selection or focus; false for a cell that is not drawn.
    bool prepareExportCell(int position, int row);

    // The in-cell editor of a column, by id.
    void setColEditors(int id, TWinControl* control) {
        ZK_editors_grid::setColEditors(get_col_nr(id), control);
    }
    TWinControl* getColEditors(int id) const { return ZK_editors_grid::getColEditors(get_col_nr(id)); }
    TWinControl* getEditorForCell(int position, int row) override;
    void RemoveEditor(TWinControl* editor) override;
    UnicodeString gridId() const override { return Id; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void drawCellBackground() override;
    bool SelectCell(int col, int row) override;
    bool initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) override;
    void handleArrowsChangeRow(WORD& key) override;
    bool initCellSelecting(int col, int row) override;
    void recalcAlignColSize(int width) override;
    void ColWidthsChanged() override;
    void finishCellDrawing() override;
    void offsetTextRect(TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    bool BeginRowDrag(int& origin, int& destination, const TPoint& mouse) override;
    bool EndRowDrag(int& origin, int& destination, const TPoint& mouse) override;
    void ColumnMoved(int from, int to) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    // Applies the stored fixed count to the platform (hidden columns after it count as fixed).
    void applyFixedCols();
    bool isLayoutWritable() const;

private:
    void makeGridMenu();
    void placeColumn(int id, int position);
    std::vector<TWinControl*> editorsById() const;
    std::unique_ptr<ZK_columns> columns_;
    INIT_GRID init_;
    bool mechanism_ = false;
    bool showButtonAndMenu_ = true;
    int buttonWidth_ = 15;
    int fixedCols_ = 0;
    bool widening_ = false;
    int skipping_ = 0;
    // position -> id, id -> position, id -> last visible width.
    std::vector<int> ids_, positions_, widths_;
    UnicodeString initialDir_;
    // Editors that OnGetEditor handed over from elsewhere: unbound again when the grid goes.
    std::vector<TWinControl*> boundByEvent_;
    TPopupMenu* menu_ = nullptr;
    bool buttonPressed_ = false;
    // Where the last press began: its vertical coordinate and its cell.
    int pressY_ = 0, pressCol_ = -1, pressRow_ = -1;
    bool exportAllowed_ = true;
};
