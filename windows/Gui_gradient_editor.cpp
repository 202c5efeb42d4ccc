/*
 * Lets the user edit a column's colour gradient in a modal dialog that works on a copy, which goes
 * back into the column after OK. Grid row r shows stop r - 1: row 0 is the header, and the row
 * after the last stop adds a new one. A handler that edits the stops changes gradient_ first, then
 * brings what is derived from it up to date (spreadValues for numbers, rebuildTextIndex for texts)
 * and redraws the grid and the colour box from it. The kind of gradient decides which in-cell
 * editor the value column uses and whether the colour box is shown.
 */
#include "windows/Gui_gradient_editor.h"

#include "objects/values/Value.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Sysutils.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "report/model/Sheet.h"
#include "rules/engine/Color_drawing.h"
#include "rules/engine/Model_colors.h"
#include "rules/model/Gradient_values.h"
#include "windows/Report_context.h"
#include "windows/Report_images.h"
#include "windows/Update_design.h"
#include "zk/controls/Zk_edit.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

using predicate::ColorWord;
using predicate::Gradient;
using namespace gui::gradient_images;

namespace {

// Two rows are the least the grid has: the header and the row that adds a stop. refreshRows sets
// the real count.
const INIT_GRID GridGradient{
    .col_count = 3, .row_count = 2, .align_col = 1, .fixed_cols = 1, .fixed_rows = 1, .name = "GridGradient"};

const GRID_COLUMN GradientColumns[] = {
    {"None", nullptr, nullptr, 30, false},
    {"Value", u"column.Value", u"8888888888", 0, false},
    // Wider than the 40 pixels of old: the translated caption fits in one line.
    {"Color", u"column.Color", nullptr, 52, false},
};

// The numbers follow the order of GradientColumns; the cell handlers choose by them, so both must
// change together.
enum ColumnId { ColumnMark = 0, ColumnValue = 1, ColumnColor = 2 };

constexpr TColor GreyText = TColorOf(0x808080);
// The colour the picker starts from on the add row, which has no stop yet.
constexpr ColorWord OpaqueBlack = 0xFF000000;

// A stop's value as the grid shows it, rounded to six decimals; a value so large that the rounding would
// overflow is shown unrounded rather than as "INF", and one that is no number (read from a damaged
// project) as none.
UnicodeString stopValueText(double value) {
    if (value == predicate::NoNumber || !std::isfinite(value))
        return {};
    // For example 1e303 * 1e6 would be 1e309, past the largest double (about 1.8e308), so 1e303
    // takes this way out.
    if (!std::isfinite(value * 1e6))
        return FloatToStr(value);
    return objects::realText(value);
}

// The low byte of a word is red and the third is blue, as in a TColor, under a full alpha byte:
// 0xFF0080FF is orange, and the first preset runs from yellow through orange to red.
const std::vector<std::vector<ColorWord>> PresetColours = {
    {0xFF00FFFF, 0xFF0080FF, 0xFF0000FF},
    {0xFFFFFFFF, 0xFF00FFFF, 0xFF0080FF, 0xFF0000FF},
    {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0080FF, 0xFF0000FF},
    {0xFFFF049E, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00C800, 0xFF00FFFF, 0xFF0080FF, 0xFF0000FF,
     0xFF004080},
};

// The standard HSL conversion's channel for one third of the hue circle.
double hueChannel(double p, double q, double t) {
    // Callers pass a hue of 0 to 1 shifted by at most a third, so one turn brings t back into
    // range: hue 0 asks for blue at -1/3, which becomes 2/3.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    // Over the circle the channel climbs from p to q, stays at q, falls back to p and stays there.
    // With p = 0 and q = 1, t = 1/12 gives 0.5.
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// The clamp keeps a channel that rounding pushed slightly outside 0..1 from spilling into the
// neighbouring byte of the colour word. 0.5 gives 127.5, which lround takes up to 128.
uint32_t byteOf(double channel) {
    return uint32_t(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
}

} // namespace

bool editGradient(exporter::Column& column, objects::Values& values, predicate::Selector& selector) {
    gui::ReportContext& context = gui::reportContext();
    // The dialog holds a reference to this copy, so the copy is declared before the form and
    // outlives it.
    Gradient copy = column.gradient;
    TObjectPtr<TformGradient> form = NewObject<TformGradient>(&context.pluginBase(), copy, column, selector,
                                                              values, context.customColors());
    if (form->ShowModal() != mrOk)
        return false;
    // These three fields are what the dialog's result consists of; anything else in the column's
    // gradient stays as it was.
    column.gradient.points = copy.points;
    column.gradient.textIndex = copy.textIndex;
    column.gradient.kind = copy.kind;
    return true;
}

// The order of the steps matters: actions come before the controls that read them, translation
// before the measuring of captions, and the filling of an empty gradient before the combo box, the
// cell editor and the rows are set from it.
TformGradient::TformGradient(cpp::PluginBase* plugin, Gradient& gradient, const exporter::Column& column,
                             predicate::Selector& selector, objects::Values& values, TStrings* customColors)
    : vcl_zk::Dialog(plugin, nullptr), gradient_(gradient), column_(column), columnKind_(column.Type),
      selector_(selector), values_(values), customColors_(customColors) {
    SetName(u"formGradient");
    SetCaption(u"text.GradientEditor");
    Position = poOwnerFormCenter;
    BorderStyle = bsSizeable;
    Font()->SetName(u"Tahoma");
    Font()->SetHeight(-11);
    SetClientWidth(445);
    SetClientHeight(331);
    Constraints()->MinWidth = 387;
    Constraints()->MinHeight = 240;
    // The tool buttons copy image, hint and shortcut from the actions, and the popup menu uses the
    // image list, so the actions must exist first.
    buildActions();
    buildControls();
    translate();
    // The caption is known once translated: the button takes its width and keeps to the right edge.
    buttonUpdateColors->SetCaption(actionUpdateColors->Caption);
    buttonUpdateColors->SetAutoSize(true);
    buttonUpdateColors->setShowCaption(true);
    buttonUpdateColors->SetLeft(panelButtons->ClientWidth() - buttonUpdateColors->Width() - 2);
    // The label ends where the combo box begins, whatever the length of its text.
    labelGradientType->SetAutoSize(true);
    labelGradientType->SetLeft(std::max(8, comboType->Left() - 6 - labelGradientType->Width()));
    // The items were added as keys such as text.List and are replaced here one by one, in place,
    // so their order still matches the gradient kinds.
    for (int i = 0; i < comboType->Items()->Count(); ++i)
        comboType->Items()->Put(i, cpp::translatedOrSame(*plugin, comboType->Items()->Get(i)));
    applyDesign();
    grid->init_grid(&GridGradient, GradientColumns, nullptr);
    grid->setShowButtonAndMenu(false);
    // A column without stops starts with ones made from its values. This runs before the lines
    // below read gradient_.kind, so they see whatever kind it leaves behind.
    if (gradient_.points.empty())
        updateFromModel();
    // The combo box has three items, so a stored kind outside 0..2 selects the nearest one.
    comboType->SetItemIndex(std::clamp(gradient_.kind, 0, 2));
    panelBox->SetVisible(gradient_.kind != Gradient::List);
    setColumnEditor();
    refreshRows();
    // The column's text is appended after translate(), when the caption is no longer the key
    // text.GradientEditor.
    SetCaption(Caption() + u" - " + values_.text);
    // The presets join the popup menu below the two random items and the line that buildControls
    // put there.
    makePresets();
    // The stops are what the editor is for: they take the focus, and Tab goes down the window as it is
    // laid out (the type, the stops, OK, Cancel).
    panelMiddle->SetTabOrder(panelColorType->TabOrder() + 1);
    SetActiveControl(grid);
}

TformGradient::~TformGradient() {
    // The menu window and the grid's editors go before the controls they point at.
    popupGradient->CloseMenu();
    grid->clearEditorList();
}

void TformGradient::buildActions() {
    images = new TImageList(this);
    images->SetName(u"images");
    // The Glyph numbers given to the actions below are indexes into this list.
    gui::drawGradientImages(*images);
    actionManager = new TActionList(this);
    actionManager->SetName(u"actionManager");
    actionManager->Images = images;
    // Caption and hint both start as the translation key. The handler is kept as a member pointer
    // and called on this dialog, which owns the action.
    auto make = [this](const char16_t* name, const char16_t* key, int glyph, TShortCut shortCut,
                       void (TformGradient::*handler)(TObject*)) {
        auto* action = new TAction(this);
        action->SetName(name);
        action->Caption = key;
        action->Hint = key;
        action->ImageIndex = glyph;
        action->ShortCut = shortCut;
        action->OnExecute = [this, handler](TObject* sender) {
            (this->*handler)(sender);
        };
        action->SetActionList(actionManager);
        return action;
    };
    actionInsert = make(u"actionInsert", u"text.Insert", GlyphInsert, ShortCut(VK_INSERT, 0),
                        &TformGradient::actionInsertOnClick);
    actionRemove = make(u"actionRemove", u"text.Remove", GlyphRemove, ShortCut(VK_DELETE, 0),
                        &TformGradient::actionRemoveOnClick);
    // This one update handler sets the state of remove, both moves, sort and clear, and then of
    // the tool buttons; those other actions have no OnUpdate of their own.
    actionRemove->OnUpdate = [this](TObject* sender) {
        actionRemoveOnUpdate(sender);
    };
    actionMoveUp = make(u"actionMoveUp", u"text.MoveUp", GlyphUp, ShortCut(VK_UP, ssCtrl),
                        &TformGradient::actionMoveUpOnClick);
    actionMoveDown = make(u"actionMoveDown", u"text.MoveDown", GlyphDown, ShortCut(VK_DOWN, ssCtrl),
                          &TformGradient::actionMoveDownOnClick);
    actionSort = make(u"actionSort", u"text.SortValues", GlyphSort, ShortCut('1', ssAlt),
                      &TformGradient::actionSortOnExecute);
    actionClear = make(u"actionClear", u"text.ClearGradient", GlyphClear, ShortCut(VK_DELETE, ssCtrl),
                       &TformGradient::actionClearOnExecute);
    actionUpdateFromModel = make(u"actionUpdateFromModel", u"text.UpdateFromModel", GlyphModel,
                                 ShortCut('M', ssCtrl), &TformGradient::actionUpdateFromModelOnClick);
    actionUpdateColors = make(u"actionUpdateColors", u"text.UpdateColors", GlyphColors, ShortCut('U', ssCtrl),
                              &TformGradient::actionUpdateColorsOnExecute);
    // The presets and random colours are in the drop-down of a button that takes no focus: a key opens
    // it, as Apps would open a menu.
    actionPresets = make(u"actionPresets", u"text.GenerateGradient", -1, ShortCut('G', ssCtrl),
                         &TformGradient::actionPresetsOnExecute);
}

void TformGradient::buildControls() {
    panelColorType = make_panel(this, this, u"panelColorType", alTop);
    panelColorType->SetHeight(35);
    labelGradientType = new TLabel(this);
    labelGradientType->SetName(u"labelGradientType");
    labelGradientType->SetParent(panelColorType);
    labelGradientType->SetCaption(u"text.GradientType");
    labelGradientType->SetBounds(8, 11, 120, 15);
    comboType = new TComboBox(this);
    comboType->SetName(u"comboType");
    comboType->SetParent(panelColorType);
    comboType->Style = csDropDownList;
    comboType->SetBounds(134, 7, 145, 21);
    // The position of an item is the number of the gradient kind: comboTypeOnClick stores
    // ItemIndex as it is, so the items can't be reordered alone.
    comboType->Items()->Add(u"text.Continuous");
    comboType->Items()->Add(u"text.Discreet");
    comboType->Items()->Add(u"text.List");
    comboType->OnChange = [this](TObject* sender) {
        comboTypeOnClick(sender);
    };

    panelBottom = make_panel(this, this, u"panelBottom", alBottom);
    panelBottom->SetHeight(39);
    // The last argument is the distance from the button's left edge to the panel's right edge.
    // Cancel gets 83 (8 margin + 75 width) and OK 164, which leaves 6 pixels between them.
    auto button = [this](const char16_t* name, const char16_t* key, TModalResult result, int right) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(panelBottom);
        b->SetCaption(key);
        b->ModalResult = result;
        b->SetBounds(panelBottom->ClientWidth() - right, 7, 75, 25);
        b->SetAnchors(AnchorsOf({akRight, akTop}));
        return b;
    };
    buttonOk = button(u"buttonOk", u"text.OK", mrOk, 8 + 75 + 6 + 75);
    buttonOk->Default = true;
    buttonCancel = button(u"buttonCancel", u"text.Cancel", mrCancel, 8 + 75);
    buttonCancel->Cancel = true;

    panelMiddle = make_panel(this, this, u"panelMiddle", alClient);
    panelButtons = make_panel(this, panelMiddle, u"panelButtons", alTop);
    panelButtons->SetHeight(33);
    popupGradient = new TPopupMenu(this);
    popupGradient->SetName(u"popupGradient");
    popupGradient->OwnerDraw = true;
    popupGradient->Images = images;
    // The x position of the next tool button; both lambdas below capture it by reference and move
    // it on by the width of what they placed.
    int left = 2;
    auto toolButton = [this, &left](const char16_t* name, TAction* action) {
        auto* b = new ZK_custom_button(this);
        b->SetName(name);
        b->SetParent(panelButtons);
        b->SetBounds(left, 2, 29, 29);
        b->setImageList(images);
        b->ShowHint = true;
        // The presets button passes no action: it is set up by hand below and stays out of bound_,
        // so syncButtons doesn't touch it.
        if (action) {
            b->setImageIndex(action->ImageIndex);
            b->Hint = action->Hint;
            b->HintShortCut = action->ShortCut;
            b->OnClick = [action](TObject*) {
                action->Execute();
            };
            bound_.emplace_back(b, action);
        }
        left += b->Width();
        return b;
    };
    auto separator = [this, &left] {
        auto* b = new ZK_custom_button(this);
        b->SetParent(panelButtons);
        b->SetBounds(left, 2, 8, 29);
        b->setSeparator(true);
        left += b->Width();
    };
    buttonInsert = toolButton(u"buttonInsert", actionInsert);
    buttonRemove = toolButton(u"buttonRemove", actionRemove);
    buttonClear = toolButton(u"buttonClear", actionClear);
    separator();
    buttonMoveUp = toolButton(u"buttonMoveUp", actionMoveUp);
    buttonMoveDown = toolButton(u"buttonMoveDown", actionMoveDown);
    separator();
    buttonGradientMenu = toolButton(u"buttonGradientMenu", nullptr);
    buttonGradientMenu->setImageIndex(GlyphPresets);
    buttonGradientMenu->SetWidth(38);
    buttonGradientMenu->Hint = u"text.GenerateGradient";
    buttonGradientMenu->HintShortCut = actionPresets->ShortCut;
    buttonGradientMenu->PopupMenu = popupGradient;
    buttonGradientMenu->WholeBtnDropDown = true;
    // toolButton moved on by 29 before the button was widened to 38, so the missing 9 pixels are
    // added here; otherwise the next button would overlap it.
    left += 38 - 29;
    buttonUpdateFromModel = toolButton(u"buttonUpdateFromModel", actionUpdateFromModel);
    buttonSort = toolButton(u"buttonSort", actionSort);
    buttonUpdateColors = toolButton(u"buttonUpdateColors", actionUpdateColors);
    buttonUpdateColors->SetAnchors(AnchorsOf({akRight, akTop}));
    panelBox = make_panel(this, panelMiddle, u"panelBox", alBottom);
    // The border of 4 above and below leaves 18 pixels for the colour box.
    panelBox->SetHeight(18 + 2 * 4);
    panelBox->BorderWidth = 4;
    gradientBox = new TPaintBox(this);
    gradientBox->SetName(u"gradientBox");
    gradientBox->SetParent(panelBox);
    gradientBox->SetAlign(alClient);
    gradientBox->OnPaint = [this](TObject* sender) {
        gradientBoxOnPaint(sender);
    };

    grid = new ZK_tree_grid(this);
    grid->SetName(u"grid");
    grid->SetParent(panelMiddle);
    grid->SetAlign(alClient);
    grid->SetBorderStyle(bsNone);
    grid->DefaultDrawing = false;
    grid->DblClickActivateEditor = true;
    grid->OnCellData = [this](TObject* sender, GridCellData& cell) {
        gridOnCellData(sender, cell);
    };
    grid->OnCellFinish = [this](TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
        gridOnCellFinish(sender, canvas, rect, cell);
    };
    grid->OnCustomEditor = [this](TObject* sender, GridEditorCell& cell) {
        gridOnCustomEditor(sender, cell);
    };

    // Both editors start hidden; setColumnEditor hands the one that fits the gradient kind to the
    // grid's value column.
    editNumber = new ZK_number_edit(this);
    editNumber->SetName(u"editNumber");
    editNumber->SetParent(panelMiddle);
    editNumber->SetVisible(false);
    // Letters are left out, so an exponent such as 1e5 can't be typed.
    editNumber->set_char_range(u"0123456789-,.");
    editNumber->SetText(u"0");
    editNumber->OnEnter = [this](TObject* sender) {
        editOnEnter(sender);
    };
    editNumber->OnExit = [this](TObject* sender, bool&) {
        editNumberOnExit(sender);
    };
    editText = new ZK_line_edit(this);
    editText->SetName(u"editText");
    editText->SetParent(panelMiddle);
    editText->SetVisible(false);
    editText->OnEnter = [this](TObject* sender) {
        editOnEnter(sender);
    };
    editText->OnExit = [this](TObject* sender, bool&) {
        editTextOnExit(sender);
    };

    itemRandom = new TMenuItem(this);
    itemRandom->SetName(u"itemRandom");
    itemRandom->Caption = u"text.RandomColor";
    itemRandom->OnClick = [this](TObject* sender) {
        itemRandomOnClick(sender);
    };
    itemRandomPastel = new TMenuItem(this);
    itemRandomPastel->SetName(u"itemRandomPastel");
    itemRandomPastel->Caption = u"text.RandomPastel";
    itemRandomPastel->OnClick = [this](TObject* sender) {
        itemRandomOnClick(sender);
    };
    auto* line = new TMenuItem(this);
    line->SetName(u"itemLine");
    line->Caption = u"-";
    // The order of this list is the order in the menu, with the line last to part the random items
    // from the presets that follow.
    for (TMenuItem* item : {itemRandom, itemRandomPastel, line})
        popupGradient->Items()->Add(item);
}

// Presets carry colours without values, as their points hold NoNumber. Each menu item finds its
// preset through its Tag, an index into presets_, so the vector must keep its order once the items
// exist.
void TformGradient::makePresets() {
    for (const std::vector<ColorWord>& colours : PresetColours) {
        Gradient preset;
        for (ColorWord colour : colours)
            preset.points.emplace_back(colour, predicate::NoNumber);
        presets_.push_back(std::move(preset));
    }
    for (size_t i = 0; i < presets_.size(); ++i) {
        auto* item = new TMenuItem(this);
        item->SetName(u"itemPreset" + IntToStr(int64_t(i)));
        item->Tag = int32_t(i);
        item->OnClick = [this](TObject* sender) {
            menuItemOnClick(sender);
        };
        item->OnDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            menuItemOnDrawItem(sender, canvas, rect, selected);
        };
        item->OnMeasureItem = [this](TObject* sender, TCanvas* canvas, int& width, int& height) {
            menuItemOnMeasureItem(sender, canvas, width, height);
        };
        popupGradient->Items()->Add(item);
    }
}

