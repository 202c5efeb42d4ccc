/*
 * Edits the columns of a report definition in a grid whose rows follow definition.columns one to
 * one, with a further row at the end for adding. The grid keeps no copy: gridOnCellData fills each
 * cell from the definition. A command therefore changes the definition, sets needsRegeneration and
 * redraws, and calls refreshRows when the number of columns has changed. The radio buttons set the
 * scope, which lies in selector if there is one and otherwise in the definition. Colouring the
 * model uses that scope and the rows but leaves the definition as it is.
 */
#include "windows/Gui_columns.h"

#include "objects/info/Object_info.h"
#include "objects/info/Value_cache.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "plugin/frame/Winlib.h"
#include "rules/engine/Color_drawing.h"
#include "windows/Gui_gradient_editor.h"
#include "windows/Gui_property_choose.h"
#include "windows/Report_context.h"
#include "windows/Report_images.h"
#include "windows/Update_design.h"
#include "zk/controls/Zk_combo.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

constexpr TColor Grey = TColor(0x00808080);

// The values are positions in the image list, so drawColumnsImages has to add the pictures in this
// order. An action or a cell without a picture uses -1.
enum Image {
    ImageAdd,
    ImageRemove,
    ImageMoveUp,
    ImageMoveDown,
    ImageUpdateColors,
    ImageProperty,
    ImageMaterial,
    ImageClassification,
    ImageVolume
};

// The two rows are only the starting size; refreshRows sets the real number from the definition.
const INIT_GRID GridColumns{.col_count = 9,
                            .row_count = 2,
                            .align_col = -2,
                            .fixed_cols = 1,
                            .fixed_rows = 1,
                            .name = "GridColumns",
                            .tree_col = 0};

// The captions are text keys, which gridOnCellData translates when it fills row 0.
const GRID_COLUMN GridColumnsTable[] = {
    {nullptr, nullptr, nullptr, 25, false},
    // Measured, so that the caption fits on one line (25 pixels cut it in two).
    {"Type", u"column.Type", u"8", 0, false},
    {"PropertyName", u"column.PropertyName", u"88888888888888888", 50, false},
    {"PropertySet", u"column.PropertySet", u"88888888888888888", 50, false},
    {"Group", u"column.Group", nullptr, 0, false},
    {"Summary", u"column.Summary", nullptr, 0, false},
    {"DontDistinct", u"column.DontDistinct", nullptr, 0, false},
    {"Color", u"column.Color", u"88888", 0, false},
    {"Unit", u"column.Unit", u"88888", 0, false},
};

// The known units in their groups; a unit's size is ten to the power given, in its group's base unit.
struct KnownUnit {
    const char* name;
    // Units convert into each other only within one group.
    int group;
    // For areas and volumes the power belongs to the whole unit: 1 cm2 is 10^-4 m2, not 10^-2.
    int powerOfTen;
};
// The order within a group is also the order in the unit drop-down, because unitGroupOf walks this
// table from its start. The base unit of the last group is kg, so t has the power 3.
constexpr KnownUnit Units[] = {
    {"mm", 0, -3},  {"cm", 0, -2},  {"dm", 0, -1}, {"m", 0, 0},   {"km", 0, 3},   {"mm2", 1, -6},
    {"cm2", 1, -4}, {"dm2", 1, -2}, {"m2", 1, 0},  {"km2", 1, 6}, {"mm3", 2, -9}, {"cm3", 2, -6},
    {"dm3", 2, -3}, {"m3", 2, 0},   {"km3", 2, 9}, {"kg", 3, 0},  {"t", 3, 3},
};

// Compares the exact text, letter case included. An unknown or empty name gives null, which the
// callers take as "cannot be converted". The pointer leads into the constant table and stays
// valid.
const KnownUnit* findUnit(const std::string& name) {
    for (const KnownUnit& u : Units)
        if (name == u.name)
            return &u;
    return nullptr;
}

// Layer columns count as materials too: the four kinds share one picture and one text in the
// property set cell.
bool isMaterialKind(int32_t kind) {
    return kind == exporter::Column::MaterialsColumn || kind == exporter::Column::NamedMaterialColumn ||
           kind == exporter::Column::LayerColumn || kind == exporter::Column::LayerThicknessColumn;
}

} // namespace

