// The report dialog's columns page: the columns of the plug-in's report definition in a grid (source
// icon, name, set or kind, grouping, summing, distinct test, gradient, unit), with adding and changing
// sources through the property chooser, removing and moving columns, the report's scope, units with
// their factors, and colouring the model by the gradients of chosen columns.
#pragma once

#include "report/model/Exporter.h"
#include "windows/Report_context.h"
#include "windows/Window_layer.h"

#include <string>

class TAction;
class TActionList;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TRadioButton;
class ZK_Panel;
class ZK_combo;
class ZK_custom_button;
class ZK_tree_grid;
struct GridCellData;
struct GridEditorCell;
struct GridSelectCell;
struct TRange;

namespace predicate {
class Selector;
}

namespace gui {

// The factor that turns a value in the original unit into the chosen one (how many chosen units make
// one original unit); 1 when the two are not both known units of one group, so values show unchanged.
double unitFactor(const std::string& originalUnit, const std::string& chosenUnit);
// The known units of the unit's group, in their order; none for an unknown unit.
std::vector<std::string> unitGroupOf(const std::string& unit);

class TformColumns : public vcl::Frame {
public:
    enum GridColumn : int32_t {
        ColFixed,
        ColType,
        ColPropertyName,
        ColPropertySet,
        ColGroup,
        ColSummary,
        ColDontDistinct,
        ColColor,
        ColUnit
    };
    // At most this many columns group the report.
    static constexpr int32_t MaxGrouping = 7;

    // Over the context's report definition, catalogues and value cache.
    explicit TformColumns(ReportContext& context);
    ~TformColumns() override;

    void initGrid();
    void reload();
    void refreshRows();
    exporter::Column* columnAt(int row = -1) const;
    void updateButtons(int row = -1);
    bool isAvailable(const exporter::Column& column) const;
    void editProperty(exporter::Column* column, int position, int gridColumn);

    void gridOnCellData(TObject* sender, GridCellData& cell);
    void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell);
    void gridOnCustomEditor(TObject* sender, GridEditorCell& cell);
    void gridOnCheckboxClick(TObject* sender, const GridCellData& cell);
    void gridOnSelectCell(TObject* sender, GridSelectCell& select);
    void gridOnCheckChanged(TObject* sender, TRange range);
    void gridOnBeforeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void menuItemOnMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height);
    void actionAddOnExecute(TObject* sender);
    void actionRemoveOnExecute(TObject* sender);
    void actionMoveUpOnExecute(TObject* sender);
    void actionMoveDownOnExecute(TObject* sender);
    void actionUpdateColorsOnExecute(TObject* sender);
    void actionRestoreDefaultColorsOnExecute(TObject* sender);
    void actionRemoveUnavailableOnExecute(TObject* sender);
    void comboUnitOnEnter(TObject* sender);
    void comboUnitOnExit(TObject* sender);
    void radioOnClick(TObject* sender);

    ZK_Panel* panelRadioSelector;
    TRadioButton* radioAll;
    TRadioButton* radioActive;
    TRadioButton* radioSelected;
    ZK_Panel* panelTop;
    ZK_custom_button* buttonAdd;
    ZK_custom_button* buttonRemove;
    ZK_custom_button* separator1;
    ZK_custom_button* buttonMoveUp;
    ZK_custom_button* buttonMoveDown;
    ZK_custom_button* separator2;
    ZK_custom_button* buttonUpdateColors;
    ZK_tree_grid* grid;
    ZK_combo* comboUnit;
    TImageList* images;
    TPopupMenu* popup;
    TMenuItem* itemAdd;
    TMenuItem* itemRemove;
    TMenuItem* itemMoveUp;
    TMenuItem* itemMoveDown;
    TMenuItem* itemUpdateColors;
    TPopupMenu* popupRemove;
    TMenuItem* itemRemoveUnavailable;
    TPopupMenu* popupUpdateColors;
    TMenuItem* itemRestoreDefaultColors;
    TActionList* actions;
    TAction* actionAdd;
    TAction* actionRemove;
    TAction* actionMoveUp;
    TAction* actionMoveDown;
    TAction* actionUpdateColors;
    TAction* actionRestoreDefaultColors;
    TAction* actionRemoveUnavailable;

    ReportContext& context;
    exporter::Exporter& definition;
    int32_t groupingCount = 0;
    // The definition's selector; the report dialog sets it each time it is shown.
    predicate::Selector* selector = nullptr;

    VCL_CLASS_INFO(TformColumns, vcl::Frame)

private:
    void makeControls();
    void countGrouping();
    // The current row's column after a move or an insertion, and the buttons of that row.
    void moveCurrentRow(int row);
    // Appends a column made from the property.
    void appendColumn(const exporter::Property& property);
    cpp::PluginBase& plugin() const;
    UnicodeString text(const char* key) const;
    void colorModel(bool byColumns);
};

} // namespace gui