// ---- rows and points

void TformGradient::refreshRows() {
    // One row for the header and one for adding: three stops make five rows, with the stops in
    // rows 1 to 3 and the add row at 4.
    grid->SetRowCount(int(gradient_.points.size()) + 2);
    // After a change a row may stand for another stop, so old check marks would point a later
    // removal at the wrong ones.
    grid->ClearChecks();
    grid->UpdateView();
    gradientBox->Invalidate();
}

predicate::Point* TformGradient::pointOfRow(int row) {
    if (row < 0)
        row = grid->Row();
    // For row 0 this wraps to a huge number, which the test of row >= 1 below keeps from being
    // used. The returned pointer holds until the vector of points next grows or shrinks.
    size_t index = size_t(row - 1);
    return row >= 1 && index < gradient_.points.size() ? &gradient_.points[index] : nullptr;
}

predicate::Point& TformGradient::ensurePoint(int row) {
    if (row < 0)
        row = grid->Row();
    size_t index = size_t(std::max(row - 1, 0));
    // On the add row this appends one stop: with three stops, row 4 gives index 3 and the vector
    // grows to four. Growing may move the points, so pointers taken earlier from pointOfRow are no
    // longer valid.
    if (gradient_.points.size() <= index)
        gradient_.points.resize(index + 1);
    return gradient_.points[index];
}