// The factor turns a value in the original unit into the chosen one by multiplication. From mm to
// m it is 10^(-3 - 0) = 0.001, and from m2 to cm2 10^(0 - (-4)) = 10000.
double unitFactor(const std::string& originalUnit, const std::string& chosenUnit) {
    const KnownUnit* from = findUnit(originalUnit);
    const KnownUnit* to = findUnit(chosenUnit);
    // Values that cannot be converted are shown as they are, under the chosen name.
    if (!from || !to || from->group != to->group)
        return 1.0;
    return std::pow(10.0, from->powerOfTen - to->powerOfTen);
}

// The result contains the given unit itself: "t" gives kg and t. It is empty for a unit that is
// not in the table.
std::vector<std::string> unitGroupOf(const std::string& unit) {
    std::vector<std::string> group;
    if (const KnownUnit* known = findUnit(unit))
        for (const KnownUnit& u : Units)
            if (u.group == known->group)
                group.emplace_back(u.name);
    return group;
}

// ---- TformColumns

TformColumns::TformColumns(ReportContext& context)
    : context(context), definition(context.reportDefinition()) {
    groupingCount = 0;
    // The controls must exist before initGrid, which sets up the grid and hands comboUnit to it.
    makeControls();
    initGrid();
}

TformColumns::~TformColumns() {
    // The grid belongs to the form and is freed only after this body, so it can still be used
    // here.
    grid->ClearRoots();
}

cpp::PluginBase& TformColumns::plugin() const {
    return context.pluginBase();
}

UnicodeString TformColumns::text(const char* key) const {
    return cpp::getTextString(plugin(), key);
}

