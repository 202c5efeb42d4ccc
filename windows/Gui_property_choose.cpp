/*
 * Runs the modal dialog in which the user picks one or several properties for report columns.
 * buildTree makes groups and property leaves from the report's or the model's catalogue and lets
 * through what passes the filter; sortTree orders each group, and reloadGrid hands the nodes to
 * the grid. Typing a filter, clicking a heading or switching sets or availability repeats that
 * path, so nodes are short-lived. Ticks therefore live in chosen, keyed by property and not by
 * node. tryAccept closes the dialog with mrOk, after which chooseProperties or chooseProperty
 * reads the result from the dialog object.
 */
#include "windows/Gui_property_choose.h"

#include "objects/info/Object_info.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_input.h"
#include "platform/win/Win_services.h"
#include "plugin/frame/Plugin_base.h"
#include "plugin/frame/Winlib.h"
#include "windows/Report_images.h"
#include "windows/Update_design.h"
#include "zk/controls/Zk_edit.h"
#include "zk/grid/Zk_tree_grid.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

#include <boost/regex/icu.hpp>

namespace gui {

namespace {

// The plug-in's own property set, and the two element properties every report may use.
constexpr const char16_t* OwnSet = u"Metrolis";

// A TColor has blue in its high byte and red in its low one. 0x00800000 is thus a dark blue, and
// 0x00B6F7FC has red FC, green F7 and blue B6, a light yellow.
constexpr TColor Navy = TColor(0x00800000);
constexpr TColor Grey = TColor(0x00808080);
constexpr TColor FilterYellow = TColor(0x00B6F7FC);
// Tells the grid to draw the cell's text in its HTML subset.
constexpr char16_t HtmlMark = u'\u0163';

// col_count must equal the number of entries in GridPropertyChooseColumns, six at present.
const INIT_GRID GridPropertyChoose{.col_count = 6,
                                   .row_count = 2,
                                   .align_col = -2,
                                   .fixed_cols = 1,
                                   .fixed_rows = 1,
                                   .name = "GridPropertyChoose",
                                   .tree_col = 0};

// The headings are text keys here; gridOnCellData translates them when it is asked for a header
// cell.
const GRID_COLUMN GridPropertyChooseColumns[] = {
    {"None", nullptr, nullptr, 25, false},
    {"Check", u"column.Check", nullptr, 25, false},
    {"Name", u"column.PropertyName", u"88888888888888888", 50, false},
    {"Set", u"column.PropertySet", u"88888888888888888", 50, false},
    {"Value", u"column.SampleValue", u"88888888888888888", 50, false},
    {"Unit", u"column.Unit", u"mmmmm", 0, false},
};

// Compares instead of subtracting, since a difference such as INT32_MIN - 1 would overflow.
int compareInts(int32_t a, int32_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Compares code units without regard to language, so "B" (66) comes before "a" (97).
int compareOrdinal(const UnicodeString& a, const UnicodeString& b) {
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// Needed for text that the grid reads as markup, where a less-than sign in a property name would
// start a tag. Each character is looked at once, so the ampersands written here are not escaped
// again.
UnicodeString escapeMarkup(std::u16string_view text) {
    UnicodeString out;
    for (char16_t c : text)
        switch (c) {
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        default:
            out += c;
        }
    return out;
}

// Tells whether two properties stand for the same source. A classification is told apart by its
// edition; other kinds by their set, and that only if useSets is on. With it off, a "Width" in one
// set equals a "Width" in another.
bool sameSource(const exporter::Property& a, const exporter::Property& b, bool useSets) {
    if (a.kind != b.kind || a.propertyName != b.propertyName)
        return false;
    if (a.kind == exporter::Column::ClassificationColumn)
        return a.edition == b.edition;
    return !useSets || a.setName == b.setName;
}

// The grid holds its rows as Smp_Node pointers behind void. Going through that base first lets the
// compiler adjust the address, which a direct cast from void to Node would not do.
Node* asNode(void* rowData) {
    return static_cast<Node*>(static_cast<Smp_Node*>(rowData));
}

} // namespace

// A strict order for keys in sorted containers. The kind decides first, so the cases below compare
// fields of two properties of the same kind. Two properties for which neither is less count as one
// key, so a field left out here does not tell them apart.
bool PropertyLess::operator()(const exporter::Property& a, const exporter::Property& b) const {
    if (a.kind != b.kind)
        return a.kind < b.kind;
    switch (a.kind) {
    case exporter::Column::PropertyColumn:
    case exporter::Column::ClassificationColumn: {
        // The name is compared by the rules of the locale. Only a tie goes on to the set, or to
        // the edition for a classification.
        int byName = AnsiCompareStr(a.propertyName, b.propertyName);
        if (byName != 0)
            return byName < 0;
        return a.kind == exporter::Column::PropertyColumn ? compareOrdinal(a.setName, b.setName) < 0
                                                          : compareOrdinal(a.edition, b.edition) < 0;
    }
    case exporter::Column::LayerColumn:
    case exporter::Column::LayerThicknessColumn:
        return compareInts(a.index, b.index) < 0;
    case exporter::Column::MaterialsColumn:
    case exporter::Column::VolumeColumn:
        // There is just one materials column and one volume column to choose, so two properties of
        // either kind are equal whatever their names are.
        return false;
    default:
        return compareOrdinal(a.propertyName, b.propertyName) < 0;
    }
}

// Tells whether the report already has a column for this property. Each kind is matched by the
// fields that identify it: nothing further for materials, volume and object link, name and edition
// for a classification, the index for layers, name and set for the rest.
bool isColumnOf(const exporter::Columns& columns, const exporter::Property& p) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const exporter::Column& c = columns[i];
        if (c.Type != p.kind)
            continue;
        switch (p.kind) {
        case exporter::Column::MaterialsColumn:
        case exporter::Column::VolumeColumn:
        case exporter::Column::ObjectLinkColumn:
            return true;
        case exporter::Column::ClassificationColumn:
            if (c.Name == p.propertyName && c.Edition == p.edition)
                return true;
            break;
        case exporter::Column::LayerColumn:
        case exporter::Column::LayerThicknessColumn:
            if (c.Index == p.index)
                return true;
            break;
        default:
            // A property without a set name matches a column of that name from any set.
            if (c.Name == p.propertyName && (p.setName.empty() || c.Set == p.setName))
                return true;
        }
    }
    return false;
}

// Returns the text with its hits tagged for the grid's markup. With a failed or empty expression,
// or no hit, the text comes back as it was, neither escaped nor marked, so the grid does not take
// its characters for tags.
UnicodeString highlightMatches(const predicate::Regex& expression, const UnicodeString& text) {
    if (expression.status() != 0 || expression.empty())
        return text;
    // The hits from left to right; the iterator lets no empty hit follow another hit at its place.
    std::vector<std::pair<size_t, size_t>> hits;
    // Boost's ICU iterator works on UChar, the same 16-bit units as the string, so pointer
    // differences from begin are indexes into text.
    const UChar* begin = reinterpret_cast<const UChar*>(text.data());
    try {
        using Hits = boost::u32regex_iterator<const UChar*>;
        for (Hits it(begin, begin + text.size(), expression), end; it != end; ++it)
            hits.emplace_back(size_t((*it)[0].first - begin), size_t((*it)[0].second - begin));
    } catch (const std::exception&) {
        // An unpaired surrogate, or a search beyond the matcher's bounds: the hits found so far count.
    }
    if (hits.empty())
        return text;
    // The tags go in from the last hit to the first, around the escaped pieces of the text.
    UnicodeString out;
    size_t done = 0;
    std::u16string_view all(text);
    // Copies the gap before each hit and then the hit itself, with done marking the end of what is
    // copied. For "Wall height" with a hit from 5 to 11, the gap is "Wall " and the tagged part
    // "height", and the rest after the loop is empty. Escaping must be done piece by piece: on the
    // whole text it would shift the offsets, and after tagging it would destroy the tags.
    for (const auto& [start, stop] : hits) {
        out += escapeMarkup(all.substr(done, start - done));
        out += u"<sl>";
        out += escapeMarkup(all.substr(start, stop - start));
        out += u"</sl>";
        done = stop;
    }
    out += escapeMarkup(all.substr(done));
    return UnicodeString(1, HtmlMark) + out;
}

// ---- TformPropertyChoose

TformPropertyChoose::TformPropertyChoose(ReportContext& context, int32_t mode,
                                         const exporter::Property& initial)
    : vcl_zk::Dialog(&context.pluginBase(), nullptr), context(context), mode(mode), initial(initial),
      settings(context.chooserOptions()) {
    // This root is a holder for the groups and has no row of its own; the grid is given its first
    // child.
    root.property.kind = exporter::Column::NoSourceColumn;
    root.set_expanded(true);
    makeControls();
    if (settings.showAvailableProperties)
        objects::refreshAvailableProperties(context.reportDefinition());
    translate();
    applyDesign();
    filterPanelColor_ = panelFilter->Color();

    headerCheckState = 0;
    // The tree must be there before init_grid, which takes root.first_child; without a group that
    // pointer would be null.
    buildTree();

    grid->init_grid(&GridPropertyChoose, GridPropertyChooseColumns, root.first_child);
    for (int id : {ColName, ColSet, ColValue})
        grid->column(id)->Align = true;
    // With a single choice there is nothing to tick, so the check column goes and the selected row
    // alone is the answer.
    if (mode != MultipleMode) {
        grid->setColHidden(ColCheck, true);
        grid->setUseChecks(false);
        grid->SetOptions(grid->Options() | goRowSelect);
    }
    grid->setShowButtonAndMenu(false);
    reloadGrid();
    showOptions();

    SetCaption(mode == MultipleMode ? UnicodeString(cpp::getTextString(*plugin, "text.AddColumns"))
                                    : UnicodeString(cpp::getTextString(*plugin, "text.ChangePropertySet")) +
                                          u": " + initial.propertyName);
    layoutFilter();
    layoutBottom();
}

TformPropertyChoose::~TformPropertyChoose() {
    // The grid goes with the form's components; it must not reach the nodes after they are gone.
    grid->ClearRoots();
}

void TformPropertyChoose::makeControls() {
    SetName(u"formPropertyChoose");
    SetCaption(u"");
    BorderStyle = bsSizeable;
    SetClientWidth(670);
    SetClientHeight(468);
    Constraints()->MinWidth = 400;
    Constraints()->MinHeight = 400;
    Font()->SetName(u"Tahoma");
    Font()->SetHeight(-11);
    Position = poOwnerFormCenter;

    images = new TImageList(this);
    images->SetName(u"images");
    drawChooserImages(*images);

    // Makes an action whose caption and hint are still text keys; the constructor calls translate
    // after all controls are made. The handler is a member pointer, bound to this dialog in the
    // lambda.
    auto action = [this](const char16_t* name, const char16_t* key, int image,
                         void (TformPropertyChoose::*handler)(TObject*)) {
        auto* a = new TAction(this);
        a->SetName(name);
        a->Caption = key;
        a->Hint = key;
        a->ImageIndex = image;
        a->OnExecute = [this, handler](TObject* sender) {
            (this->*handler)(sender);
        };
        return a;
    };
    actionClearFilter = action(u"actionClearFilter", u"text.ClearFilter", 0,
                               &TformPropertyChoose::actionClearFilterOnExecute);
    actionClearFilter->ShortCut = ShortCut(VK_BACK, ssCtrl);
    actionCaseSensitive = action(u"actionCaseSensitive", u"text.CaseSensitive", 1,
                                 &TformPropertyChoose::actionCaseSensitiveOnExecute);
    actionWholeWords =
        action(u"actionWholeWords", u"text.WholeWords", 2, &TformPropertyChoose::actionWholeWordsOnExecute);
    actionHighlightFilter = action(u"actionHighlightFilter", u"text.HighlightFilterResults", 3,
                                   &TformPropertyChoose::actionHighlightFilterOnExecute);
    actionSingleLine =
        action(u"actionSingleLine", u"text.SingleLine", 4, &TformPropertyChoose::actionSingleLineOnExecute);
    // The search options' buttons take no focus: each has a key, shown in its hint and menu item.
    actionCaseSensitive->ShortCut = ShortCut('C', ssAlt);
    actionWholeWords->ShortCut = ShortCut('W', ssAlt);
    actionHighlightFilter->ShortCut = ShortCut('H', ssAlt);
    actionSingleLine->ShortCut = ShortCut('L', ssAlt);

    actions = new TActionList(this);
    actions->SetName(u"actions");
    actions->Images = images;
    for (TAction* a :
         {actionClearFilter, actionCaseSensitive, actionWholeWords, actionHighlightFilter, actionSingleLine})
        a->SetActionList(actions);

    popup = new TPopupMenu(this);
    popup->SetName(u"popup");
    popup->Images = images;
    // A null entry stands for a separator line. The separators get no Action, which showOptions
    // relies on to pass over them.
    for (TAction* a :
         {actionClearFilter, static_cast<TAction*>(nullptr), actionCaseSensitive, actionWholeWords,
          actionHighlightFilter, static_cast<TAction*>(nullptr), actionSingleLine}) {
        auto* item = new TMenuItem(this);
        if (a) {
            // SubString counts from 1, and "action" has six letters, so the name is taken from the
            // seventh: actionClearFilter, 17 letters long, gives the last 11 and thus
            // itemClearFilter.
            item->SetName(u"item" + a->Name().SubString(7, a->Name().Length() - 6));
            item->Caption = a->Caption;
            item->ImageIndex = a->ImageIndex;
            item->Action = a;
        } else {
            item->Caption = u"-";
        }
        popup->Items()->Add(item);
    }

    // Makes a button that shows the action's image and shortcut and runs the action when clicked.
    // Button, menu item and key thus all end in the same handler.
    auto button = [this](const char16_t* name, TWinControl* parent, TAction* a) {
        auto* b = new ZK_custom_button(this);
        b->SetName(name);
        b->SetParent(parent);
        b->setImageList(images);
        b->setImageIndex(a->ImageIndex);
        b->setShowCaption(false);
        b->Hint = a->Hint;
        b->HintShortCut = a->ShortCut;
        b->ShowHint = true;
        b->SetBounds(0, 0, 26, 24);
        b->OnClick = [a](TObject*) {
            a->Execute();
        };
        return b;
    };

    panelFilter = new ZK_Panel(this);
    panelFilter->SetName(u"panelFilter");
    panelFilter->SetParent(this);
    panelFilter->SetAlign(alTop);
    panelFilter->SetHeight(33);
    panelFilter->Font()->SetHeight(-13);
    panelFilter->Tag = 2;
    panelFilter->SetCaption(u"");

    panelFilterLabel = new ZK_Panel(this);
    panelFilterLabel->SetName(u"panelFilterLabel");
    panelFilterLabel->SetParent(panelFilter);
    panelFilterLabel->SetCaption(u"text.Filter");
    panelFilterLabel->Alignment = taRightJustify;
    panelFilterLabel->BevelOuter = bvNone;
    panelFilterLabel->Tag = -1;

    buttonClearFilter = button(u"buttonClearFilter", panelFilter, actionClearFilter);
    filterEdit = new ZK_line_edit(this);
    filterEdit->SetName(u"filterEdit");
    filterEdit->SetParent(panelFilter);
    // The context-menu key in the filter offers the search options, as it does in the list.
    filterEdit->PopupMenu = popup;
    filterEdit->OnChange = [this](TObject* s) {
        filterEditOnChange(s);
    };
    filterEdit->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) {
        filterEditOnKeyDown(s, key, shift);
    };
    filterEdit->OnKeyPress = [this](TObject* s, char16_t& key) {
        filterEditOnKeyPress(s, key);
    };
    buttonCaseSensitive = button(u"buttonCaseSensitive", panelFilter, actionCaseSensitive);
    buttonWholeWords = button(u"buttonWholeWords", panelFilter, actionWholeWords);
    buttonHighlightFilter = button(u"buttonHighlightFilter", panelFilter, actionHighlightFilter);
    buttonCaseSensitive->Position = BP_LEFT;
    buttonWholeWords->Position = BP_CENTER;
    buttonHighlightFilter->Position = BP_RIGHT;
    panelFilter->OnResize = [this](TObject*) {
        layoutFilter();
    };

