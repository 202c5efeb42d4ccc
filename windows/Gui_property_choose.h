// The property chooser: a modal dialog over the properties of the model, or of the report's objects when
// only those available are asked for (the plug-in's own set and the names "IfcEntity" and "Name") with the
// object link, as a tree of groups in a tree grid, narrowed by a filter whose hits are marked, sorted by name
// or set. It picks one property for an existing column, or checks any number for new columns.
#pragma once

#include "report/model/Exporter.h"
#include "rules/model/Search_mask.h"
#include "windows/Report_context.h"
#include "windows/Window_layer.h"
#include "zk/util/Smp_tree.h"

#include <memory>
#include <set>
#include <vector>

class TAction;
class TActionList;
class TButton;
class TCheckBox;
class TImageList;
class TMenuItem;
class TPanel;
class TPopupMenu;
class ZK_Panel;
class ZK_custom_button;
class ZK_line_edit;
class ZK_tree_grid;
struct GridCellData;
struct GridSelectCell;

namespace gui {

// The chooser's order of properties: by kind, then within a kind as the kind is told apart.
struct PropertyLess {
    bool operator()(const exporter::Property& a, const exporter::Property& b) const;
};

// Whether a column of the definition already shows the property.
bool isColumnOf(const exporter::Columns& columns, const exporter::Property& property);

// The text with every hit of the expression marked for the grids' HTML drawing, its own markup
// characters escaped so that a model's name shows as it is; the text unchanged when nothing is hit.
UnicodeString highlightMatches(const predicate::Regex& expression, const UnicodeString& text);

// A row of the chooser's tree: its property and, for a group, its check state (0, 1, 2 mixed).
class Node : public Smp_Node {
public:
    Node() = default;
    explicit Node(exporter::Property property) : property(std::move(property)) {}
    exporter::Property property;
    uint8_t checkState = 0;
};

// Holds a group while it is filled; a group left without children goes with the holder.
template <class N> class SmartNode {
public:
    explicit SmartNode(N* node) : node_(node) {}
    ~SmartNode() {
        if (node_ && !node_->first_child)
            delete node_;
    }
    SmartNode(const SmartNode&) = delete;
    SmartNode& operator=(const SmartNode&) = delete;
    N* get() const { return node_; }
    N* operator->() const { return node_; }

private:
    N* node_;
};

class TformPropertyChoose : public vcl_zk::Dialog {
public:
    enum Mode : int32_t { SingleMode = 1, MultipleMode = 2 };
    enum GridColumn : int32_t { ColNone, ColCheck, ColName, ColSet, ColValue, ColUnit };

    // Over the context's report definition and the chooser's options in its settings.
    TformPropertyChoose(ReportContext& context, int32_t mode, const exporter::Property& initial);
    ~TformPropertyChoose() override;

    // The design's colours, and the filter panel's own while a filter applies.
    void applyDesign() override;
    void buildTree();
    void reloadGrid();
    void sortTree();
    void applyFilter();
    // The most characters a text the filter searches (a property's name or set) holds.
    size_t longestSearchedText() const;
    bool matchesFilter(const exporter::Property& property, bool withSet) const;
    // The text in the cell, its filter hits marked (the cell then takes markup) when they are shown.
    void showHighlighted(GridCellData& cell, const UnicodeString& text) const;
    exporter::Property currentProperty() const;
    void collectChosen(std::vector<exporter::Property>& out) const;
    // Whether OK may close the dialog with the row under consideration.
    bool canAccept(int row) const;
    // Closes with OK when the current row allows it.
    void tryAccept();
    // Checks or unchecks a node with its subtree, then recomputes the groups.
    void setChecked(Node* node, bool checked);
    void recomputeChecks();
    Node* nodeAt(int row) const;
    bool isInitial(const exporter::Property& property) const;
    void selectInitial();

    void gridOnCellData(TObject* sender, GridCellData& cell);
    void gridOnCheckboxClick(TObject* sender, const GridCellData& cell);
    void gridOnSelectCell(TObject* sender, GridSelectCell& select);
    void gridOnClickHead(TObject* sender, int col, int row);
    void gridOnKeyPress(TObject* sender, char16_t& key);
    void gridOnDblClick(TObject* sender);
    void filterEditOnChange(TObject* sender);
    void filterEditOnKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void filterEditOnKeyPress(TObject* sender, char16_t& key);
    void actionClearFilterOnExecute(TObject* sender);
    void actionCaseSensitiveOnExecute(TObject* sender);
    void actionWholeWordsOnExecute(TObject* sender);
    void actionHighlightFilterOnExecute(TObject* sender);
    void actionSingleLineOnExecute(TObject* sender);
    void checkUsePropertySetsOnClick(TObject* sender);
    void checkShowAvailablePropOnClick(TObject* sender);
    void buttonOkOnClick(TObject* sender);
    void formOnShow(TObject* sender);

    ZK_Panel* panelFilter;
    ZK_Panel* panelFilterLabel;
    ZK_custom_button* buttonClearFilter;
    ZK_line_edit* filterEdit;
    ZK_custom_button* buttonCaseSensitive;
    ZK_custom_button* buttonWholeWords;
    ZK_custom_button* buttonHighlightFilter;
    ZK_tree_grid* grid;
    ZK_Panel* panelLine;
    ZK_Panel* panelBottom;
    ZK_custom_button* buttonSingleLine;
    TCheckBox* checkUsePropertySets;
    TCheckBox* checkShowAvailableProp;
    TButton* buttonOk;
    TButton* buttonCancel;
    TImageList* images;
    TPopupMenu* popup;
    TActionList* actions;
    TAction* actionClearFilter;
    TAction* actionCaseSensitive;
    TAction* actionWholeWords;
    TAction* actionHighlightFilter;
    TAction* actionSingleLine;

    ReportContext& context;
    int32_t mode;
    exporter::Property initial;
    uint8_t headerCheckState = 0;
    ChooserOptions& settings;
    std::unique_ptr<predicate::Regex> filterExpression;
    Node root;
    std::set<exporter::Property, PropertyLess> chosen;

    VCL_CLASS_INFO(TformPropertyChoose, vcl_zk::Dialog)

    // The dialog opens with this character typed into the filter.
    void startFilter(char16_t character);

private:
    void makeControls();
    void layoutFilter();
    void layoutBottom();
    void showOptions();
    void setFilterText(const UnicodeString& text);
    void showFilterColour();
    TColor filterPanelColor_ = clBtnFace;
    bool showingOptions_ = false;
    // A character typed in the list went to the filter and the current row has not moved since: a space
    // then belongs to the filter's text too, not to the check of a row the filter may hide.
    bool typingFilter_ = false;
};

// The chooser's entry points, over the registered report context.
// Checks any number of properties for new columns; on OK the list holds the checked ones that the tree
// shows (or the current row's property when none is checked). False on Cancel, the list untouched.
bool chooseProperties(std::vector<exporter::Property>& out, const exporter::Property& initial,
                      char16_t initialCharacter);
// Picks one property in place of the given one; false on Cancel, the property unchanged.
bool chooseProperty(exporter::Property& property, char16_t initialCharacter);

} // namespace gui