// Gives -1 on the header and the number of stops on the add row, so callers check both ends before
// they index with it.
int TformGradient::currentIndex() const {
    return grid->Row() - 1;
}

// Must run again whenever the kind changes, or the value column would keep the editor of the
// former kind. The casts give both branches of the conditional one common type.
void TformGradient::setColumnEditor() {
    grid->setColEditors(ColumnValue, gradient_.kind == Gradient::List
                                         ? static_cast<TWinControl*>(editText)
                                         : static_cast<TWinControl*>(editNumber));
}

// ---- the grid

void TformGradient::gridOnCellData(TObject*, GridCellData& cell) {
    // The header text arrives as the column's key and is translated here each time the grid asks
    // for it.
    if (cell.row == 0) {
        cell.text = cpp::translatedOrSame(*plugin, cell.text);
        return;
    }
    const predicate::Point* point = pointOfRow(cell.row);
    switch (cell.col_id) {
    case ColumnMark:
        cell.cell_type = gctFixed;
        if (gradient_.kind == Gradient::Discreet && point) {
            cell.text = u"<=";
            cell.text_color = vcl_zk::readableInk(GreyText);
        }
        break;
    case ColumnValue:
        if (!point)
            break;
        if (gradient_.kind == Gradient::List) {
            cell.text = point->text;
            break;
        }
        if (gradient_.kind == Gradient::Continuous) {
            // The first and last stops can be edited, while those between get their values from
            // spreadValues. With four stops, rows 1 and 4 are editable and 2 and 3 are grey; a
            // single stop is both ends and so editable.
            bool end = point == &gradient_.points.front() || point == &gradient_.points.back();
            if (end) {
                cell.setEditable();
            } else {
                cell.setReadOnly();
                cell.text_color = vcl_zk::readableInk(GreyText);
            }
        }
        cell.text = stopValueText(point->value);
        break;
    case ColumnColor:
        // The same handler answers for display and for editing: a request to edit opens the custom
        // editor, other calls just mark the cell as editable.
        if (cell.edit_request)
            cell.invokeCustomEditor();
        else
            cell.setEditable();
        if (!point) {
            cell.text = hostText(u"text.PlusAdd");
            cell.text_color = vcl_zk::readableInk(GreyText);
        } else {
            // The colour is drawn as a swatch and not written in the cell, so it is also given as
            // text to be spoken.
            cell.spoken_text = predicate::spokenColor(point->colour);
        }
        break;
    default:
        break;
    }
}