    panelBottom = new ZK_Panel(this);
    panelBottom->SetName(u"panelBottom");
    panelBottom->SetParent(this);
    panelBottom->SetAlign(alBottom);
    panelBottom->SetHeight(39);
    panelBottom->Tag = 2;
    panelBottom->SetCaption(u"");

    panelLine = new ZK_Panel(this);
    panelLine->SetName(u"panelLine");
    panelLine->SetParent(this);
    // Controls aligned to the bottom are stacked by their position, so the line is put just above
    // the bottom panel before it is aligned: 468 - 39 - 2 = 427 in the initial height.
    panelLine->SetTop(ClientHeight() - 39 - 2);
    panelLine->SetAlign(alBottom);
    panelLine->SetHeight(2);
    panelLine->SetCaption(u"");

    buttonSingleLine = button(u"buttonSingleLine", panelBottom, actionSingleLine);
    checkUsePropertySets = new TCheckBox(this);
    checkUsePropertySets->SetName(u"checkUsePropertySets");
    checkUsePropertySets->SetParent(panelBottom);
    checkUsePropertySets->SetCaption(u"text.UsePropertySets");
    checkUsePropertySets->SetParentColor(true);
    checkUsePropertySets->OnClick = [this](TObject* s) {
        checkUsePropertySetsOnClick(s);
    };
    checkShowAvailableProp = new TCheckBox(this);
    checkShowAvailableProp->SetName(u"checkShowAvailableProp");
    checkShowAvailableProp->SetParent(panelBottom);
    checkShowAvailableProp->SetCaption(u"text.ShowOnlyAvailableProperties");
    checkShowAvailableProp->SetParentColor(true);
    checkShowAvailableProp->OnClick = [this](TObject* s) {
        checkShowAvailablePropOnClick(s);
    };
    buttonOk = new TButton(this);
    buttonOk->SetName(u"buttonOk");
    buttonOk->SetParent(panelBottom);
    buttonOk->SetCaption(u"text.OK");
    buttonOk->Default = true;
    buttonOk->OnClick = [this](TObject* s) {
        buttonOkOnClick(s);
    };
    buttonCancel = new TButton(this);
    buttonCancel->SetName(u"buttonCancel");
    buttonCancel->SetParent(panelBottom);
    buttonCancel->SetCaption(u"text.Cancel");
    buttonCancel->Cancel = true;
    buttonCancel->ModalResult = mrCancel;
    panelBottom->OnResize = [this](TObject*) {
        layoutBottom();
    };

