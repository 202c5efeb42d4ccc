/*
 * Runs the report preview: a grid showing the report's sheet, a toolbar, and a side panel with the
 * report options. A changed option is written to both definition and settings, and then leads to a
 * new run, a repaint or just an update of the enabled controls. regenerate is the centre of it: it
 * runs the definition, expands and sorts the rows and reloads the grid, in that order. Toolbar,
 * menus and keys share one set of actions, whose commands run inside guarded, so errors end there.
 * Other commands carry the report over to the model, as selection, colours and visibility, or
 * write it to an Excel file.
 */
#include "windows/Gui_preview.h"

#include "objects/info/Object_info.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Sysutils.h"
#include "plugin/frame/Guard.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "plugin/frame/Winlib.h"
#include "report/engine/Excel_writer.h"
#include "report/engine/Report_colors.h"
#include "report/engine/Shell_open.h"
#include "report/model/Exporter.h"
#include "windows/Report_images.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/util/Zk_captionpanel.h"

#include <algorithm>
#include <exception>

namespace gui {

namespace {

constexpr const char16_t* ProgressCaption = u"Metrolis";
constexpr const char16_t* FilePrefix = u"ML_";

// The five report themes with the level-3 fill of each (COLORREF).
struct ThemeItem {
    const char* key;
    uint32_t colour;
};
// The position in this table is the theme's value: optionChanged casts the combo's index to
// ThemePalette and loadOptions casts it back. The order must therefore follow that enum.
constexpr ThemeItem Themes[] = {
    {"text.Green", 0x9BD7C4},  {"text.Blue", 0xD7B395}, {"text.Red", 0x9496DA},
    {"text.Orange", 0x8FBFFA}, {"text.Teal", 0xDCCD92},
};

// The views of the workbook's pictures, each with its view number.
struct ViewItem {
    const char* key;
    exporter::ViewKind view;
};
// Here the order is free, since the combo's index is turned into a view through this table and
// back through viewIndex. The first entry is also the one shown for an unknown view.
constexpr ViewItem Views[] = {
    {"text.Current", exporter::ViewKind::Current},     {"text.Default", exporter::ViewKind::Default},
    {"text.Isometric", exporter::ViewKind::Isometric}, {"text.Facades", exporter::ViewKind::Facades},
    {"text.Oblique", exporter::ViewKind::Oblique},
};

constexpr int ExpandLevels = 8; // the spin edit's 1 to 8

// Hides Pelorin's progress bar when the work ends, by an exception too.
class ProgressBarShown {
public:
    // Does not show the bar, so it can stand ahead of the code that decides whether a bar is
    // wanted; hiding one that was never shown is part of the normal course in regenerate.
    explicit ProgressBarShown(int32_t pluginId) : pluginId_(pluginId) {}
    ~ProgressBarShown() { show_progress_bar(pluginId_, false, 0, nullptr); }
    // A copy would hide the bar when the copy dies, while the work is still going on.
    ProgressBarShown(const ProgressBarShown&) = delete;
    ProgressBarShown& operator=(const ProgressBarShown&) = delete;

private:
    int32_t pluginId_;
};

// One colour batch of the object-information cache: Pelorin redraws once, when the outermost ends.
class ColourBatch {
public:
    // Meant as a local variable around a group of colour changes: the destructor closes the batch
    // on an early return or an exception too, so begin and end stay paired.
    ColourBatch() { objects::info().beginColors(); }
    ~ColourBatch() { objects::info().endColors(); }
    ColourBatch(const ColourBatch&) = delete;
    ColourBatch& operator=(const ColourBatch&) = delete;
};

// Inside a batch the redraw is left to the batch's end. Without the test, a loop that colours
// thousands of objects would ask for a redraw for each of them.
void redrawUnlessBatched(int32_t pluginId) {
    if (objects::info().colorBatch == 0)
        invalidate(pluginId);
}

// Climbs from the parent upwards, so a node does not count as below itself and callers must test
// for that case. The cost is the node's depth, not the size of the tree.
bool isBelow(const Smp_Node* node, const Smp_Node* ancestor) {
    for (const Smp_Node* p = node->parent; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// The parent is the owner too, so the check box is freed with it. The caption is a text key such
// as text.Distinct, to be replaced by the translation.
TCheckBox* makeCheck(TWinControl* parent, const char16_t* name, const char16_t* caption, int top) {
    auto* check = new TCheckBox(parent);
    check->SetName(name);
    check->SetParent(parent);
    check->SetCaption(caption);
    check->SetBounds(12, top, 225, 19);
    check->SetParentColor(true); // on the sheet's face, whatever the skin
    return check;
}

TLabel* makeLabel(TWinControl* parent, const char16_t* name, const char16_t* caption, int left, int top,
                  int width) {
    auto* label = new TLabel(parent);
    label->SetName(name);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 16);
    return label;
}

// A thin sunken line under a heading of the options panel.
void makeLine(TWinControl* parent, int top) {
    auto* line = new TPanel(parent);
    line->SetParent(parent);
    line->BevelOuter = bvLowered;
    line->ShowCaption = false;
    line->SetBounds(8, top, 229, 2);
}

// A labelled drop-down on a white strip of the options panel: white on the sheet's light face in every
// theme, not a dark strip in a dark theme.
TComboBox* makeComboStrip(TWinControl* page, const char16_t* panelName, ZK_Panel*& panel,
                          const char16_t* labelName, const char16_t* caption, TLabel*& label,
                          const char16_t* comboName, TComboBoxStyle style, int top) {
    // The strip takes the sheet's colour, as the labels and check boxes around it do in every theme.
    panel = make_panel(page, page, panelName, alNone);
    panel->Tag = -1;
    panel->SetBounds(8, top, 229, 26);
    // Within the strip of 229 pixels the label takes 22 to 72 and the combo 76 to 226.
    // fitOptionsPanel moves the combo later, when the real width of the labels is known.
    label = makeLabel(panel, labelName, caption, 22, 5, 50);
    auto* combo = new TComboBox(panel);
    combo->SetName(comboName);
    combo->SetParent(panel);
    combo->Style = style;
    combo->ItemHeight = 20;
    combo->SetBounds(76, 1, 150, 24);
    return combo;
}

} // namespace

void TformPreview::guarded(const char* what, const std::function<void()>& command) {
    // An error of the program ends the command here: Pelorin's message loop must never see it.
    cpp::guarded(what, command, {plugin ? plugin->pluginId : 0, ProgressCaption});
}

// The order of the steps matters. The controls must exist before the grid and the lists are
// filled, and the option events are attached near the end, so that setting up is not taken for
// changes by the user. As sheet is initialised from definition, definition must be declared before
// it in the class.
TformPreview::TformPreview(ReportContext& context)
    : plugin(&context.pluginBase()), definition(context.reportDefinition()),
      settings(context.previewSettings()), sheet(definition.sheet) {
    SetName(u"framePreview");
    BorderStyle = bsNone;
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    SetBounds(0, 0, 650, 500);
    buildControls();
    setupGrid();
    reloadGrid();
    showOptionsPanel();
    fillLists();
    grid->setOneLineList(settings.singleLine);
    actionSingleLine->Checked = settings.singleLine;
    actionAutoSelect->Checked = settings.autoSelect;
    buttonAutoSelect->SetDown(settings.autoSelect);
    pageOptions->SetActivePage(sheetReport);
    attachOptionEvents();
    updateControls();
}

TformPreview::~TformPreview() {
    // The grid goes with the frame's components; it must not reach the sheet's rows or the fonts after
    // they are gone.
    grid->ClearRoots();
    grid->setTables(ZK_standard_grid::DefaultFontTable, ZK_standard_grid::DefaultTextElemTable);
    // The fonts belong to the frame, not to the grid, and may go now that the grid is back on its
    // default tables. Deleting a null font does nothing.
    for (ZK_FONT& slot : fonts_)
        delete slot.font;
    delete boldFont_.font;
}

// Builds the actions first, because the buttons and menus below copy captions and hints from them
// and the options panel needs actionSave. Positions in the top bar are provisional;
// fitOptionsPanel sets them when the frame is shown.
void TformPreview::buildControls() {
    actions = new TActionList(this);
    // Makes one command from a member function. The pointer to it is captured by value, since the
    // handler lives on long after this function has returned.
    auto action = [this](const char16_t* name, const char16_t* caption, const char16_t* hint, TShortCut key,
                         void (TformPreview::*run)()) {
        // The actions belong to the frame, so that the dialog's translation walk finds them.
        auto* a = new TAction(this);
        a->SetName(name);
        a->Caption = caption;
        a->Hint = hint;
        a->ShortCut = key;
        // Wrapped here once, so a command is guarded in the same way whether a key, a menu item or
        // a button starts it.
        a->OnExecute = [this, run](TObject*) {
            guarded("report preview command", [&] { (this->*run)(); });
        };
        a->SetActionList(actions);
        return a;
    };
    actionRegenerate = action(u"actionRegenerate", u"text.RefreshPreview", u"text.RefreshPreview",
                              ShortCut('R', ssCtrl), &TformPreview::regenerate);
    actionSave = action(u"actionSave", u"text.SaveToFile", u"text.SaveToFile", ShortCut('E', ssCtrl),
                        &TformPreview::saveToExcel);
    actionOptions = action(u"actionOptions", u"text.AdditionalOptions", u"text.AdditionalOptions",
                           ShortCut('O', ssCtrl), &TformPreview::toggleOptionsPanel);
    actionAdjustColWidths = action(u"actionAdjustColWidths", u"text.AdjustColWidths", u"text.AdjustColWidths",
                                   ShortCut('W', ssCtrl), &TformPreview::adjustColumnWidths);
    // A shortcut of 0 means that the command has no key.
    actionSingleLine = action(u"actionSingleLine", u"text.SingleLine", u"text.SingleLine", 0,
                              &TformPreview::toggleSingleLine);
    actionExpand = action(u"actionExpand", u"text.ExpandAll", u"text.ExpandAll",
                          ShortCut('E', ssCtrl | ssShift), &TformPreview::expandAll);
    actionCollapse = action(u"actionCollapse", u"text.CollapseAll", u"text.CollapseAll",
                            ShortCut('C', ssCtrl | ssShift), &TformPreview::collapseAll);
    // The commands of the toolbar and its drop-downs have keys of their own too, shown in their hints
    // and menu items, so that the keyboard reaches each of them.
    actionAutoSelect = action(u"actionAutoSelect", u"text.AutoSelect", u"text.AutoSelect",
                              ShortCut('A', ssCtrl | ssShift), &TformPreview::toggleAutoSelect);
    actionUpdateColors = action(u"actionUpdateColors", u"text.UpdateModel", u"text.UpdateModelHint",
                                ShortCut('U', ssCtrl), &TformPreview::updateModel);
    actionRestoreDefaultColors = action(u"actionRestoreDefaultColors", u"text.RestoreDefaultColors", u"",
                                        ShortCut('U', ssCtrl | ssShift), &TformPreview::restoreDefaultColors);
    actionRestoreDefault =
        action(u"actionRestoreDefault", u"text.RestoreDefaultSettings", u"text.RestoreDefaultSettings",
               ShortCut('D', ssCtrl | ssShift), &TformPreview::restoreDefaultSettings);

    panelTop = make_panel(this, this, u"panelTop", alTop);
    panelTop->SetHeight(35);
    panelTop->BorderWidth = 3;
    auto button = [this](const char16_t* name, TAction* a) {
        auto* b = new TButton(panelTop);
        b->SetName(name);
        b->SetParent(panelTop);
        b->Action = a;
        b->SetCaption(a->Caption);
        b->Hint = a->Hint;
        return b;
    };
    // For commands that switch something on and off. In the VCL a non-zero group with AllowAllUp
    // lets a speed button stay down and come up again by itself; the two toggles use groups 2 and
    // 3, as in one shared group pressing one would release the other.
    auto toggle = [this](const char16_t* name, TAction* a, int group) {
        auto* b = new TSpeedButton(panelTop);
        b->SetName(name);
        b->SetParent(panelTop);
        b->GroupIndex = group;
        b->AllowAllUp = true;
        b->SetCaption(a->Caption);
        b->Hint = a->Hint;
        b->HintShortCut = a->ShortCut;
        // The button runs the action by hand instead of being linked to it, which is also why
        // caption, hint and shortcut are copied over above.
        b->OnClick = [a](TObject*) {
            a->Execute();
        };
        return b;
    };
    // The drop-down buttons' menus run the same actions as the grid's context menu.
    auto menu = [this](const char16_t* name, std::initializer_list<TAction*> items) {
        // A null entry in items stands for a separator: it gets the caption "-", which the VCL
        // draws as a line, and no action.
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        for (TAction* a : items) {
            // Owned by the frame, so that the dialog's translation walk finds them.
            auto* item = new TMenuItem(this);
            item->Caption = a ? a->Caption : u"-";
            item->Action = a;
            m->Items()->Add(item);
        }
        return m;
    };
    popupUpdateColors = menu(u"popupUpdateColors", {actionRestoreDefaultColors});
    popupGrid = menu(u"popupGrid", {actionAdjustColWidths, actionSingleLine, actionExpand, actionCollapse});
    auto dropDownButton = [this](const char16_t* name, TcxButtonKind kind, TPopupMenu* dropDown) {
        auto* b = new TcxButton(panelTop);
        b->SetName(name);
        b->SetParent(panelTop);
        b->Kind = kind;
        b->DropDownMenu = dropDown;
        return b;
    };
    buttonRegenerate = button(u"buttonRegenerate", actionRegenerate);
    // The button's face runs actionUpdateColors, while its arrow opens the menu with the command
    // that restores the default colours.
    buttonUpdateColors = dropDownButton(u"buttonUpdateColors", cxbkDropDownButton, popupUpdateColors);
    buttonUpdateColors->Action = actionUpdateColors;
    buttonUpdateColors->SetCaption(actionUpdateColors->Caption);
    buttonUpdateColors->Hint = actionUpdateColors->Hint;
    buttonAutoSelect = toggle(u"buttonAutoSelect", actionAutoSelect, 2);
    buttonSave = button(u"buttonSave", actionSave);
    // Has no action of its own, since its purpose is to open the menu; the hint therefore has to
    // be set by hand.
    buttonGridOptions = dropDownButton(u"buttonGridOptions", cxbkDropDown, popupGrid);
    buttonGridOptions->Hint = u"text.GridOptions";
    labelExpandToLevel = makeLabel(panelTop, u"labelExpandToLevel", u"text.ExpandToLevelColon", 0, 10, 90);
    spinExpandLevel = new TcxSpinEdit(panelTop);
    spinExpandLevel->SetName(u"spinExpandLevel");
    spinExpandLevel->SetParent(panelTop);
    spinExpandLevel->Properties.MinValue = 1;
    spinExpandLevel->Properties.MaxValue = ExpandLevels;
    // The stored level may lie above the spin edit's range (all levels by default): the edit shows its
    // maximum, and the setting changes only when the user changes the level.
    spinExpandLevel->SetValue(settings.expandLevel + 1);
    // Attached after the value is set. The other way round, showing a stored level above 8 would
    // come in as a change and overwrite the setting with the clamped value.
    spinExpandLevel->Properties.OnChange = [this](TObject*) {
        guarded("expand level", [this] { changeExpandLevel(); });
    };
    labelExpandToLevel->SetFocusControl(spinExpandLevel);
    buttonOptions = toggle(u"buttonOptions", actionOptions, 3);
    buttonDefault = button(u"buttonDefault", actionRestoreDefault);
    images = new TImageList(this);
    images->SetName(u"images");
    drawPreviewImages(*images);
    buttonOptions->Images = images;
    buttonOptions->ImageIndex = OptionsImage;
    buttonDefault->Images = images;
    buttonDefault->ImageIndex = RestoreDefaultImage;
    buttonSave->Images = images;
    buttonSave->ImageIndex = SaveImage;
    buttonGridOptions->Images = images;
    buttonGridOptions->ImageIndex = GridOptionsImage;

    panelOptions = make_panel(this, this, u"panelOptions", alRight);
    panelOptions->SetWidth(255);
    splitter = new ZK_splitter(this);
    splitter->SetName(u"splitter");
    splitter->SetParent(this);
    splitter->SetAlign(alRight);
    splitter->SetWidth(6);
    splitter->Beveled = true;
    pageOptions = new TcxPageControl(panelOptions);
    pageOptions->SetName(u"pageOptions");
    pageOptions->SetParent(panelOptions);
    pageOptions->SetAlign(alClient);
    pageOptions->LookAndFeel.SkinName = u"Office2013LightGray";
    sheetReport = new TcxTabSheet(pageOptions);
    sheetReport->SetName(u"sheetReport");
    sheetReport->SetCaption(u"text.Report");
    sheetReport->SetPageControl(pageOptions);
    buildOptionsPanel();

    grid = new ZK_tree_grid(this);
    grid->SetName(u"grid");
    grid->SetParent(this);
    grid->SetAlign(alClient);
    grid->SetTabOrder(0); // the page's content: the keys reach it first when the page is shown

    popupMenu = menu(u"popupMenu",
                     {actionRegenerate, actionSave, nullptr, actionAdjustColWidths, actionSingleLine,
                      actionExpand, actionCollapse, nullptr, actionUpdateColors, actionRestoreDefaultColors});
    grid->PopupMenu = popupMenu;
}

// The variable top runs down the page, and each step adds to it within the call that uses it:
// heading at 8, line at 26, check boxes at 32, 53, 74 and 95, next heading at 125. A control put
// in between moves all those after it.
void TformPreview::buildOptionsPanel() {
    TWinControl* page = sheetReport;
    int top = 8;
    labelOptions = makeLabel(page, u"labelOptions", u"text.AdditionalOptionsColon", 8, top, 225);
    makeLine(page, top += 18);
    checkDistinct = makeCheck(page, u"checkDistinct", u"text.Distinct", top += 6);
    checkColumnCount = makeCheck(page, u"checkColumnCount", u"text.AddCountColumn", top += 21);
    checkSpacing = makeCheck(page, u"checkSpacing", u"text.SpacingBetweenGroups", top += 21);
    checkSummaryOnTop = makeCheck(page, u"checkSummaryOnTop", u"text.SummaryOnTop", top += 21);
    labelColorOptions = makeLabel(page, u"labelColorOptions", u"text.ColorOptionsColon", 8, top += 30, 225);
    makeLine(page, top += 18);
    checkUseUserColors = makeCheck(page, u"checkUseUserColors", u"text.UseColors", top += 6);
    checkUseThemeColors = makeCheck(page, u"checkUseThemeColors", u"text.UseThemeColors", top += 21);
    comboTheme = makeComboStrip(page, u"panelTheme", panelTheme, u"labelTheme", u"text.ThemeColon",
                                labelTheme, u"comboTheme", csOwnerDrawFixed, top += 23);
    comboTheme->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
        // A swatch of the theme's fill before its name.
        TCanvas* canvas = comboTheme->Canvas();
        // The canvas lives on between paints: the last item's name left its brush clear.
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(rect);
        // The combo may ask for index -1 when no theme is chosen; then the cleared background is
        // all there is to draw.
        if (index < 0 || index >= int(std::size(Themes)))
            return;
        TRect swatch(rect.left + 3, rect.top + 3, rect.left + 25, rect.bottom - 3);
        canvas->Brush()->SetColor(TColor(Themes[index].colour));
        canvas->FillRect(swatch);
        // The brush still holds the swatch's colour, and TextOut would paint it behind the name.
        canvas->Brush()->SetStyle(bsClear);
        // Centres the name vertically: text 14 high in an item 20 high starts 3 below its top.
        // Measuring the fixed sample "Xy", with a tall letter and a descender, puts all names at
        // the same height.
        canvas->TextOut(rect.left + 30, rect.top + (rect.Height() - canvas->TextHeight(u"Xy")) / 2,
                        comboTheme->Items()->Get(index));
    };
    labelModelImages = makeLabel(page, u"labelModelImages", u"text.Views", 8, top += 36, 225);
    makeLine(page, top += 18);
    checkAddViews = makeCheck(page, u"checkAddViews", u"text.AddViews", top += 6);
    comboView = makeComboStrip(page, u"panelModelImages", panelModelImages, u"labelView", u"text.Type",
                               labelView, u"comboView", csDropDownList, top += 23);
    checkViewsOnSeparateSheet =
        makeCheck(page, u"checkViewsOnSeparateSheet", u"text.ViewsOnSeparateSheet", top += 30);
    buttonSaveToFile = new TButton(page);
    buttonSaveToFile->SetName(u"buttonSaveToFile");
    buttonSaveToFile->SetParent(page);
    buttonSaveToFile->Action = actionSave;
    buttonSaveToFile->SetCaption(actionSave->Caption);
    buttonSaveToFile->SetBounds(12, top += 34, 180, 25);
}

// Clearing a list loses its selection, so both indexes are read first and set again afterwards.
// This lets the method be run again to renew the texts; on the first call there is nothing chosen
// and it stays that way.
void TformPreview::fillLists() {
    int view = comboView->ItemIndex(), theme = comboTheme->ItemIndex();
    comboView->Items()->Clear();
    for (const ViewItem& v : Views)
        comboView->Items()->Add(cpp::getTextString(*plugin, v.key));
    comboView->SetItemIndex(view);
    comboTheme->Items()->Clear();
    for (const ThemeItem& t : Themes)
        comboTheme->Items()->Add(cpp::getTextString(*plugin, t.key));
    comboTheme->SetItemIndex(theme);
}

// All the options share one handler, which tells them apart by the sender. A new option control
// has to be added here, in detachOptionEvents, in loadOptions and in optionChanged.
void TformPreview::attachOptionEvents() {
    auto changed = [this](TObject* sender) {
        guarded("report option", [&] { optionChanged(sender); });
    };
    for (TCheckBox* c : {checkDistinct, checkColumnCount, checkSpacing, checkSummaryOnTop, checkUseUserColors,
                         checkUseThemeColors, checkAddViews, checkViewsOnSeparateSheet})
        c->OnClick = changed;
    comboTheme->OnChange = changed;
    comboView->OnChange = changed;
}

// Setting Checked from code fires OnClick in the VCL just as a mouse click does. Without this,
// loadOptions would run optionChanged for each box that changes and could start several report
// runs.
void TformPreview::detachOptionEvents() {
    for (TCheckBox* c : {checkDistinct, checkColumnCount, checkSpacing, checkSummaryOnTop, checkUseUserColors,
                         checkUseThemeColors, checkAddViews, checkViewsOnSeparateSheet})
        c->OnClick = nullptr;
    comboTheme->OnChange = nullptr;
    comboView->OnChange = nullptr;
}

// Copies the definition into the controls, with the events off while it does so. With post set,
// the new run is requested by message and starts once the present command has returned to the
// message loop.
void TformPreview::loadOptions(bool post) {
    detachOptionEvents();
    checkDistinct->SetChecked(definition.Distinct);
    checkColumnCount->SetChecked(definition.AddColumnCount);
    checkSpacing->SetChecked(definition.ExtraSpacing);
    checkSummaryOnTop->SetChecked(definition.SummaryOnTop);
    checkUseUserColors->SetChecked(definition.UseUserColors);
    checkUseThemeColors->SetChecked(definition.UseColors);
    // The enum value is the index in Themes, so no search is needed here, unlike for the view
    // below.
    comboTheme->SetItemIndex(int(definition.Theme));
    checkAddViews->SetChecked(definition.AddView);
    comboView->SetItemIndex(viewIndex(definition.View));
    checkViewsOnSeparateSheet->SetChecked(definition.ViewsOnSeparateSheet);
    attachOptionEvents();
    updateControls();
    if (post)
        postRegenerate();
}

// Finds the combo's position for a view. A view missing from the table gives 0, so the combo shows
// the first entry instead of none.
int TformPreview::viewIndex(exporter::ViewKind view) const {
    for (size_t i = 0; i < std::size(Views); ++i)
        if (Views[i].view == view)
            return int(i);
    return 0;
}

// Stores the changed option and then does the least work that makes it visible. The sender matches
// at most one branch, and a sender that matches none changes nothing.
void TformPreview::optionChanged(TObject* sender) {
    enum After { Regenerate, Repaint, Controls, Nothing } after = Nothing;
    // Answers whether the sender was this box, and if so stores its state in both places. The ||
    // chains below rely on this: they stop at the first match, so the remaining options are not
    // touched.
    auto check = [sender](TCheckBox* box, bool& option, bool& setting) {
        if (sender != box)
            return false;
        option = setting = box->Checked();
        return true;
    };
    if (check(checkDistinct, definition.Distinct, settings.previewDistinct) ||
        check(checkColumnCount, definition.AddColumnCount, settings.previewAddColumnCount) ||
        check(checkSpacing, definition.ExtraSpacing, settings.previewExtraSpacing) ||
        check(checkSummaryOnTop, definition.SummaryOnTop, settings.previewSummaryOnTop)) {
        // These options change which rows there are or how they are arranged, so the sheet has to
        // be made anew.
        after = Regenerate;
    } else if (check(checkUseUserColors, definition.UseUserColors, settings.previewUseUserColors) ||
               check(checkUseThemeColors, definition.UseColors, settings.previewUseThemeColors)) {
        // The rows stay as they are, so drawing them again is enough. The controls are updated
        // too, because the theme list is enabled by UseColors.
        after = Repaint;
    } else if (check(checkAddViews, definition.AddView, settings.previewAddView)) {
        after = Controls;
    } else if (check(checkViewsOnSeparateSheet, definition.ViewsOnSeparateSheet,
                     settings.previewViewsOnSeparateSheet)) {
        after = Nothing;
    } else if (sender == comboTheme && comboTheme->ItemIndex() >= 0) {
        // The branch is entered with an index of 0 or more, so that "nothing chosen", -1, is never
        // cast to a palette.
        definition.Theme = exporter::ThemePalette(comboTheme->ItemIndex());
        settings.previewTheme = definition.Theme;
        after = Regenerate;
    } else if (sender == comboView && comboView->ItemIndex() >= 0) {
        // The variable after keeps its starting value, Nothing: choosing another view leaves the
        // grid's rows alone.
        definition.View = Views[size_t(comboView->ItemIndex())].view;
        settings.previewViewType = definition.View;
    }
    switch (after) {
    case Regenerate:
        regenerate();
        break;
    case Repaint:
        grid->ForceRedraw();
        updateControls();
        break;
    case Controls:
        updateControls();
        break;
    case Nothing:
        break;
    }
}

// Puts a message in the queue and returns at once; the run happens in WndProc, outside whatever
// command is going on now.
void TformPreview::postRegenerate() {
    PostMessageW(Handle(), RegenerateMessage, 0, 0);
}

// Tests the flag when the message arrives, not when it was posted. Of several waiting messages,
// those that find nothing left to renew start no run. The message goes on to the base class either
// way.
void TformPreview::WndProc(TMessage& message) {
    if (message.Msg == RegenerateMessage && definition.needsRegeneration)
        guarded("report preview", [this] { regenerate(); });
    vcl::Frame::WndProc(message);
}

// The widths are worked out from the captions, so the layout waits until the frame is shown; at
// construction the captions still hold text keys.
void TformPreview::DoShow() {
    vcl::Frame::DoShow();
    fitOptionsPanel();
}

// Derives the enabled state of the controls from the definition alone, so it can be called at any
// time and as often as needed. It has to follow whatever changes needsRegeneration, UseColors or
// AddView.
void TformPreview::updateControls() {
    actionRegenerate->Enabled = definition.needsRegeneration;
    buttonRegenerate->SetEnabled(definition.needsRegeneration);
    comboTheme->SetEnabled(definition.UseColors);
    labelTheme->SetEnabled(definition.UseColors);
    comboView->SetEnabled(definition.AddView);
    labelView->SetEnabled(definition.AddView);
    checkViewsOnSeparateSheet->SetEnabled(definition.AddView);
}

// Makes the report's rows anew and shows them. It does not test needsRegeneration itself; callers
// that want to skip a needless run do that. A light run goes without progress bar and progress
// reports.
void TformPreview::regenerate() {
    int32_t id = plugin ? plugin->pluginId : 0;
    bool heavy = definition.isHeavy();
    {
        // The inner block ends the bar's life right after the run, before the rows are expanded,
        // sorted and loaded into the grid.
        ProgressBarShown progressBar(id);
        if (heavy) {
            show_progress_bar(id, true, 0, ProgressCaption);
            std::u16string text = cpp::getTextString(*plugin, "text.GeneratingPreview");
            if (!text.empty())
                update_progress_bar(id, 0, text.c_str(), 0, 0);
            // Keeps the grid from painting rows while the run is replacing them.
            grid->DenyRepaint();
        }
        // Raised before the run, so a failed run counts as well.
        ++runCount;
        try {
            if (heavy)
                definition.run([this](int32_t percent) { return reportProgress(percent); });
            else
                definition.run();
        } catch (...) {
            // The rows the grid knew are gone with the failed run: it must show the sheet as it is now.
            reloadGrid();
            updateControls();
            // Passed on after the grid has been put in order, so that guarded, further out, can
            // report it. The bar is hidden on the way.
            throw;
        }
    }
    // Expanding and sorting come before reloadGrid, so that the grid takes over the tree in its
    // final state.
    expandToLevel(settings.expandLevel);
    gradientColumns = definition.columns.hasGradientColors();
    sortRows();
    reloadGrid();
    updateControls();
}

// The grid is reloaded straight after the run is dropped, since it must not keep rows that are
// gone. With no run left, saveToExcel makes a new one before it writes.
void TformPreview::dropRows() {
    definition.dropRun();
    reloadGrid();
}

// Turns Pelorin's answer into true for going on and false for stopping, where 0 means stop. The
// answer is handed back to definition.run and to the Excel writer.
bool TformPreview::reportProgress(int32_t percent) {
    return update_progress_bar(plugin ? plugin->pluginId : 0, percent, nullptr, 0, 0) != 0;
}

// Selects in the model the objects of a row and of all the rows below it in the tree. A negative
// row stands for the grid's current one; a row without a node leaves the selection as it was.
void TformPreview::selectRowObjects(int row) {
    if (row < 0)
        row = grid->Row();
    Smp_Node* node = grid->getNode(row);
    if (!node)
        return;
    std::vector<uint64_t> ids;
    // Walks on in tree order until the first node outside the branch. For A with children B and C,
    // and D under C, it visits A, B, C and D and stops at A's next sibling. Rows with object id 0,
    // which stand for no object, are passed over.
    for (Smp_Node* n = node; n && (n == node || isBelow(n, node)); n = n->next_in_tree())
        if (uint64_t id = static_cast<xls::Row*>(n)->objectId)
            ids.push_back(id);
    int32_t id = plugin->pluginId;
    uint64_t all = get_all_objects_id(id);
    // The old selection is cleared first, openings included, so that the new one replaces it
    // instead of adding to it.
    select(id, all, false);
    unselect_openings(id, all);
    select_many(id, ids.data(), int32_t(ids.size()), 2);
    apply_select_rules(id);
    redrawUnlessBatched(id);
}

// The counterpart of selectRowObjects: it moves the grid to the row of the product now current in
// Pelorin. It does nothing while auto select is off or when the report has no row for that
// product.
void TformPreview::selectCurrentProductRow() {
    if (!settings.autoSelect)
        return;
    xls::Row* row = definition.findRow(get_current_product(plugin->pluginId));
    if (!row)
        return;
    // Moving to the row must not select its objects once more.
    TSelectCellEvent onSelect = std::move(grid->OnSelectCell);
    // A moved-from handler is not sure to be empty, so it is cleared explicitly.
    grid->OnSelectCell = nullptr;
    // The parents are opened first, because a row under a collapsed parent has no line in the grid
    // that could be selected.
    grid->expandParentNodes(row, false);
    grid->select_node(row, false);
    grid->OnSelectCell = std::move(onSelect);
}

// Builds the name from the loaded model's file: C:\Models\House.v2.ifc gives ML_House.v2. Both
// kinds of slash are taken as separators. With no model path the prefix alone is left.
UnicodeString TformPreview::proposedFileName() const {
    const char16_t* loaded = get_loaded_ifc_path(plugin->pluginId);
    std::u16string path = loaded ? loaded : u"";
    size_t slash = path.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    // Cuts at the last dot, so that earlier dots stay part of the name; a name without a dot is
    // kept whole.
    if (dot != std::u16string::npos)
        name.resize(dot);
    return UnicodeString(FilePrefix + name);
}

// Asks for a file name, writes the workbook and opens it.
void TformPreview::saveToExcel() {
    // No rows made from the loaded model (another file replaced theirs): the report is of this model.
    if (!definition.lastRun())
        regenerate();
    storeColumnWidths();
    int32_t id = plugin->pluginId;
    std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(this));
    UnicodeString extension = cpp::getTextString(*plugin, "extension.Excel");
    dialog->Options |= ofOverwritePrompt;
    // The VCL expects the shown text and the pattern with a bar between them; with the extension
    // xlsx the filter ends in "|*.xlsx".
    dialog->Filter = UnicodeString(cpp::getTextString(*plugin, "text.ExcelFiles") + u"|*.") + extension;
    dialog->DefaultExt = extension;
    dialog->FileName = proposedFileName();
    // Goes round again just when the file could not be created and the user wants another try; the
    // dialog then comes up anew. Cancelling it ends the loop, and errors of other kinds leave the
    // method for guarded.
    while (dialog->Execute()) {
        ProgressBarShown progressBar(id);
        show_progress_bar(id, true, 0, ProgressCaption);
        std::u16string text = cpp::getTextString(*plugin, "text.SavingToExcel");
        if (!text.empty())
            update_progress_bar(id, 0, text.c_str(), 0, 0);
        try {
            exporter::Excel excel(definition);
            excel.progressCallback = [this](int32_t percent) {
                return reportProgress(percent);
            };
            // The file is opened when write answers true. After a false answer the command ends
            // quietly, without a second dialog.
            if (excel.write(dialog->FileName))
                shellOpen(Handle(), dialog->FileName);
            return;
        } catch (const EFCreateError& e) {
            // The file may be open in another program, or its folder gone: the user may mend that or
            // choose another name.
            if (!askYesNo(plugin, "message.CantWriteFile", dialog->FileName.c_str(), e.Message))
                return;
        }
    }
}