void TformGradient::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
    if (cell.col_id != ColumnColor || cell.row == 0)
        return;
    const predicate::Point* point = pointOfRow(cell.row);
    if (!point)
        return;
    // A row 18 pixels high gives a swatch of 14; from a height of 20 on it stays at 16.
    int side = std::min(20, rect.Height()) - 4;
    int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    // Right and bottom are counted from left and top, so an odd side keeps its full size: 15
    // starts 7 before the centre and ends 8 after it.
    TRect swatch(cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side);
    predicate::drawColorSwatch(canvas, swatch, point->colour, true);
}

void TformGradient::gridOnCustomEditor(TObject*, GridEditorCell& cell) {
    const predicate::Point* point = pointOfRow(cell.row);
    ColorWord colour = point ? point->colour : OpaqueBlack;
    if (!predicate::pickColor(colour, customColors_, Handle()))
        return;
    // The stop is created only after a colour was picked, so cancelling on the add row adds
    // nothing.
    ensurePoint(cell.row).colour = colour;
    refreshRows();
}

void TformGradient::gradientBoxOnPaint(TObject*) {
    predicate::drawGradientCell(gradientBox->Canvas(), gradientBox->ClientRect(), gradient_);
}

// ---- actions

void TformGradient::actionInsertOnClick(TObject*) {
    size_t count = gradient_.points.size();
    // The new stop goes in front of the current one. With three stops, row 2 inserts at index 1,
    // and the add row gives index 3, which appends.
    size_t at = std::min(size_t(std::max(currentIndex(), 0)), count);
    predicate::Point point;
    // A new first or last stop of numbers becomes the end the others are spread from: it needs a value.
    if (gradient_.kind != Gradient::List && count > 0 && (at == 0 || at == count))
        point.value = predicate::endStopValue(gradient_, at == 0, values_);
    gradient_.points.insert(gradient_.points.begin() + std::ptrdiff_t(at), point);
    gradient_.spreadValues(true);
    // The text index is derived from the stops, so a List needs it rebuilt once positions have
    // shifted.
    if (gradient_.kind == Gradient::List)
        gradient_.rebuildTextIndex();
    refreshRows();
}