    grid = new ZK_tree_grid(this);
    grid->SetName(u"grid");
    grid->SetParent(this);
    grid->SetAlign(alClient);
    grid->SetBorderStyle(bsNone);
    grid->DefaultDrawing = false;
    grid->HighlightCurrentRow = true;
    grid->setPopupMenu(0, popup);
    grid->OnCellData = [this](TObject* s, GridCellData& cell) {
        gridOnCellData(s, cell);
    };
    grid->OnCheckboxClick = [this](TObject* s, const GridCellData& cell) {
        gridOnCheckboxClick(s, cell);
    };
    grid->OnSelectCellEx = [this](TObject* s, GridSelectCell& select) {
        gridOnSelectCell(s, select);
    };
    grid->OnClickHead = [this](TObject* s, int col, int row) {
        gridOnClickHead(s, col, row);
    };
    grid->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        // A space typed into the filter goes there before the grid takes it for the current row's check.
        if (key == VK_SPACE && !(shift & (ssCtrl | ssAlt)) && typingFilter_ && !filterEdit->Text().empty()) {
            key = 0;
            setFilterText(filterEdit->Text() + u" ");
            // Set again after the text, because the change rebuilds the list and may move the
            // selection, on which gridOnSelectCell clears the flag. Without this a second space
            // would tick the row.
            typingFilter_ = true;
        }
    };
    grid->OnKeyPress = [this](TObject* s, char16_t& key) {
        gridOnKeyPress(s, key);
    };
    grid->OnDblClick = [this](TObject* s) {
        gridOnDblClick(s);
    };
    // The tab order follows the screen: the filter, the list below it, then the bottom row.
    grid->SetTabOrder(panelFilter->TabOrder() + 1);
    OnShow = [this](TObject* s) {
        formOnShow(s);
    };
}