// Gives the objects the report is about. updateModel uses it both for colouring by column and for
// deciding what stays visible.
std::vector<uint64_t> TformPreview::scopeIds() const {
    objects::Info& store = objects::info();
    int32_t mode = definition.selector.Mode;
    // Modes from All to Visible are answered by the store directly, and the others go through the
    // full selector. The range test depends on the order of these enumerators, so a new mode
    // placed between the two would take the direct way.
    if (mode >= predicate::All && mode <= predicate::Visible)
        return store.scopeIds(mode);
    std::vector<uint64_t> ids;
    store.filterObjects(ids, definition.selector);
    return ids;
}

// Makes the model look like the report: first the colours, then the visibility. The batch covers
// the whole method, so the model is not redrawn for each object.
void TformPreview::updateModel() {
    int32_t id = plugin->pluginId;
    uint64_t all = get_all_objects_id(id);
    ColourBatch batch;
    // Back to default colours first, or objects coloured by an earlier update that no longer match
    // would keep their old colour.
    set_object_default_color(id, all, false);
    std::vector<uint64_t> ids = scopeIds();
    // The tree decides which objects get their default colour and which a chosen one; the two
    // functions carry that out in Pelorin.
    exporter::colorObjectTree(
        definition.selector.include, [id](uint64_t object) { set_default_color(id, object); },
        [id](uint64_t object, const predicate::Color& colour) {
            set_object_color(id, object, colour.colour, false);
            redrawUnlessBatched(id);
        });
    // Comes after the colours of the selection tree, so where both colour an object, the column's
    // colour is the one set last.
    for (size_t i = 0; i < definition.columns.size(); ++i)
        colorObjectsByColumn(definition.columns[i], ids);
    // Hides everything and then shows the objects in scope one by one, so whatever lies outside
    // the report ends up hidden.
    set_object_visible(id, all, 0, false);
    for (uint64_t object : ids)
        set_object_visible(id, object, 1, false);
    redrawUnlessBatched(id);
}