void TformGradient::actionRemoveOnClick(TObject*) {
    std::vector<int> rows;
    // Rows are collected from the bottom up, so that erasing one leaves the numbers of the rest
    // valid: with rows 2 and 4 checked, index 3 goes first and then index 1.
    for (int row = grid->RowCount() - 1; row >= 1; --row)
        if (grid->getChecks(row))
            rows.push_back(row);
    // Without check marks the current row is meant. If that is the add row, pointOfRow returns
    // null below and nothing is erased.
    if (rows.empty())
        rows.push_back(grid->Row());
    for (int row : rows)
        if (pointOfRow(row))
            gradient_.points.erase(gradient_.points.begin() + (row - 1));
    if (gradient_.kind == Gradient::List)
        gradient_.rebuildTextIndex();
    refreshRows();
}

void TformGradient::actionRemoveOnUpdate(TObject*) {
    // While an in-cell editor has the focus, keys such as Delete belong to its text, so the
    // actions set below are switched off.
    bool editing = editNumber->Focused() || editText->Focused();
    int n = int(gradient_.points.size());
    int i = currentIndex();
    bool hasPoint = !editing && i >= 0 && i < n;
    actionRemove->Enabled = hasPoint;
    actionMoveUp->Enabled = hasPoint && n > 1 && i > 0;
    actionMoveDown->Enabled = hasPoint && n > 1 && i < n - 1;
    // The values of a Continuous gradient follow from the order of its stops, and
    // actionSortOnExecute has no case for that kind.
    actionSort->Enabled = !editing && gradient_.kind != Gradient::Continuous;
    actionClear->Enabled = !editing && n > 0;
    syncButtons();
}