// Places the label and the clear button from the left, the three option buttons from the right,
// and gives the filter box what is left between them. It runs again each time the panel changes
// its size.
void TformPropertyChoose::layoutFilter() {
    int h = panelFilter->ClientHeight();
    int w = panelFilter->ClientWidth();
    panelFilterLabel->SetBounds(0, 0, 65, h);
    buttonClearFilter->SetBounds(69, (h - 24) / 2, 26, 24);
    int right = w - 6;
    // Goes from right to left, so the rightmost button comes first. For a width of 670 they start
    // at 638, 612 and 586.
    for (ZK_custom_button* b : {buttonHighlightFilter, buttonWholeWords, buttonCaseSensitive}) {
        right -= 26;
        b->SetBounds(right, (h - 24) / 2, 26, 24);
    }
    // Leaves 6 pixels before the option buttons: with the first of them at 586, the box is 586 - 6
    // - 99 = 481 wide and ends at 580. The minimum of 40 keeps the width from turning negative in
    // a narrow panel.
    filterEdit->SetBounds(99, (h - 21) / 2, std::max(40, right - 6 - 99), 21);
}

void TformPropertyChoose::layoutBottom() {
    int h = panelBottom->ClientHeight();
    int w = panelBottom->ClientWidth();
    buttonSingleLine->SetBounds(6, (h - 24) / 2, 26, 24);
    // The boxes are fitted to their texts before they are placed, since the second one starts
    // where the first one ends.
    fitControlToText(checkUsePropertySets);
    fitControlToText(checkShowAvailableProp);
    checkUsePropertySets->SetLeft(40);
    checkUsePropertySets->SetTop((h - checkUsePropertySets->Height()) / 2);
    checkShowAvailableProp->SetLeft(checkUsePropertySets->Left() + checkUsePropertySets->Width());
    checkShowAvailableProp->SetTop((h - checkShowAvailableProp->Height()) / 2);
    buttonCancel->SetBounds(w - 6 - 75, (h - 25) / 2, 75, 25);
    // Counted from the right edge: margin, Cancel, gap, OK. For a width of 670 Cancel starts at
    // 589 and OK at 508.
    buttonOk->SetBounds(w - 6 - 75 - 6 - 75, (h - 25) / 2, 75, 25);
}

// Brings buttons, menu items, check boxes and the grid into line with settings. The option
// handlers change settings first and then call this, so no control holds a state of its own.
void TformPropertyChoose::showOptions() {
    // The controls take the stored options without running their handlers.
    showingOptions_ = true;
    auto toggle = [](TAction* a, ZK_custom_button* b, bool on) {
        a->Checked = on;
        b->SetDown(on);
    };
    toggle(actionCaseSensitive, buttonCaseSensitive, settings.filterCaseSensitive);
    toggle(actionWholeWords, buttonWholeWords, settings.filterWholeWords);
    toggle(actionHighlightFilter, buttonHighlightFilter, settings.filterHighlightResults);
    toggle(actionSingleLine, buttonSingleLine, settings.singleLineProperty);
    for (int i = 0; i < popup->Items()->Count(); ++i)
        if (TMenuItem* item = popup->Items()->Items(i); item->Action)
            item->Checked = item->Action->Checked;
    checkUsePropertySets->SetChecked(settings.usePropertySets);
    checkShowAvailableProp->SetChecked(settings.showAvailableProperties);
    grid->setOneLineList(settings.singleLineProperty);
    // Cleared last: until then the click handlers of the two check boxes return at once. Setting a
    // box can fire its OnClick, which would rebuild the tree in the middle of this method.
    showingOptions_ = false;
}