// Resets colours alone; objects hidden by updateModel stay hidden.
void TformPreview::restoreDefaultColors() {
    ColourBatch batch;
    set_object_default_color(plugin->pluginId, get_all_objects_id(plugin->pluginId), false);
}

// The definition is reset first, because loadOptions reads the controls' new states from it and
// then requests the new run.
void TformPreview::restoreDefaultSettings() {
    definition.restoreDefaults();
    loadOptions(true);
}

// Flips the stored flag and leaves the rest to showOptionsPanel, which the constructor also uses
// to bring the panel into the remembered state.
void TformPreview::toggleOptionsPanel() {
    settings.panelOptionsVisible = !settings.panelOptionsVisible;
    showOptionsPanel();
}

void TformPreview::showOptionsPanel() {
    bool visible = settings.panelOptionsVisible;
    actionOptions->Checked = visible;
    panelOptions->SetVisible(visible);
    splitter->SetVisible(visible);
    buttonOptions->SetDown(visible);
    // Panel and splitter are both aligned right, and the VCL orders such controls by their
    // position. Setting the splitter just left of the panel keeps it between grid and panel;
    // otherwise it could end up at the outer edge.
    if (visible)
        splitter->SetLeft(panelOptions->Left() - splitter->Width());
}

void TformPreview::fitOptionsPanel() {
    // The top bar: each button as wide as its caption; the save, options and defaults buttons show only
    // their image, with their text as hint.
    for (TControl* c :
         std::initializer_list<TControl*>{buttonSave, buttonGridOptions, buttonOptions, buttonDefault})
        c->SetCaption(u"");
    int left = 3;
    // Puts a control at the running position and moves on by its width and a gap of 4, so the
    // order of the calls is the order on the bar.
    auto place = [&left](TControl* c, int width) {
        c->SetBounds(left, 5, width, 25);
        left += width + 4;
    };
    auto captionWidth = [](TControl* c) {
        // An estimate of 6 pixels a character plus 20 for the margins, but at least 44: 12
        // characters give 92, while 3 would give 38 and so get 44.
        return std::max(44, int(c->Caption().size()) * 6 + 20);
    };
    place(buttonRegenerate, captionWidth(buttonRegenerate));
    place(buttonUpdateColors, captionWidth(buttonUpdateColors) + TcxButton::ArrowWidth);
    place(buttonAutoSelect, captionWidth(buttonAutoSelect));
    left += 6; // the groups of the bar stand apart
    place(buttonSave, 32);
    left += 6;
    place(buttonGridOptions, 30 + TcxButton::ArrowWidth);
    labelExpandToLevel->SetBounds(left + 6, 10, 0, 16);
    labelExpandToLevel->SetAutoSize(true); // as wide as its translated text
    // Placed by the label's width, so it must follow the automatic sizing above.
    spinExpandLevel->SetBounds(labelExpandToLevel->Left() + labelExpandToLevel->Width() + 6, 6, 48, 22);
    int right = panelTop->ClientWidth() - 3;
    // These two are placed from the right edge inwards. With a client width of 650 the defaults
    // button starts at 619 and the options button at 587, 4 pixels apart.
    buttonDefault->SetBounds(right - 28, 5, 28, 25);
    buttonOptions->SetBounds(buttonDefault->Left() - 32, 5, 28, 25);

    // The options panel: as wide as the wider of the two labels and a drop-down.
    int labels =
        std::max(labelTheme->Left() + labelTheme->Width(), labelView->Left() + labelView->Width()) + 4;
    // Both drop-downs start at the same place, behind the wider label, so that they stand in line
    // whatever the language.
    comboTheme->SetLeft(labels);
    comboView->SetLeft(labels);
    // Adds up what must fit beside the labels; the panel never gets narrower than the 255 it was
    // built with.
    int width =
        labels + comboTheme->Width() + 2 * panelTheme->BorderWidth + 2 * panelOptions->BorderWidth + 20;
    panelOptions->SetWidth(std::max(width, 255));
    if (panelOptions->Visible())
        splitter->SetLeft(panelOptions->Left() - splitter->Width());
}