// The order matters: actions refer to the image list, menu items and buttons copy captions, hints
// and picture numbers from the actions, and two buttons take a menu as their drop-down. Each has
// to exist before what uses it.
void TformColumns::makeControls() {
    SetName(u"formColumns");
    BorderStyle = bsNone;
    SetClientWidth(601);
    SetClientHeight(486);
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);

    images = new TImageList(this);
    images->SetName(u"images");
    drawColumnsImages(*images);

    actions = new TActionList(this);
    actions->SetName(u"actions");
    actions->Images = images;
    // Creates one action that calls a method of this form. The form owns the action, so the
    // captured this outlives it.
    auto action = [this](const char16_t* name, const char16_t* caption, const char16_t* hint, int image,
                         TShortCut key, void (TformColumns::*handler)(TObject*)) {
        auto* a = new TAction(this);
        a->SetName(name);
        a->Caption = caption;
        a->Hint = hint;
        a->ImageIndex = image;
        a->ShortCut = key;
        a->OnExecute = [this, handler](TObject* sender) {
            (this->*handler)(sender);
        };
        a->SetActionList(actions);
        return a;
    };
    actionAdd = action(u"actionAdd", u"text.Add", u"text.AddMultiple", ImageAdd, ShortCut(VK_INSERT, 0),
                       &TformColumns::actionAddOnExecute);
    actionRemove = action(u"actionRemove", u"text.Remove", u"text.Remove", ImageRemove,
                          ShortCut(VK_DELETE, 0), &TformColumns::actionRemoveOnExecute);
    actionMoveUp = action(u"actionMoveUp", u"text.MoveUp", u"text.MoveUp", ImageMoveUp,
                          ShortCut(VK_UP, ssCtrl), &TformColumns::actionMoveUpOnExecute);
    actionMoveDown = action(u"actionMoveDown", u"text.MoveDown", u"text.MoveDown", ImageMoveDown,
                            ShortCut(VK_DOWN, ssCtrl), &TformColumns::actionMoveDownOnExecute);
    // The colour commands and the drop-downs' commands have keys too, shown in the hints and menu items:
    // the toolbar's buttons take no focus.
    actionUpdateColors =
        action(u"actionUpdateColors", u"text.UpdateColors", u"text.UpdateColorsHint", ImageUpdateColors,
               ShortCut('U', ssCtrl), &TformColumns::actionUpdateColorsOnExecute);
    actionRestoreDefaultColors =
        action(u"actionRestoreDefaultColors", u"text.RestoreDefaultColors", u"", -1,
               ShortCut('U', ssCtrl | ssShift), &TformColumns::actionRestoreDefaultColorsOnExecute);
    actionRemoveUnavailable =
        action(u"actionRemoveUnavailable", u"text.RemoveUnavailableColumns", u"", -1,
               ShortCut(VK_DELETE, ssCtrl | ssShift), &TformColumns::actionRemoveUnavailableOnExecute);

    auto menu = [this](const char16_t* name) {
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        m->Images = images;
        m->OwnerDraw = true;
        return m;
    };
    // Without an action the item becomes a separator line. With one, caption and picture are
    // copied before the action is attached.
    auto item = [this](TPopupMenu* menu, const char16_t* name, TAction* a) {
        auto* i = new TMenuItem(this);
        if (name)
            i->SetName(name);
        if (a) {
            i->Caption = a->Caption;
            i->ImageIndex = a->ImageIndex;
            i->Action = a;
            i->OnMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) {
                menuItemOnMeasureItem(s, c, w, h);
            };
        } else {
            i->Caption = u"-";
        }
        menu->Items()->Add(i);
        return i;
    };
    // The buttons' states follow the current row also when an action runs before any selection event.
    for (TAction* a : {actionRemove, actionMoveUp, actionMoveDown})
        a->OnUpdate = [this](TObject*) {
            // -1 stands for the grid's current row.
            updateButtons(-1);
        };

    popup = menu(u"popup");
    itemAdd = item(popup, u"itemAdd", actionAdd);
    itemRemove = item(popup, u"itemRemove", actionRemove);
    item(popup, nullptr, nullptr);
    itemMoveUp = item(popup, u"itemMoveUp", actionMoveUp);
    itemMoveDown = item(popup, u"itemMoveDown", actionMoveDown);
    itemUpdateColors = item(popup, u"itemUpdateColors", actionUpdateColors);
    popupRemove = menu(u"popupRemove");
    itemRemoveUnavailable = item(popupRemove, u"itemRemoveUnavailable", actionRemoveUnavailable);
    popupUpdateColors = menu(u"popupUpdateColors");
    itemRestoreDefaultColors =
        item(popupUpdateColors, u"itemRestoreDefaultColors", actionRestoreDefaultColors);

    panelRadioSelector = new ZK_Panel(this);
    panelRadioSelector->SetName(u"panelRadioSelector");
    panelRadioSelector->SetParent(this);
    panelRadioSelector->SetAlign(alTop);
    panelRadioSelector->SetHeight(35);
    panelRadioSelector->SetCaption(u"");
    // Shared by the calls below: each radio button moves it on by 130, which puts them at 8, 138
    // and 268.
    int left = 8;
    auto radio = [&](const char16_t* name, const char16_t* caption) {
        auto* r = new TRadioButton(this);
        r->SetName(name);
        r->SetParent(panelRadioSelector);
        r->SetCaption(caption);
        r->SetParentColor(true);
        r->SetBounds(left, 9, 120, 17);
        r->OnClick = [this](TObject* s) {
            radioOnClick(s);
        };
        left += 130;
        return r;
    };
    radioAll = radio(u"radioAll", u"text.All");
    radioActive = radio(u"radioActive", u"text.Active");
    radioSelected = radio(u"radioSelected", u"text.Selected");

    panelTop = new ZK_Panel(this);
    panelTop->SetName(u"panelTop");
    panelTop->SetParent(this);
    // Both panels are aligned to the top, where the position decides their order. 35 is the height
    // of the radio panel, so this one comes below it.
    panelTop->SetTop(35);
    panelTop->SetAlign(alTop);
    panelTop->SetHeight(35);
    panelTop->BevelOuter = bvNone;
    panelTop->BorderWidth = 3;
    panelTop->SetCaption(u"");
    int x = 3;
    // Without an action the button becomes a disabled separator 8 pixels wide. The values are
    // copied from the action once, and nothing here passes on a later change of its Enabled;
    // updateButtons sets both.
    auto button = [&](const char16_t* name, TAction* a, TPopupMenu* dropDown = nullptr) {
        auto* b = new ZK_custom_button(this);
        b->SetName(name);
        b->SetParent(panelTop);
        b->SetBounds(x, 3, 28, 28);
        if (a) {
            b->setImageList(images);
            b->setImageIndex(a->ImageIndex);
            b->setShowCaption(false);
            b->Hint = a->Hint;
            b->HintShortCut = a->ShortCut;
            b->ShowHint = true;
            b->OnClick = [a](TObject*) {
                a->Execute();
            };
        } else {
            b->setSeparator(true);
            b->SetEnabled(false);
            b->SetWidth(8);
        }
        b->PopupMenu = dropDown;
        b->auto_size();
        // Read after auto_size(), which may have changed the width, so that the next button does
        // not overlap this one.
        x += b->Width() + 2;
        return b;
    };
    buttonAdd = button(u"buttonAdd", actionAdd);
    buttonRemove = button(u"buttonRemove", actionRemove, popupRemove);
    separator1 = button(u"separator1", nullptr);
    buttonMoveUp = button(u"buttonMoveUp", actionMoveUp);
    buttonMoveDown = button(u"buttonMoveDown", actionMoveDown);
    separator2 = button(u"separator2", nullptr);
    buttonUpdateColors = button(u"buttonUpdateColors", actionUpdateColors, popupUpdateColors);

    grid = new ZK_tree_grid(this);
    grid->SetName(u"grid");
    grid->SetParent(this);
    grid->SetAlign(alClient);
    grid->SetBorderStyle(bsNone);
    grid->DefaultDrawing = false;
    grid->setUseChecks(false);
    grid->UseChecksOptions = 0;
    grid->DblClickActivateEditor = true;
    grid->setPopupMenu(0, popup);
    grid->OnCellData = [this](TObject* s, GridCellData& c) {
        gridOnCellData(s, c);
    };
    grid->OnCellFinish = [this](TObject* s, TCanvas* canvas, const TRect& r, GridCellData& c) {
        gridOnCellFinish(s, canvas, r, c);
    };
    grid->OnCheckChanged = [this](TObject* s, TRange range) {
        gridOnCheckChanged(s, range);
    };
    grid->OnBeforeMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int mx, int my) {
        gridOnBeforeMouseDown(s, b, shift, mx, my);
    };
    grid->OnCheckboxClick = [this](TObject* s, const GridCellData& c) {
        gridOnCheckboxClick(s, c);
    };
    grid->OnCustomEditor = [this](TObject* s, GridEditorCell& c) {
        gridOnCustomEditor(s, c);
    };
    grid->OnSelectCellEx = [this](TObject* s, GridSelectCell& select) {
        gridOnSelectCell(s, select);
    };

    // Stays hidden until the grid uses it as the editor of the unit column. Its enter and exit
    // events fill the list and take over the choice.
    comboUnit = new ZK_combo(this);
    comboUnit->SetName(u"comboUnit");
    comboUnit->SetParent(this);
    comboUnit->Style = csDropDownList;
    comboUnit->SetVisible(false);
    comboUnit->OnEnter = [this](TObject* s) {
        comboUnitOnEnter(s);
    };
    comboUnit->OnExit = [this](TObject* s) {
        comboUnitOnExit(s);
    };
}

