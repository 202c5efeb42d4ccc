// The gradient editor: a modal dialog that edits a copy of a report column's colour gradient (stops,
// colours, presets, values from the model) and may colour the model with it on the way; only OK stores
// the copy back into the column.
#pragma once

#include "rules/model/Gradient.h"
#include "windows/Window_layer.h"

#include <vector>

namespace exporter {
class Column;
}
namespace objects {
struct Values;
}
namespace predicate {
class Selector;
}

class TAction;
class TActionList;
class TButton;
class TComboBox;
class TImageList;
class TLabel;
class TMenuItem;
class TPaintBox;
class TPopupMenu;
class TStrings;
class ZK_Panel;
class ZK_custom_button;
class ZK_line_edit;
class ZK_number_edit;
class ZK_tree_grid;
struct GridCellData;
struct GridEditorCell;

// Edits the column's gradient over the column's distinct values and the report's object selection;
// true when the user closed the editor with OK and the column took the edited gradient, false (the
// column untouched) otherwise. The editor is made for the registered report context's plug-in, with the
// custom colours of the colour dialog that its settings keep.
bool editGradient(exporter::Column& column, objects::Values& values, predicate::Selector& selector);

class TformGradient : public vcl_zk::Dialog {
public:
    // Edits the gradient (a copy owned by the caller) of the column, whose source kind, name and index
    // decide how its values colour the model.
    TformGradient(cpp::PluginBase* plugin, predicate::Gradient& gradient, const exporter::Column& column,
                  predicate::Selector& selector, objects::Values& values, TStrings* customColors = nullptr);
    ~TformGradient() override;

    ZK_Panel* panelColorType;
    TLabel* labelGradientType;
    TComboBox* comboType;
    ZK_Panel* panelMiddle;
    ZK_Panel* panelButtons;
    ZK_custom_button* buttonInsert;
    ZK_custom_button* buttonRemove;
    ZK_custom_button* buttonClear;
    ZK_custom_button* buttonMoveUp;
    ZK_custom_button* buttonMoveDown;
    ZK_custom_button* buttonGradientMenu;
    ZK_custom_button* buttonUpdateFromModel;
    ZK_custom_button* buttonSort;
    ZK_custom_button* buttonUpdateColors;
    ZK_tree_grid* grid;
    ZK_Panel* panelBox;
    TPaintBox* gradientBox;
    ZK_number_edit* editNumber;
    ZK_line_edit* editText;
    ZK_Panel* panelBottom;
    TButton* buttonOk;
    TButton* buttonCancel;
    TPopupMenu* popupGradient;
    TMenuItem* itemRandom;
    TMenuItem* itemRandomPastel;
    TImageList* images;
    TActionList* actionManager;
    TAction* actionInsert;
    TAction* actionRemove;
    TAction* actionMoveUp;
    TAction* actionMoveDown;
    TAction* actionSort;
    TAction* actionClear;
    TAction* actionUpdateFromModel;
    TAction* actionUpdateColors;
    TAction* actionPresets;

    const std::vector<predicate::Gradient>& presets() const { return presets_; }

    void gradientBoxOnPaint(TObject* sender);
    void gridOnCellData(TObject* sender, GridCellData& cell);
    void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell);
    void gridOnCustomEditor(TObject* sender, GridEditorCell& cell);
    void actionInsertOnClick(TObject* sender);
    void actionRemoveOnClick(TObject* sender);
    void actionRemoveOnUpdate(TObject* sender);
    void actionMoveUpOnClick(TObject* sender);
    void actionMoveDownOnClick(TObject* sender);
    void actionSortOnExecute(TObject* sender);
    void actionClearOnExecute(TObject* sender);
    void actionUpdateFromModelOnClick(TObject* sender);
    void actionUpdateColorsOnExecute(TObject* sender);
    void actionPresetsOnExecute(TObject* sender);
    void comboTypeOnClick(TObject* sender);
    void editOnEnter(TObject* sender);
    void editNumberOnExit(TObject* sender);
    void editTextOnExit(TObject* sender);
    void itemRandomOnClick(TObject* sender);
    void menuItemOnClick(TObject* sender);
    void menuItemOnDrawItem(TObject* sender, TCanvas* canvas, const TRect& rect, bool selected);
    void menuItemOnMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height);

    void updateFromModel();
    void valuesFromNumbers();
    void valuesFromTexts();
    // The random colours from the first hue h0 (0..359): evenly spaced hues, lightness by the number of
    // stops, mixed half-way with white for pastel.
    void applyRandomColors(int h0, bool pastel);
    static predicate::ColorWord randomColor(float hue, float lightness, bool pastel);
    static float randomLightness(int i, int n);

private:
    void buildControls();
    void buildActions();
    void makePresets();
    void refreshRows();
    // The point of a grid row (-1: the current row); null for the header and the add row.
    predicate::Point* pointOfRow(int row);
    // The row's point, appending default points until the row has one.
    predicate::Point& ensurePoint(int row);
    int currentIndex() const;
    void setColumnEditor();
    void endEditing();
    // The buttons follow their actions' state.
    void syncButtons();

    predicate::Gradient& gradient_;
    const exporter::Column& column_;
    int32_t columnKind_;
    predicate::Selector& selector_;
    objects::Values& values_;
    TStrings* customColors_;
    std::vector<predicate::Gradient> presets_;
    std::vector<std::pair<ZK_custom_button*, TAction*>> bound_;
};