// Makes the groups and their leaves anew from the catalogue, the settings and the filter, and
// sorts them. All earlier node pointers are invalid afterwards, so a caller has to follow with
// reloadGrid to give the grid the new first group.
void TformPropertyChoose::buildTree() {
    root.delete_children();
    const bool useSets = settings.usePropertySets;
    // The object link is offered for new columns only; a single choice replaces the set of one
    // named property.
    if (mode != SingleMode) {
        SmartNode<Node> misc(new Node);
        misc->property.kind = exporter::Column::NoSourceColumn;
        misc->property.propertyName = cpp::getTextString(*plugin, "text.Misc");
        misc->set_expanded(true);
        root.append_child(misc.get());
        exporter::Property link;
        link.kind = exporter::Column::ObjectLinkColumn;
        link.propertyName = cpp::getTextString(*plugin, "text.ObjectLink");
        if (matchesFilter(link, useSets))
            misc->append_child(new Node(link));
    }
    SmartNode<Node> properties(new Node);
    properties->property.kind = exporter::Column::NoSourceColumn;
    properties->property.propertyName = cpp::getTextString(*plugin, "text.Properties");
    properties->set_expanded(true);
    root.append_child(properties.get());
    // Copies a catalogue entry into a property. Name, set and unit may be null there and become
    // empty strings, which the comparisons and the filter can take.
    auto leaf = [](const objects::Property& entry) {
        exporter::Property p;
        p.kind = exporter::Column::PropertyColumn;
        p.setName = entry.setName ? entry.setName : u"";
        p.propertyName = entry.propertyName ? entry.propertyName : u"";
        p.sampleValue = entry.value.text();
        p.unit = UnicodeString::fromUtf8(entry.unit ? entry.unit : "");
        return p;
    };
    // By name in ordinal order; the first entry met for a name stands for it when sets are not told apart.
    std::map<UnicodeString, exporter::Property> byName;
    // Ticked, the properties of the report's objects; otherwise those of the whole model.
    const objects::PropertyCatalogue& catalogue = settings.showAvailableProperties
                                                      ? context.reportDefinition().propertyCatalogue
                                                      : context.modelCatalogue();
    for (const auto& [key, entry] : catalogue) {
        exporter::Property p = leaf(entry);
        // Lets through the plug-in's own set, and from other sets just the names IfcEntity and
        // Name.
        if (p.setName != OwnSet && p.propertyName != u"IfcEntity" && p.propertyName != u"Name")
            continue;
        // A single choice is between the sets that hold the initial property, so other names are
        // left out.
        if (mode == SingleMode && p.propertyName != initial.propertyName)
            continue;
        if (useSets) {
            if (matchesFilter(p, true))
                properties->append_child(new Node(p));
        } else {
            byName.try_emplace(p.propertyName, p);
        }
    }
    // The filter looks at the name alone here, because the set column is hidden in this case. The
    // leaves still carry the set of their first entry; currentProperty and collectChosen clear it
    // on the way out.
    for (const auto& [name, p] : byName)
        if (matchesFilter(p, false))
            properties->append_child(new Node(p));
    sortTree();
}

// Without an expression everything passes. Otherwise a hit in the name is enough, or one in the
// set name if sets are shown; value and unit are not searched.
bool TformPropertyChoose::matchesFilter(const exporter::Property& property, bool withSet) const {
    if (!filterExpression)
        return true;
    if (predicate::regexSearch(*filterExpression, property.propertyName))
        return true;
    return withSet && predicate::regexSearch(*filterExpression, property.setName);
}

// Gives a cell its text, tagged as markup only if there is a filter and highlighting is on. Plain
// text must go without the markup flag, as it is not escaped.
void TformPropertyChoose::showHighlighted(GridCellData& cell, const UnicodeString& text) const {
    if (!filterExpression || !settings.filterHighlightResults) {
        cell.text = text;
        return;
    }
    cell.text = highlightMatches(*filterExpression, text);
    cell.setFlags(CS_MARKUP);
}

// Sorts the leaves within each group and leaves the groups in the order buildTree made them. The
// sort is stable, so equal leaves keep their catalogue or name order.
void TformPropertyChoose::sortTree() {
    const bool byName = settings.propertyWindowSortColumn == ColName;
    const bool ascending = settings.propertyWindowSortAscending;
    Smp_Node::Less less = [byName, ascending](const Smp_Node* x, const Smp_Node* y) {
        const exporter::Property& a = static_cast<const Node*>(x)->property;
        const exporter::Property& b = static_cast<const Node*>(y)->property;
        // StrCmpLogicalW reads runs of digits as numbers, so "Layer 2" comes before "Layer 10".
        int order = byName ? StrCmpLogicalW(a.propertyName.c_str(), b.propertyName.c_str())
                           : AnsiCompareStr(a.setName, b.setName);
        // Descending order asks for greater instead of negating the ascending test. Negation would
        // call equal items less than each other, which a sort does not allow.
        return ascending ? order < 0 : order > 0;
    };
    for (Smp_Node* group = root.first_child; group; group = group->next)
        group->stable_sort_children(less, true);
}