// init_grid comes first because the calls after it refer to the columns it creates. refreshRows
// precedes updateButtons, which works from the row count.
void TformColumns::initGrid() {
    grid->init_grid(&GridColumns, GridColumnsTable, nullptr);
    for (int id : {ColPropertyName, ColPropertySet})
        grid->column(id)->Align = true;
    grid->setShowButtonAndMenu(false);
    refreshRows();
    updateButtons(-1);
    grid->setColEditors(ColUnit, comboUnit);
}

// Counted anew from the definition rather than kept up to date step by step, so it cannot drift
// when columns are added or removed. gridOnCellData compares it with MaxGrouping.
void TformColumns::countGrouping() {
    groupingCount = 0;
    for (size_t i = 0; i < definition.columns.size(); ++i)
        if (definition.columns[i].Grouping)
            ++groupingCount;
}

// Brings the radio buttons, the grouping count and the rows in line with the current state. A mode
// without a radio button leaves the buttons as they are, and so does a missing selector. If
// setting a button raises its click event, radioOnClick sees the mode unchanged and does nothing.
void TformColumns::reload() {
    if (selector) {
        switch (selector->Mode) {
        case predicate::All:
            radioAll->SetChecked(true);
            break;
        case predicate::Active:
            radioActive->SetChecked(true);
            break;
        case predicate::Selected:
            radioSelected->SetChecked(true);
            break;
        default:
            break;
        }
    }
    countGrouping();
    refreshRows();
}

// Has to follow each change in the number of columns. The extra row is the one for adding: 3
// columns and 1 fixed row give 5 rows. The checks are cleared because they belong to rows, and a
// row may now show another column.
void TformColumns::refreshRows() {
    grid->SetRowCount(int(definition.columns.size()) + grid->FixedRows() + 1);
    grid->ClearChecks();
    grid->UpdateView();
}

// Takes a grid row, or -1 for the current one. Returns null for the heading and for the row for
// adding, so callers must test it. The columns are held by pointer, so the result stays valid
// while others are inserted or moved, until this column itself is removed.
exporter::Column* TformColumns::columnAt(int row) const {
    if (row == -1)
        row = grid->Row();
    int position = row - grid->FixedRows();
    if (position < 0 || position >= int(definition.columns.size()))
        return nullptr;
    return &definition.columns[size_t(position)];
}