// The buttons call Execute through their own OnClick and are not linked to the actions, so the
// enabled state has to be copied over by hand.
void TformGradient::syncButtons() {
    for (auto [button, action] : bound_)
        button->SetEnabled(action->Enabled);
}

void TformGradient::actionMoveUpOnClick(TObject*) {
    int i = currentIndex();
    // Turns away the first stop, which has nothing above it, as well as the header (-1) and the
    // add row (index equal to the count).
    if (i <= 0 || i >= int(gradient_.points.size()))
        return;
    // The whole stop moves, with colour, value and text; for the number kinds spreadValues then
    // works on the new order.
    std::swap(gradient_.points[size_t(i)], gradient_.points[size_t(i - 1)]);
    if (gradient_.kind == Gradient::List)
        gradient_.rebuildTextIndex();
    else
        gradient_.spreadValues(false);
    // The current row follows the moved stop, so repeated use carries the same stop further up.
    grid->SetRow(grid->Row() - 1);
    grid->UpdateView();
    gradientBox->Invalidate();
}

void TformGradient::actionMoveDownOnClick(TObject*) {
    int i = currentIndex();
    // The last stop has no neighbour below and the add row has no stop; both end here.
    if (i < 0 || i + 1 >= int(gradient_.points.size()))
        return;
    std::swap(gradient_.points[size_t(i)], gradient_.points[size_t(i + 1)]);
    if (gradient_.kind == Gradient::List)
        gradient_.rebuildTextIndex();
    else
        gradient_.spreadValues(false);
    grid->SetRow(grid->Row() + 1);
    grid->UpdateView();
    gradientBox->Invalidate();
}