// Must follow each buildTree, since the grid otherwise still points at deleted nodes. It also
// brings the sort mark and the set column into line with the settings.
void TformPropertyChoose::reloadGrid() {
    // The first group stands for all: the grid walks on through its siblings.
    grid->setRoot(root.first_child);
    grid->setSortColId(settings.propertyWindowSortColumn);
    grid->setSortColType(settings.propertyWindowSortAscending ? sctUp : sctDown);
    grid->setColHidden(ColSet, !settings.usePropertySets);
    grid->ForceRedraw(true);
    // If the selection is on a group's title, it moves to the first leaf, so that after typing a
    // filter Enter can take the first hit.
    Node* current = nodeAt(grid->Row());
    if (current && current->depth == 1 && current->first_child)
        grid->select_node(current->first_child, false);
    buttonOk->SetEnabled(canAccept(grid->Row()));
}

// Puts the caret behind the last character, so that typing in the box goes on at the end. The new
// text reaches applyFilter through the box's OnChange.
void TformPropertyChoose::setFilterText(const UnicodeString& text) {
    filterEdit->SetText(text);
    filterEdit->SetSelStart(int(text.size()));
}

// Compiles the filter text and rebuilds the list with it. The old expression is dropped first, so
// an empty text leaves none and matchesFilter lets everything through.
void TformPropertyChoose::applyFilter() {
    filterExpression.reset();
    const UnicodeString& text = filterEdit->Text();
    if (!text.empty()) {
        // A filter longer than every text it searches finds nothing, and is not compiled.
        size_t longest = longestSearchedText();
        // The pattern (?!) is an empty negative lookahead, which fails at every position. It is
        // used instead of no expression at all, because a missing one would show the whole list.
        if (predicate::shortestHit(text, longest) > longest)
            filterExpression = predicate::makeSearchRegex(u"(?!)", true, false, true);
        else
            filterExpression = predicate::makeSearchRegex(text, settings.filterCaseSensitive,
                                                          settings.filterWholeWords, false);
    }
    buildTree();
    reloadGrid();
    showFilterColour();
}

// Gives applyFilter its bound, in code units. It must cover each text that matchesFilter may
// search: the title of the object link and all names and sets of the catalogue in use. If a new
// text becomes searchable and is left out here, filters that would hit it may be dropped as too
// long.
size_t TformPropertyChoose::longestSearchedText() const {
    size_t longest = cpp::getTextString(*plugin, "text.ObjectLink").size();
    const objects::PropertyCatalogue& catalogue = settings.showAvailableProperties
                                                      ? context.reportDefinition().propertyCatalogue
                                                      : context.modelCatalogue();
    for (const auto& [key, entry] : catalogue)
        for (const char16_t* text : {entry.propertyName, entry.setName})
            if (text)
                longest = std::max(longest, std::char_traits<char16_t>::length(text));
    return longest;
}

// The filter colour goes on after the base class has applied the design, so a change of theme does
// not wipe out the sign of an active filter.
void TformPropertyChoose::applyDesign() {
    vcl_zk::Dialog::applyDesign();
    showFilterColour();
}

// Colours the filter panel yellow as long as an expression is set, even one without hits, so a
// short list is seen to be filtered.
void TformPropertyChoose::showFilterColour() {
    if (filterExpression) {
        panelFilter->SetColor(FilterYellow);
        // Dark text on the light yellow, whatever the theme gave the label.
        panelFilterLabel->Font()->SetColor(clWindowText);
    } else if (vcl_zk::design())
        vcl_zk::design()->applyToControl(panelFilter);
    else
        panelFilter->SetColor(filterPanelColor_);
}

// Returns null for a header row, so callers can pass the grid's current row without checking it
// first.
Node* TformPropertyChoose::nodeAt(int row) const {
    if (row < grid->FixedRows())
        return nullptr;
    return asNode(grid->getNode(row));
}

bool TformPropertyChoose::isInitial(const exporter::Property& p) const {
    return sameSource(p, initial, settings.usePropertySets);
}

// Rules both the OK button and tryAccept. A leaf, at depth 2 or more, is acceptable in either
// mode; a group's title is not, unless several may be chosen and at least one is ticked.
bool TformPropertyChoose::canAccept(int row) const {
    Node* node = nodeAt(row);
    if (node && node->depth > 1)
        return true;
    return mode == MultipleMode && !chosen.empty();
}

// Enter, a double click and the OK button all come through here. The check is made again, since
// the first two do not depend on the button being enabled.
void TformPropertyChoose::tryAccept() {
    if (canAccept(grid->Row()))
        SetModalResult(mrOk);
}

// The property of the selected row, or an empty one if there is none. On a group's row it would
// hold the group's title, which canAccept keeps from being taken as the single answer.
exporter::Property TformPropertyChoose::currentProperty() const {
    Node* node = nodeAt(grid->Row());
    if (!node)
        return {};
    exporter::Property p = node->property;
    if (!settings.usePropertySets)
        p.setName.clear();
    return p;
}

// Without ticks the selected row is the answer, so one property can be taken without touching a
// check box. With ticks the selected row does not count unless it is ticked too.
void TformPropertyChoose::collectChosen(std::vector<exporter::Property>& out) const {
    out.clear();
    if (chosen.empty()) {
        exporter::Property p = currentProperty();
        if (!p.propertyName.empty())
            out.push_back(p);
        return;
    }
    // Walks the tree and not the chosen set, so the properties come out in the order shown on
    // screen, whatever the order of ticking. A ticked property has to be in the present tree to be
    // returned.
    for (Smp_Node* n = root.first_child; n; n = n->next_in_tree()) {
        const exporter::Property& p = static_cast<Node*>(n)->property;
        if (n->depth > 1 && chosen.count(p)) {
            out.push_back(p);
            if (!settings.usePropertySets)
                out.back().setName.clear();
        }
    }
}

// Ticks or clears a leaf, or all leaves below a group or the root. Groups are not put into chosen;
// their state is worked out from their leaves in recomputeChecks, which must run after each
// change.
void TformPropertyChoose::setChecked(Node* node, bool checked) {
    std::function<void(Node*)> set = [&](Node* n) {
        if (n->first_child) {
            // Only leaves in the present tree are reached, so with a filter on, a click on a group
            // or the header does not touch the ticks of hidden properties.
            for (Smp_Node* c = n->first_child; c; c = c->next)
                set(static_cast<Node*>(c));
        } else if (n != &root && n->depth > 1) {
            if (checked)
                chosen.insert(n->property);
            else
                chosen.erase(n->property);
        }
    };
    set(node);
    recomputeChecks();
}