// Takes the row as an argument because a selection event names the new one. With 3 columns and 1
// fixed row there are 5 rows: up is enabled for rows 2 and 3, down for rows 1 and 2. Remove needs
// a column in the row or checked rows elsewhere.
void TformColumns::updateButtons(int row) {
    if (row == -1)
        row = grid->Row();
    int count = grid->RowCount(), fixed = grid->FixedRows();
    auto enable = [](TAction* a, ZK_custom_button* b, TMenuItem* i, bool on) {
        a->Enabled = on;
        if (b)
            b->SetEnabled(on);
        i->Enabled = on;
    };
    enable(actionMoveUp, buttonMoveUp, itemMoveUp, row < count - fixed && row > 1);
    enable(actionMoveDown, buttonMoveDown, itemMoveDown, row < count - fixed - 1);
    enable(actionRemove, buttonRemove, itemRemove, columnAt(row) != nullptr || grid->IsChecked());
}

// Tells whether the current context can supply the column. Layer indexes start at 0, so with 2
// layers index 1 is available and 2 is not. Kinds not listed depend on nothing and count as
// available.
bool TformColumns::isAvailable(const exporter::Column& column) const {
    switch (column.Type) {
    case exporter::Column::PropertyColumn:
        return context.hasProperty(column.Set.c_str(), column.Name.c_str());
    case exporter::Column::MaterialsColumn:
        return context.materials().layerCount != 0;
    case exporter::Column::ClassificationColumn:
        return context.hasClassification(column.Name, column.Edition);
    case exporter::Column::NamedMaterialColumn:
        return context.hasMaterial(column.Name);
    case exporter::Column::LayerColumn:
    case exporter::Column::LayerThicknessColumn:
        return column.Index < context.materials().layerCount;
    default:
        return true;
    }
}

// ---- cells

void TformColumns::gridOnCellData(TObject*, GridCellData& cell) {
    // Opens the dialog only when an edit is asked for. Otherwise the cell is just marked editable,
    // or drawing it would open dialogs.
    auto editorRule = [&] {
        if (cell.edit_request)
            cell.invokeCustomEditor();
        else
            cell.setEditable();
    };
    if (cell.row == 0) {
        cell.text = cpp::translatedOrSame(plugin(), cell.text);
    } else if (cell.col_id == ColFixed) {
        cell.cell_type = gctFixed;
    } else if (exporter::Column* k = columnAt(cell.row)) {
        switch (cell.col_id) {
        case ColPropertyName:
            cell.text = k->displayName();
            editorRule();
            break;
        case ColPropertySet:
            cell.text = isMaterialKind(k->Type)                             ? text("text.Materials")
                        : k->Type == exporter::Column::ClassificationColumn ? text("text.Classifications")
                                                                            : k->Set;
            editorRule();
            break;
        case ColGroup:
            cell.setFlags(CS_CHECKBOX);
            cell.check_state = k->Grouping ? 1 : 0;
            // At the limit no further column can be grouped, but one that already is must stay
            // enabled, or the user could not untick it.
            cell.check_enabled = k->Grouping || groupingCount < MaxGrouping;
            break;
        case ColSummary:
            cell.setFlags(CS_CHECKBOX);
            cell.check_state = k->Aggregation ? 1 : 0;
            break;
        case ColDontDistinct:
            cell.setFlags(CS_CHECKBOX);
            cell.check_state = k->DontDistinct ? 1 : 0;
            // The setting can be changed only while the column is summed up; its value is kept
            // when the summary is switched off.
            cell.check_enabled = k->Aggregation;
            break;
        case ColColor:
            editorRule();
            // The gradient is painted by gridOnCellFinish and leaves no text in the cell, so a
            // description is given for a screen reader.
            cell.spoken_text = predicate::spokenGradient(k->gradient);
            break;
        case ColUnit:
            cell.text = k->unit.nameText();
            // A unit outside the table has nothing to convert to, so its drop-down would be empty.
            if (findUnit(k->unit.Name))
                cell.setEditable();
            else
                cell.setReadOnly();
            break;
        default:
            break;
        }
        // Unavailable columns are only greyed and can still be edited, so the user can choose
        // another property for them.
        if (!isAvailable(*k))
            cell.text_color = vcl_zk::readableInk(Grey);
    } else if (cell.col_id == ColPropertyName) {
        // The row for adding shows its prompt in this column, and editing it opens the dialog with
        // no column given.
        cell.text = text("text.PlusAdd");
        cell.text_color = vcl_zk::readableInk(Grey);
        editorRule();
    } else if (cell.col_id == ColUnit) {
        cell.setReadOnly();
    }
    // Stands after the branches so that a disabled grid turns grey whatever colour they chose.
    if (!grid->Enabled())
        cell.text_color = vcl_zk::readableInk(Grey);
    // Marks every cell of the current row, which is why gridOnSelectCell redraws the old and the
    // new row whole.
    if (cell.row == grid->Row())
        cell.setFlags(CS_HIGHLIGHTED);
}