void TformGradient::actionSortOnExecute(TObject*) {
    std::vector<predicate::Point>& points = gradient_.points;
    if (gradient_.kind == Gradient::List) {
        std::sort(points.begin(), points.end(), [](const predicate::Point& a, const predicate::Point& b) {
            // Stops without a text come first. Two empty ones count as equal, which std::sort
            // needs for a consistent order.
            if (a.text.empty() || b.text.empty())
                return a.text.empty() && !b.text.empty();
            return xls::textLess(std::u16string_view(a.text.c_str(), size_t(a.text.Length())),
                                 std::u16string_view(b.text.c_str(), size_t(b.text.Length())));
        });
        gradient_.rebuildTextIndex();
    } else if (gradient_.kind == Gradient::Discreet) {
        // Stops without a value carry the largest number: they come last.
        std::sort(points.begin(), points.end(),
                  [](const predicate::Point& a, const predicate::Point& b) { return a.value < b.value; });
    }
    refreshRows();
}

void TformGradient::actionClearOnExecute(TObject*) {
    gradient_.points.clear();
    // With no stops left the text index is simply empty too, whatever the kind, and the grid falls
    // back to header and add row.
    gradient_.textIndex.clear();
    refreshRows();
}

void TformGradient::actionUpdateFromModelOnClick(TObject*) {
    // Values are taken in the form the chosen kind uses; unlike updateFromModel, this path does
    // not pass the column's kind.
    if (gradient_.kind == Gradient::List)
        valuesFromTexts();
    else
        valuesFromNumbers();
    refreshRows();
}

void TformGradient::actionPresetsOnExecute(TObject*) {
    buttonGradientMenu->DropDown();
}

void TformGradient::actionUpdateColorsOnExecute(TObject*) {
    // Passes the gradient being edited, not the one stored in the column, so its colours can be
    // seen on the model before OK.
    updateModelColors(column_, gradient_, selector_);
}

void TformGradient::updateFromModel() {
    // The namespace must be spelled out here and in the two methods below: the member of the same
    // name hides the free function.
    predicate::updateFromModel(gradient_, columnKind_, values_);
}

void TformGradient::valuesFromNumbers() {
    predicate::valuesFromNumbers(gradient_, values_);
}

void TformGradient::valuesFromTexts() {
    predicate::valuesFromTexts(gradient_, values_);
}

// ---- the kind and the in-cell editors

void TformGradient::comboTypeOnClick(TObject*) {
    gradient_.kind = comboType->ItemIndex();
    // The number kinds don't rebuild the index after their edits, so it may be out of date when
    // the user switches to List.
    if (gradient_.kind == Gradient::List)
        gradient_.rebuildTextIndex();
    panelBox->SetVisible(gradient_.kind != Gradient::List);
    setColumnEditor();
    gradientBox->Invalidate();
    grid->UpdateView();
}

void TformGradient::editOnEnter(TObject*) {
    // Enter and Esc belong to the editor while it is open.
    buttonOk->Default = false;
    buttonCancel->Cancel = false;
}

// Undoes editOnEnter. Both exit handlers call it before anything else, so the early returns can't
// leave OK and Cancel without their keys.
void TformGradient::endEditing() {
    buttonOk->Default = true;
    buttonCancel->Cancel = true;
}