// Works out the states from the leaves upwards: 0 for none ticked, 1 for all, 2 for some. The
// root's result becomes the state of the header box. Ticks can also make the dialog acceptable, so
// the OK button is set again.
void TformPropertyChoose::recomputeChecks() {
    std::function<uint8_t(Node*)> state = [&](Node* n) -> uint8_t {
        if (n->depth > 1 && !n->first_child)
            return chosen.count(n->property) ? 1 : 0;
        bool all = true, none = true;
        for (Smp_Node* c = n->first_child; c; c = c->next) {
            uint8_t s = state(static_cast<Node*>(c));
            all = all && s == 1;
            none = none && s == 0;
        }
        // One ticked and one clear leaf make both flags false and give 2, and a child with 2
        // passes it on upwards. A group without children gives 0, though the empty loop leaves
        // both flags true.
        n->checkState = !n->first_child || none ? 0 : all ? 1 : 2;
        return n->checkState;
    };
    headerCheckState = state(&root);
    grid->Invalidate();
    buttonOk->SetEnabled(canAccept(grid->Row()));
}

// Selects the property the dialog was opened with and stops at the first match. Without a name, or
// if the filter has hidden it, the selection stays as it is.
void TformPropertyChoose::selectInitial() {
    if (initial.propertyName.empty())
        return;
    for (Smp_Node* n = root.first_child; n; n = n->next_in_tree())
        if (n->depth > 1 && isInitial(static_cast<Node*>(n)->property)) {
            grid->select_node(n, false);
            break;
        }
    buttonOk->SetEnabled(canAccept(grid->Row()));
}

// ---- handlers

void TformPropertyChoose::gridOnCellData(TObject*, GridCellData& cell) {
    // The header row has no node: its check box shows the state of the whole tree, and its other
    // cells arrive with a text key.
    if (cell.row < grid->FixedRows()) {
        if (cell.col_id == ColCheck) {
            cell.text.clear();
            cell.setFlags(CS_CHECKBOX);
            cell.check_state = headerCheckState;
        } else {
            cell.text = cpp::translatedOrSame(*plugin, cell.text);
        }
        return;
    }
    Node* node = asNode(cell.row_data);
    if (!node) {
        cell.setRowText(cpp::getTextString(*plugin, "text.NoData"));
        return;
    }
    const exporter::Property& p = node->property;
    switch (cell.col_id) {
    case ColNone:
        cell.cell_type = gctFixed;
        return;
    case ColCheck:
        cell.setFlags(CS_CHECKBOX);
        // A group shows the state stored by recomputeChecks, while a leaf is looked up in chosen,
        // so leaves keep their ticks when the nodes are made anew.
        cell.check_state = node->depth <= 1 ? node->checkState : chosen.count(p) ? 1 : 0;
        break;
    case ColName:
        showHighlighted(cell, p.propertyName);
        if (node->depth == 1) {
            cell.text_color = vcl_zk::readableInk(Navy);
            cell.setFlags(CS_BOLD);
        }
        break;
    case ColSet:
        showHighlighted(cell, p.setName);
        break;
    case ColValue:
        cell.text = p.sampleValue;
        cell.text_color = vcl_zk::readableInk(Grey);
        break;
    case ColUnit:
        cell.text = p.unit;
        cell.text_color = vcl_zk::readableInk(Grey);
        break;
    }
    // Bold marks the property the dialog was opened with.
    if (cell.col_id >= ColName && node->depth > 1 && isInitial(p))
        cell.setFlags(CS_BOLD);
    cell.setFlags(CS_EDITABLE);
    // Properties that already are columns of the report are highlighted, but can still be chosen.
    if (node->depth > 1 && isColumnOf(context.reportDefinition().columns, p))
        cell.setFlags(CS_HIGHLIGHTED);
}

void TformPropertyChoose::gridOnCheckboxClick(TObject*, const GridCellData& cell) {
    if (mode != MultipleMode || cell.col_id != ColCheck)
        return;
    // The check box in the header stands for the root and so for all leaves in the list.
    Node* node = cell.row < grid->FixedRows() ? &root : asNode(cell.row_data);
    if (!node)
        return;
    uint8_t shown = node == &root                  ? headerCheckState
                    : node->depth <= 1             ? node->checkState
                    : chosen.count(node->property) ? 1
                                                   : 0;
    // A mixed state (2) turns into all ticked, just as an empty one (0) does; only a fully ticked
    // group (1) is cleared.
    setChecked(node, shown != 1);
}

// Runs while the grid still has its old row, so the OK button must be judged by new_row. Moving to
// another row ends the typing of a filter, and a space then goes to the row again.
void TformPropertyChoose::gridOnSelectCell(TObject*, GridSelectCell& select) {
    if (select.new_row != grid->Row())
        typingFilter_ = false;
    buttonOk->SetEnabled(canAccept(select.new_row));
}

void TformPropertyChoose::gridOnClickHead(TObject*, int col, int) {
    int id = grid->get_col_id(col);
    if (id != ColName && id != ColSet)
        return;
    // A click on the column already sorted by turns the direction round; a click on the other one
    // changes the column and keeps the direction.
    if (settings.propertyWindowSortColumn == id)
        settings.propertyWindowSortAscending = !settings.propertyWindowSortAscending;
    else
        settings.propertyWindowSortColumn = id;
    buildTree();
    reloadGrid();
}