// Paints what text cannot show, the gradient and the picture of the column's kind. The heading and
// the row for adding have no column and are left alone.
void TformColumns::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
    exporter::Column* k = cell.row > 0 ? columnAt(cell.row) : nullptr;
    if (!k)
        return;
    if (cell.col_id == ColColor) {
        // Leaves 3 pixels at each side and makes the bar at most 16 high. In a cell of 60 by 24 it
        // is 54 by 16, starting 4 below the top edge. The lower bound of 0 keeps a very narrow
        // cell from giving a negative size.
        int w = std::max(0, rect.Width() - 6);
        int h = std::max(0, std::min(rect.Height(), 20) - 4);
        int left = rect.left + (rect.Width() - w) / 2;
        int top = rect.top + (rect.Height() - h) / 2;
        drawGradientCell(canvas, TRect(left, top, left + w, top + h), k->gradient);
    } else if (cell.col_id == ColType) {
        int image = k->Type == exporter::Column::PropertyColumn         ? ImageProperty
                    : isMaterialKind(k->Type)                           ? ImageMaterial
                    : k->Type == exporter::Column::ClassificationColumn ? ImageClassification
                    : k->Type == exporter::Column::VolumeColumn         ? ImageVolume
                                                                        : -1;
        // The last argument draws the picture as disabled for an unavailable column, in step with
        // its grey text.
        if (image >= 0)
            images->Draw(canvas, rect.left + (rect.Width() - images->Width()) / 2,
                         rect.top + (rect.Height() - images->Height()) / 2, image, isAvailable(*k));
    }
}

// ---- editing

void TformColumns::gridOnCustomEditor(TObject*, GridEditorCell& cell) {
    exporter::Column* k = columnAt(cell.row);
    if (cell.col_id == ColColor) {
        if (!k)
            return;
        // The gradient is edited against the values of the chosen scope, so the same column can
        // show other values when the scope changes.
        predicate::Selector& scope = selector ? *selector : definition.selector;
        objects::Values* values = context.reportValueCache().get(*k, scope);
        // The definition is marked only when the editor reports a change; a cancelled one leaves
        // the report as it is.
        if (editGradient(*k, *values, scope)) {
            definition.needsRegeneration = true;
            grid->UpdateView();
        }
        return;
    }
    editProperty(k, cell.row - grid->FixedRows(), cell.col_id);
}

// Neither marks the definition nor refreshes the grid. Callers add all their columns first and
// then do both once.
void TformColumns::appendColumn(const exporter::Property& property) {
    auto column = std::make_unique<exporter::Column>();
    property.applyTo(*column);
    definition.columns.append(std::move(column));
}

// The row is limited to those below the heading, so a step down from the last row stays there
// instead of leaving the grid.
void TformColumns::moveCurrentRow(int row) {
    row = std::clamp(row, grid->FixedRows(), grid->RowCount() - 1);
    grid->setRow(row);
    updateButtons(row);
}

// Serves both an existing column and, with column null, the row for adding. The property set cell
// replaces just one property; elsewhere several can be chosen. A cancelled dialog changes nothing.
void TformColumns::editProperty(exporter::Column* column, int position, int gridColumn) {
    // Tells the dialog what the column shows now; for the row for adding it stays empty.
    exporter::Property reference;
    if (column) {
        reference.kind = column->Type;
        reference.setName = column->Set;
        reference.propertyName = column->Name;
        reference.edition = column->Edition;
    }
    // A key typed in the grid is passed on to the dialog. gridOnBeforeMouseDown clears it, so an
    // edit started with the mouse does not hand over an old key.
    char16_t initial = char16_t(grid->lastKey());
    if (gridColumn == ColPropertySet && column) {
        if (!chooseProperty(reference, initial))
            return;
        reference.applyTo(*column);
        definition.needsRegeneration = true;
        grid->UpdateView();
        moveCurrentRow(grid->Row() + 1);
        return;
    }
    std::vector<exporter::Property> chosen;
    if (!chooseProperties(chosen, reference, initial) || chosen.empty())
        return;
    if (column) {
        // The edited column takes the last choice and the others are inserted before it, from back
        // to front. With A, B, C chosen at position 2, the column becomes C, then B and A go in at
        // 2, which gives A, B, C at 2, 3 and 4. With a single choice the loop does not run.
        chosen.back().applyTo(*column);
        auto& items = definition.columns.items;
        for (size_t i = chosen.size() - 1; i-- > 0;) {
            auto inserted = std::make_unique<exporter::Column>();
            chosen[i].applyTo(*inserted);
            items.insert(items.begin() + position, std::move(inserted));
        }
    } else {
        for (const exporter::Property& p : chosen)
            appendColumn(p);
    }
    definition.needsRegeneration = true;
    // Taken before refreshRows changes the number of rows under the selection.
    int row = grid->Row();
    refreshRows();
    // One choice moves on to the next row, ready for the next column. After several the selection
    // stays on the first of them.
    if (chosen.size() == 1)
        moveCurrentRow(row + 1);
    else
        moveCurrentRow(row);
}