void TformGradient::editNumberOnExit(TObject*) {
    endEditing();
    // Leaving an untouched editor must change nothing: on the add row, ensurePoint below would
    // otherwise append a stop.
    if (!editNumber->Modified)
        return;
    // The one editor serves the whole column, so the flag is cleared before it opens on another
    // cell.
    editNumber->Modified = false;
    double value = editNumber->get_value();
    if (!std::isfinite(value)) { // a figure too long for a double keeps what the stop had
        refreshRows();
        return;
    }
    ensurePoint(-1).value = value;
    // A changed end value moves the values spread between the ends, so they are worked out again
    // before the rows are redrawn.
    gradient_.spreadValues(false);
    refreshRows();
}

void TformGradient::editTextOnExit(TObject*) {
    endEditing();
    if (!editText->Modified)
        return;
    editText->Modified = false;
    ensurePoint(-1).text = editText->Text();
    gradient_.rebuildTextIndex();
    refreshRows();
}

// ---- presets and random colours

void TformGradient::menuItemOnMeasureItem(TObject*, TCanvas*, int& width, int&) {
    // Sets the width alone; the height keeps the value passed in.
    width = 150;
}

void TformGradient::menuItemOnDrawItem(TObject* sender, TCanvas* canvas, const TRect& rect, bool) {
    size_t index = size_t(static_cast<TMenuItem*>(sender)->Tag);
    if (index >= presets_.size())
        return;
    TRect r = rect;
    // Each pass draws a frame one pixel wide and shrinks the rectangle by one pixel on every side,
    // so an area of 150 by 20 leaves 146 by 16 for the gradient.
    for (int i = 0; i < 2; ++i) {
        canvas->FrameRect(r);
        InflateRect(&r, -1, -1);
    }
    predicate::drawGradientCell(canvas, r, presets_[index]);
}

void TformGradient::menuItemOnClick(TObject* sender) {
    size_t index = size_t(static_cast<TMenuItem*>(sender)->Tag);
    if (index >= presets_.size())
        return;
    // The preset supplies colours and has no values of its own, so values and text index are
    // derived again from the resulting stops.
    gradient_.recolorFrom(presets_[index]);
    gradient_.spreadValues(false);
    gradient_.rebuildTextIndex();
    refreshRows();
}

void TformGradient::itemRandomOnClick(TObject* sender) {
    if (gradient_.points.empty())
        return;
    std::srand(unsigned(std::time(nullptr)));
    // The first hue is 0..359 degrees. Both random items share this handler, and the sender tells
    // which was chosen.
    applyRandomColors(std::rand() % 360, sender == itemRandomPastel);
}

float TformGradient::randomLightness(int i, int n) {
    // From 9 stops on, neighbouring hues lie close together (12 stops are 30 degrees apart), and
    // alternating lightness sets them apart: even indexes get 0.52, odd ones 0.4. From 15 to 24
    // three levels take turns; other counts use 0.5 throughout.
    if (n >= 9 && n <= 14)
        return i % 2 ? 0.4f : 0.52f;
    if (n >= 15 && n <= 24) {
        const float byThird[] = {0.4f, 0.5f, 0.75f};
        return byThird[i % 3];
    }
    return 0.5f;
}

ColorWord TformGradient::randomColor(float hue, float lightness, bool pastel) {
    double h = double(hue) / 360, l = double(lightness);
    // Hue 120 at lightness 0.5 gives q = 1 and p = 0; green is then looked up at 1/3 and is full,
    // while red at 2/3 and blue at 0 are none, so the word is 0xFF00FF00.
    double q = l < 0.5 ? l * 2 : 1; // saturation 1
    double p = 2 * l - q;
    uint32_t red = byteOf(hueChannel(p, q, h + 1.0 / 3));
    uint32_t green = byteOf(hueChannel(p, q, h));
    uint32_t blue = byteOf(hueChannel(p, q, h - 1.0 / 3));
    // The conversion's red lands in the word's blue byte and its blue in the red byte.
    ColorWord colour = blue | green << 8 | red << 16;
    if (pastel)
        colour = ColorWord(blend_colors(TColorOf(colour), TColorOf(0xFFFFFF), 0)) & 0xFFFFFF;
    return colour | 0xFF000000;
}

void TformGradient::applyRandomColors(int h0, bool pastel) {
    int n = int(gradient_.points.size());
    if (n == 0)
        return;
    float step = 360.0f / float(n);
    for (int i = 0; i < n; ++i) {
        float hue = float(h0) + float(i) * step;
        // The start is below 360 and the added steps stay below 360 too, so one subtraction is
        // enough. Four stops from 300 get 300, 30, 120 and 210.
        if (hue > 360)
            hue -= 360;
        gradient_.points[size_t(i)].colour = randomColor(hue, randomLightness(i, n), pastel);
    }
    // Only colours changed, so the row count, the check marks and the text index can stay and a
    // redraw is enough.
    gradientBox->Invalidate();
    grid->UpdateView();
}