// Lets the user filter while the list has the focus: characters go to the end of the filter text,
// and Enter accepts. A key used here is set to 0 so that the grid does not handle it as well;
// control characters not listed are left to it.
void TformPropertyChoose::gridOnKeyPress(TObject*, char16_t& key) {
    if (key == 13) {
        key = 0;
        tryAccept();
        return;
    }
    // In the check column a space belongs to the grid, which ticks the row with it.
    if (key == u' ' && grid->getCurrentColId() == ColCheck)
        return;
    UnicodeString text = filterEdit->Text();
    // Backspace (8) takes off the last character, and 127, which Ctrl+Backspace sends, clears the
    // filter. Both must be tested before the last case, since 127 is also above 32 and would be
    // added as text.
    if (key == 8) {
        if (!text.empty())
            text.pop_back();
    } else if (key == 127) {
        text.clear();
    } else if (key >= 32) {
        text += key;
    } else {
        return;
    }
    key = 0;
    setFilterText(text);
    // Set after setFilterText, as the rebuilt list may have cleared the flag by moving the
    // selection.
    typingFilter_ = !text.empty();
}

void TformPropertyChoose::gridOnDblClick(TObject*) {
    POINT cursor{};
    // The event brings no position, so the cell is found from the mouse pointer.
    GetCursorPos(&cursor);
    TPoint p = grid->ScreenToClient(TPoint(cursor));
    TGridCoord cell = grid->MouseCoord(p.x, p.y);
    // A double click on the header, the fixed column or a check box must not close the dialog; on
    // a check box it is just two quick ticks.
    if (cell.Y < grid->FixedRows() || cell.X < grid->FixedCols() || grid->get_col_id(cell.X) == ColCheck)
        return;
    tryAccept();
}

void TformPropertyChoose::filterEditOnChange(TObject*) {
    applyFilter();
}

void TformPropertyChoose::filterEditOnKeyDown(TObject*, WORD& key, TShiftState shift) {
    if (key == VK_BACK && (shift & ssCtrl)) {
        key = 0;
        setFilterText(u"");
    }
}

// Ctrl+Backspace also arrives as character 127 after filterEditOnKeyDown has cleared the text. It
// is swallowed here so that it is not typed into the box.
void TformPropertyChoose::filterEditOnKeyPress(TObject*, char16_t& key) {
    if (key == 127)
        key = 0;
}

void TformPropertyChoose::actionClearFilterOnExecute(TObject*) {
    setFilterText(u"");
}

void TformPropertyChoose::actionCaseSensitiveOnExecute(TObject*) {
    settings.filterCaseSensitive = !settings.filterCaseSensitive;
    showOptions();
    // Case and whole words are compiled into the expression, so it must be made anew and not just
    // the list.
    applyFilter();
}

void TformPropertyChoose::actionWholeWordsOnExecute(TObject*) {
    settings.filterWholeWords = !settings.filterWholeWords;
    showOptions();
    applyFilter();
}

void TformPropertyChoose::actionHighlightFilterOnExecute(TObject*) {
    settings.filterHighlightResults = !settings.filterHighlightResults;
    showOptions();
    // Highlighting does not change which rows pass, so a repaint is enough.
    grid->Invalidate();
}

void TformPropertyChoose::actionSingleLineOnExecute(TObject*) {
    settings.singleLineProperty = !settings.singleLineProperty;
    showOptions();
    grid->Invalidate();
}

// The setting decides whether equal names from different sets are one row or several, so the tree
// is rebuilt. The expression does not depend on it and stays.
void TformPropertyChoose::checkUsePropertySetsOnClick(TObject*) {
    if (showingOptions_)
        return;
    settings.usePropertySets = checkUsePropertySets->Checked();
    buildTree();
    reloadGrid();
}

void TformPropertyChoose::checkShowAvailablePropOnClick(TObject*) {
    if (showingOptions_)
        return;
    settings.showAvailableProperties = checkShowAvailableProp->Checked();
    // The report's catalogue must be brought up to date before buildTree reads it. With the box
    // cleared, the model's catalogue is read instead and no refresh is needed.
    if (settings.showAvailableProperties)
        objects::refreshAvailableProperties(context.reportDefinition());
    buildTree();
    reloadGrid();
}

void TformPropertyChoose::buttonOkOnClick(TObject*) {
    tryAccept();
}

// Opens the dialog with the character that called it up as the filter, and lets a following space
// go on with it. The flag comes after the text, whose change may clear it.
void TformPropertyChoose::startFilter(char16_t character) {
    filterEdit->SetText(UnicodeString(1, character));
    typingFilter_ = true;
}

// The list gets the focus and not the filter box, since typing in the list filters too while the
// arrow keys move through the rows.
void TformPropertyChoose::formOnShow(TObject*) {
    selectInitial();
    focusControl(grid);
}

// ---- entry points

namespace {

// The first character must be in the filter before ShowModal, which does not return until the
// dialog is closed. Zero means that there is none.
bool run(TformPropertyChoose& dialog, char16_t initialCharacter) {
    if (initialCharacter != 0)
        dialog.startFilter(initialCharacter);
    return dialog.ShowModal() == mrOk;
}

} // namespace

// Returns false on Cancel and leaves out untouched. After OK its former content is replaced by the
// ticked properties, or by the selected one if none is ticked.
bool chooseProperties(std::vector<exporter::Property>& out, const exporter::Property& initial,
                      char16_t initialCharacter) {
    TObjectPtr<TformPropertyChoose> dialog =
        NewObject<TformPropertyChoose>(reportContext(), TformPropertyChoose::MultipleMode, initial);
    if (!run(*dialog, initialCharacter))
        return false;
    dialog->collectChosen(out);
    return true;
}

// The property is both the question and the answer: its name limits the list to the sets that hold
// it, and it is overwritten only after OK. Its set name comes back empty if sets are not told
// apart.
bool chooseProperty(exporter::Property& property, char16_t initialCharacter) {
    TObjectPtr<TformPropertyChoose> dialog =
        NewObject<TformPropertyChoose>(reportContext(), TformPropertyChoose::SingleMode, property);
    if (!run(*dialog, initialCharacter))
        return false;
    property = dialog->currentProperty();
    return true;
}

} // namespace gui
