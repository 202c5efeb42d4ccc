// The preview page of the report dialog: runs the report over the plug-in's definition and shows its
// sheet in a tree grid, edits the report's options together with the user's settings, selects a row's
// objects in Pelorin, colours the model as the report does, and saves the report as a workbook.
// Regeneration is deferred: a request posts a message to the frame, which regenerates only while the
// definition says that it needs it.
#pragma once

#include "platform/dx/cxButtons.h"
#include "platform/dx/cxPC.h"
#include "platform/dx/cxSpinEdit.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "windows/Report_context.h"
#include "windows/Window_layer.h"
#include "zk/grid/Zk_tree_grid.h"

#include <cstdint>
#include <functional>
#include <vector>

class ZK_Panel;
class ZK_splitter;
class TImageList;
class TSaveDialog;

namespace exporter {
class Exporter;
}
namespace xls {
class Sheet;
class Row;
struct Cell;
} // namespace xls

namespace gui {

class TformPreview : public vcl::Frame {
public:
    static constexpr UINT RegenerateMessage = WM_USER + 1;
    static constexpr int LabelColumn = 1; // the tree column with the outline numbers

    // Over the context's plug-in, report definition and preview settings.
    explicit TformPreview(ReportContext& context);
    ~TformPreview() override;

    void postRegenerate();
    // Shows the definition's options in their controls without running their handlers; with post, a
    // regeneration follows.
    void loadOptions(bool post);
    // The first view item that carries the view number; 0 when none does.
    int viewIndex(exporter::ViewKind view) const;
    void updateControls();
    void regenerate();
    // The rows of a model that is no longer loaded go: the grid shows none until the next run.
    void dropRows();
    // The progress step of a heavy run and of a workbook write; false when the user cancelled.
    bool reportProgress(int32_t percent);
    // Selects in Pelorin the objects of the grid row and of every row below it (-1: the current row).
    void selectRowObjects(int row);
    // Moves the grid to the row of Pelorin's current object while the selection follows the rows.
    void selectCurrentProductRow();
    void saveToExcel();
    // The workbook's proposed name: the prefix and the loaded model's file name without folder and
    // extension.
    UnicodeString proposedFileName() const;
    void showOptionsPanel();
    void fitOptionsPanel();
    // The lists of levels, views and themes, in the texts of Pelorin's language: filled again after the
    // dialog's translation, which knows no texts but keys.
    void fillLists();
    void applyDesign() override;

    // Commands.
    void updateModel();
    void restoreDefaultColors();
    void restoreDefaultSettings();
    void toggleOptionsPanel();
    void toggleAutoSelect();
    void toggleSingleLine();
    void adjustColumnWidths();
    void changeExpandLevel();

    // The grid (Gui_preview_grid.cpp).
    void setupGrid();
    void reloadGrid();
    // The head row's height: its longest head's lines in the columns' present widths.
    int headHeight();
    void setColumnWidths();
    void measureColumn(size_t column);
    void measureLabelColumn();
    // A cell's text width in the font it is drawn in (bold for group rows and totals).
    int cellWidth(const xls::Cell& cell);
    void storeColumnWidths();
    void sortRows();
    void expandToLevel(int level);
    void expandAll();
    void collapseAll();
    // The grid column of the count cells, or -1 without one.
    int countColumn() const;
    void gridOnCellData(TObject* sender, GridCellData& data);
    void fillCellData(GridCellData& data);
    void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& data);
    void gridOnClickHead(TObject* sender, int col, int row);

    cpp::PluginBase* plugin;
    exporter::Exporter& definition;
    PreviewSettings& settings;
    xls::Sheet& sheet;
    bool gradientColumns = false;
    // Runs of the report since construction, for whoever watches the deferred regeneration.
    int runCount = 0;

    ZK_Panel* panelTop;
    TButton* buttonRegenerate;
    TcxButton* buttonUpdateColors; // its arrow drops down popupUpdateColors
    TSpeedButton* buttonAutoSelect;
    TButton* buttonSave;
    TcxButton* buttonGridOptions; // drops down popupGrid as a whole
    TLabel* labelExpandToLevel;
    TcxSpinEdit* spinExpandLevel; // levels 1 to 8
    TSpeedButton* buttonOptions;
    TButton* buttonDefault;
    // The pictures of the buttons that show no caption.
    TImageList* images;
    enum { OptionsImage, SaveImage, RestoreDefaultImage, GridOptionsImage };
    ZK_tree_grid* grid;
    ZK_splitter* splitter;
    ZK_Panel* panelOptions;
    TcxPageControl* pageOptions;
    TcxTabSheet* sheetReport;
    TLabel* labelOptions;
    TCheckBox* checkDistinct;
    TCheckBox* checkColumnCount;
    TCheckBox* checkSpacing;
    TCheckBox* checkSummaryOnTop;
    TLabel* labelColorOptions;
    TCheckBox* checkUseUserColors;
    TCheckBox* checkUseThemeColors;
    ZK_Panel* panelTheme;
    TLabel* labelTheme;
    TComboBox* comboTheme;
    TLabel* labelModelImages;
    TCheckBox* checkAddViews;
    ZK_Panel* panelModelImages;
    TLabel* labelView;
    TComboBox* comboView;
    TCheckBox* checkViewsOnSeparateSheet;
    TButton* buttonSaveToFile;
    TPopupMenu* popupMenu;         // the grid's context menu
    TPopupMenu* popupUpdateColors; // restore default colours
    TPopupMenu* popupGrid;         // the grid's options: widths, single line, expand and collapse all

    TActionList* actions;
    TAction* actionRegenerate;
    TAction* actionSave;
    TAction* actionOptions;
    TAction* actionAdjustColWidths;
    TAction* actionSingleLine;
    TAction* actionExpand;
    TAction* actionCollapse;
    TAction* actionAutoSelect;
    TAction* actionUpdateColors;
    TAction* actionRestoreDefaultColors;
    TAction* actionRestoreDefault;

    VCL_CLASS_INFO(TformPreview, vcl::Frame)

protected:
    void WndProc(TMessage& message) override;
    void DoShow() override;

private:
    void buildControls();
    void buildOptionsPanel();
    void attachOptionEvents();
    void detachOptionEvents();
    // Writes the option and its setting from the control, then does what the option asks.
    void optionChanged(TObject* sender);
    // The ids of the report's scope, as Pelorin and the selector give them now.
    std::vector<uint64_t> scopeIds() const;
    // Runs the command; an error of the program is shown to the user and never leaves into Pelorin.
    void guarded(const char* what, const std::function<void()>& command);
    // The cell of a grid column of a row: the label, a report column's or the count cell; null when the
    // row has none.
    const xls::Cell* cellAt(const xls::Row& row, int col) const;

    ZK_font_table fonts_; // the grid's own, freed with the frame
    ZK_FONT boldFont_;    // the cells' font in bold, freed with the frame
};

} // namespace gui