void TformColumns::gridOnCheckboxClick(TObject*, const GridCellData& cell) {
    exporter::Column* k = columnAt(cell.row);
    if (!k)
        return;
    switch (cell.col_id) {
    case ColGroup:
        k->Grouping = !k->Grouping;
        break;
    case ColSummary:
        k->Aggregation = !k->Aggregation;
        break;
    case ColDontDistinct:
        k->DontDistinct = !k->DontDistinct;
        break;
    default:
        return;
    }
    definition.needsRegeneration = true;
    // The new count can reach or leave the grouping limit, which changes the Group boxes of other
    // rows. The whole view is therefore redrawn, not just this row.
    countGrouping();
    grid->UpdateView();
}

// Passes the new row on explicitly, so the buttons do not depend on whether the grid has already
// moved its current row.
void TformColumns::gridOnSelectCell(TObject*, GridSelectCell& select) {
    updateButtons(select.new_row);
    grid->InvalidateRow(select.new_row);
    grid->InvalidateRow(select.old_row);
}

// Checked rows alone enable Remove, also while the current row is the one for adding.
void TformColumns::gridOnCheckChanged(TObject*, TRange) {
    updateButtons(-1);
}

void TformColumns::gridOnBeforeMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    grid->clearLastKey();
}

// Adds 2 pixels to the height the menu has worked out; separator lines keep theirs.
void TformColumns::menuItemOnMeasureItem(TObject* sender, TCanvas*, int&, int& height) {
    if (auto* item = dynamic_cast<TMenuItem*>(sender); item && !item->IsLine())
        height += 2;
}

// ---- commands

void TformColumns::actionAddOnExecute(TObject*) {
    std::vector<exporter::Property> chosen;
    if (!chooseProperties(chosen, exporter::Property{}, 0) || chosen.empty())
        return;
    for (const exporter::Property& p : chosen)
        appendColumn(p);
    definition.needsRegeneration = true;
    refreshRows();
}

void TformColumns::actionRemoveOnExecute(TObject*) {
    // Goes from the last row to the first, because erasing moves the later columns forward. For
    // rows 2 and 4 with one fixed row, position 3 is erased first and position 1 is still right
    // afterwards.
    GridReverseIterator rows(grid);
    auto& items = definition.columns.items;
    for (int row = rows.first(); row >= 0; row = rows.next()) {
        int position = row - grid->FixedRows();
        // The row for adding can be among the rows, but there is no column behind it to erase.
        if (position >= 0 && position < int(items.size()))
            items.erase(items.begin() + position);
        definition.needsRegeneration = true;
    }
    refreshRows();
    // The current row may now show another column or none, so the buttons are set again.
    updateButtons(-1);
}

void TformColumns::actionRemoveUnavailableOnExecute(TObject*) {
    auto& items = definition.columns.items;
    // Runs from the end so that erasing does not shift the items still to be tested. The index is
    // compared before it is lowered, so the unsigned value does not wrap below 0 inside the loop.
    for (size_t i = items.size(); i-- > 0;)
        if (!isAvailable(*items[i])) {
            items.erase(items.begin() + std::ptrdiff_t(i));
            definition.needsRegeneration = true;
        }
    refreshRows();
    updateButtons(-1);
}