// Gives the grid fixed light colours, independent of the current theme.
void TformPreview::applyDesign() {
    ZK_Colors* colors = grid->Colors();
    colors->setColor(ZKC_BACKGROUND, TColor(0xFFFFFF));
    colors->setColor(ZKC_LINE, TColor(0xDADADA));
    // Both ends of the gradient have the same grey, which makes the headings flat.
    colors->setColor(ZKC_GRADIENT_HI, TColor(0xF0F0F0));
    colors->setColor(ZKC_GRADIENT_LO, TColor(0xF0F0F0));
    colors->setColor(ZKC_HEADER_BORDER_HI, TColor(0xF0F0F0));
    colors->setColor(ZKC_HEADER_BORDER_LO, TColor(0xDADADA));
    grid->Invalidate();
}

// Sets the button's state from the setting, because the command may also come from its key, where
// no click has pressed the button down.
void TformPreview::toggleAutoSelect() {
    settings.autoSelect = !settings.autoSelect;
    actionAutoSelect->Checked = settings.autoSelect;
    buttonAutoSelect->SetDown(settings.autoSelect);
}

// Switches the setting, the check mark in the menus and the grid together; the view is updated
// afterwards so that it takes up the new mode.
void TformPreview::toggleSingleLine() {
    settings.singleLine = !settings.singleLine;
    actionSingleLine->Checked = settings.singleLine;
    grid->setOneLineList(settings.singleLine);
    grid->UpdateView();
}

void TformPreview::adjustColumnWidths() {
    grid->AdjustAllColSizes(0);
}

// The edit counts from 1 and the setting from 0, so a shown 3 is stored as 2. The stored level is
// used again after each run in regenerate.
void TformPreview::changeExpandLevel() {
    settings.expandLevel = spinExpandLevel->Value() - 1;
    expandToLevel(settings.expandLevel);
    grid->ForceRedraw();
}

} // namespace gui