void TformColumns::actionMoveUpOnExecute(TObject*) {
    int position = grid->Row() - grid->FixedRows();
    auto& items = definition.columns.items;
    // The command has a shortcut too, so the range is tested here and not left to the button's
    // state: the first column has no place above it, and the row for adding is no column.
    if (position < 1 || position >= int(items.size()))
        return;
    std::swap(items[size_t(position)], items[size_t(position - 1)]);
    definition.needsRegeneration = true;
    grid->UpdateView();
    // The selection follows the moved column, so repeated commands carry the same one further up.
    moveCurrentRow(grid->Row() - 1);
}

void TformColumns::actionMoveDownOnExecute(TObject*) {
    int position = grid->Row() - grid->FixedRows();
    auto& items = definition.columns.items;
    // Leaves out the last column, which would otherwise change places with an item past the end,
    // and the row for adding.
    if (position < 0 || position + 1 >= int(items.size()))
        return;
    std::swap(items[size_t(position)], items[size_t(position + 1)]);
    definition.needsRegeneration = true;
    grid->UpdateView();
    moveCurrentRow(grid->Row() + 1);
}

// Gives all objects their default colour and then, if byColumns is set, colours those in the scope
// by the columns of the chosen rows. Both commands share it: restoring is the first half alone.
void TformColumns::colorModel(bool byColumns) {
    objects::Info& store = objects::info();
    // Opens the colour change that endColors() closes. Nothing in between returns early, so the
    // two stay paired.
    store.beginColors();
    // Done before colouring as well, so an object that no column colours this time does not keep
    // the colour of an earlier run.
    set_object_default_color(store.pluginId, get_all_objects_id(store.pluginId), false);
    if (byColumns) {
        const predicate::Selector& scope = selector ? *selector : definition.selector;
        std::vector<uint64_t> ids;
        // The plain modes take their ids from the store directly, while other modes need the
        // selector's conditions applied. The test relies on these modes lying next to each other,
        // from All to Visible.
        if (scope.Mode >= predicate::All && scope.Mode <= predicate::Visible)
            ids = store.scopeIds(scope.Mode);
        else
            store.filterObjects(ids, scope);
        GridIterator rows(grid);
        // Rows without a column, such as the one for adding, are passed over.
        for (int row = rows.first(); row >= 0; row = rows.next())
            if (exporter::Column* k = columnAt(row))
                colorObjectsByColumn(*k, ids);
    }
    store.endColors();
}

void TformColumns::actionUpdateColorsOnExecute(TObject*) {
    colorModel(true);
}

void TformColumns::actionRestoreDefaultColorsOnExecute(TObject*) {
    colorModel(false);
}

void TformColumns::comboUnitOnEnter(TObject*) {
    exporter::Column* k = columnAt(-1);
    // Emptied before the test for a column, so no units of an earlier row are left over.
    comboUnit->Items()->Clear();
    if (!k)
        return;
    // No label stands before an editor in a cell: a screen reader names it by its column and row.
    win::setAccessibleName(comboUnit->Handle(),
                           formatWithOneText(text("text.UnitOfColumn"), k->displayName()));
    for (const std::string& name : unitGroupOf(k->unit.Name))
        comboUnit->Items()->Add(UnicodeString::fromUtf8(name));
    // Selected only after the list is filled, since the position is looked up in it.
    comboUnit->SetItemIndex(comboUnit->Items()->IndexOf(k->unit.nameText()));
    comboUnit->SetDroppedDown(true);
}

// Stores the choice in the column of the current row, so the selection must still be on the row
// that was edited.
void TformColumns::comboUnitOnExit(TObject*) {
    exporter::Column* k = columnAt(-1);
    if (!k)
        return;
    k->unit.Name = utf16_to_cp1250(comboUnit->Text());
    // Counted from the original unit and not from the one chosen before, so repeated changes do
    // not add up. With the original m, choosing cm and then mm gives 100 and then 1000.
    k->unit.TagMultiplier = unitFactor(k->unit.OriginalName, k->unit.Name);
    definition.needsRegeneration = true;
}

void TformColumns::radioOnClick(TObject*) {
    // All is also the answer when no button is checked.
    int32_t mode = radioActive->Checked()     ? predicate::Active
                   : radioSelected->Checked() ? predicate::Selected
                                              : predicate::All;
    predicate::Selector& scope = selector ? *selector : definition.selector;
    // Without this, a click on the button already chosen would mark the report for regeneration
    // and drop the catalogue for nothing.
    if (mode == scope.Mode)
        return;
    scope.Mode = mode;
    definition.needsRegeneration = true;
    // Emptied together with the change of scope, so that no properties listed for the old scope
    // remain.
    definition.propertyCatalogue.clear();
}

} // namespace gui
