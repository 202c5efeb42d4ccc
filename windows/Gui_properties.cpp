/*
 * Fills a tree grid with the linked record of one object as rows of name, value and unit. refresh
 * looks the object up in the map, keeps the record in currentTab and has buildTree make all nodes
 * under root anew. The grid then asks gridPropertiesCellData for the text of each cell it draws.
 * Since the nodes do not outlive a rebuild, the open or closed state of a group is kept by its
 * label in expandedByLabel, which gridPropertiesTreeSignClick writes and buildTree reads back.
 */
#include "windows/Gui_properties.h"

#include "data/Conversions.h"
#include "data/Metrolis_tab.h"
#include "plugin/frame/Plugin_base.h"
#include "zk/grid/Grid_cell_data.h"
#include "zk/util/Zkstr.h"

namespace {

const INIT_GRID GridColumns{.col_count = 3,
                            .row_count = 2,
                            .align_col = 1,
                            .fixed_cols = 0,
                            .fixed_rows = 1,
                            .name = "GridColumns",
                            .tree_col = 0,
                            .wide_default = false};

// The order of the entries gives the col_id that gridPropertiesCellData switches on: 0 for the
// name, 1 for the value, 2 for the unit. Their number must agree with col_count above.
const GRID_COLUMN GridColumnTable[] = {
    {"Name", u"column.Name", nullptr, 120, false},
    {"Value", u"column.Value", u"8888888888888", 0, false},
    {"Unit", u"column.Unit", nullptr, 50, false},
};

} // namespace

TFormProperties::TFormProperties(cpp::PluginBase* plugin, MetrolisMap& map)
    : vcl_zk::Window(plugin), gridProperties(new ZK_tree_grid(this)), map_(map) {
    SetName(u"FormProperties");
    BorderStyle = bsNone;
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    gridProperties->SetName(u"gridProperties");
    gridProperties->SetParent(this);
    gridProperties->SetAlign(alClient);
    gridProperties->SetBorderStyle(bsNone);
    gridProperties->DefaultDrawing = false;
    gridProperties->OnCellData = [this](TObject* sender, GridCellData& data) {
        gridPropertiesCellData(sender, data);
    };
    gridProperties->OnTreeSignClick = [this](TObject* sender, Smp_Node* node, bool expanded) {
        return gridPropertiesTreeSignClick(sender, node, expanded);
    };
    // A group opened or closed from the keyboard (Shift+Right, Shift+Left, Shift+Space) is remembered as
    // one opened by its sign.
    gridProperties->OnExpandCollapse = [this](TObject* sender, Smp_Node* node, bool expanded) {
        return gridPropertiesTreeSignClick(sender, node, expanded);
    };
    applyDesign();
    initGrid();
}

TFormProperties::~TFormProperties() {
    // The grid goes with the form's components; it must not draw the root after it is gone.
    gridProperties->ClearRoots();
}

void TFormProperties::initGrid() {
    gridProperties->init_grid(&GridColumns, GridColumnTable, &root);
    gridProperties->setShowButtonAndMenu(false);
    // Its configuration keeps the name it has always had; a screen reader tells it from the report's.
    gridProperties->AccessibleName = u"GridProperties";
}

// currentTab has to be set before buildTree, which reads the record from there. The pointer is
// kept after the call, so the record must stay where it is until the next refresh.
void TFormProperties::refresh(uint64_t objectId) {
    currentTab = map_.find(objectId);
    if (currentTab)
        buildTree();
    else
        root.delete_children();
    gridProperties->ForceRedraw();
}

bool TFormProperties::expandedState(const UnicodeString& label) {
    // try_emplace leaves an entry that is already there untouched, so a state stored by a click
    // survives each rebuild.
    return expandedByLabel.try_emplace(label, false).first->second;
}

// Deletes the old nodes first and keeps root itself, because the grid was given its address in
// initGrid. Root is opened on each rebuild, whatever was stored for its label.
void TFormProperties::buildTree() {
    root.delete_children();
    root.label = u"Metrolis Data";
    root.bold = true;
    root.set_expanded(true);
    if (!currentTab)
        return;
    const MetrolisDataTab& t = *currentTab;
    UnicodeString unit = unitToString(t.unitOfRef);

    // Each node goes first under its parent or right after its previous sibling.
    Smp_Node* previous = nullptr;
    // The caller keeps one cursor for each level, null at first: the first node goes in under
    // parent, the later ones after their sibling. The cursor is a reference, so nodes appear in
    // the order of the calls. Using the cursor of another level would hang the node under the
    // wrong parent.
    auto add = [this](Smp_Node* parent, Smp_Node*& after, PropertiesTree* node, bool group = false) {
        if (after)
            after->insert_after(node);
        else
            parent->prepend_child(node);
        after = node;
        if (group)
            node->set_expanded(expandedState(node->label));
        return node;
    };
    // Adds two leaves to a group: the figure for one unit of reference, and that figure times the
    // quantity. With a reference of 0.25, a quantity of 40 and the unit m2, CO2 gets 0.25 in t/m2
    // and a total of 10 in t.
    auto total = [&](double reference, const char16_t* perUnit, const char16_t* totalUnit, Smp_Node* group) {
        Smp_Node* last = nullptr;
        add(group, last, new PropertiesTree(u"Reference", figure_text(reference), perUnit + unit));
        add(group, last, new PropertiesTree(u"Total", figure_text(reference * t.quantity), totalUnit));
    };

    add(&root, previous, new PropertiesTree(u"Excel file name", t.ExcelFileName, u""));
    // A quantity of zero is shown without its unit.
    add(&root, previous,
        new PropertiesTree(u"Quantity", figure_text(t.quantity),
                           t.quantity != 0.0 ? measureUnitToString(t.unit) : UnicodeString()));

    auto* classification = add(&root, previous, new PropertiesTree(u"Classification", u"", u"", true), true);
    Smp_Node* inClass = nullptr;
    add(classification, inClass, new PropertiesTree(u"Element IFC", t.elementIFC, u""));
    add(classification, inClass, new PropertiesTree(u"Class Metrolis", t.classMetrolis, u""));
    auto* code = add(classification, inClass, new PropertiesTree(u"Code", u"", u""), true);
    Smp_Node* inCode = nullptr;
    add(code, inCode, new PropertiesTree(u"BCCA", t.BCCA, u""));
    add(code, inCode, new PropertiesTree(u"Unicode", t.unicode, u""));
    add(classification, inClass, new PropertiesTree(u"Description", t.Description, u""));
    add(classification, inClass, new PropertiesTree(u"Unit of ref.", u"", unit));

    auto* environment =
        add(&root, previous, new PropertiesTree(u"Environmental impact", u"", u"", true), true);
    Smp_Node* inEnvironment = nullptr;
    total(t.CO2reference, u"t/", u"t",
          add(environment, inEnvironment, new PropertiesTree(u"CO2", u"", u""), true));
    total(t.H2Oreference, u"m3/", u"m3",
          add(environment, inEnvironment, new PropertiesTree(u"H2O", u"", u""), true));
    total(t.energyReference, u"MJ/", u"MJ",
          add(environment, inEnvironment, new PropertiesTree(u"Energy", u"", u""), true));

    total(t.budgetReference, u"EUR/", u"EUR",
          add(&root, previous, new PropertiesTree(u"Budget", u"", u"", true), true));
}

// Stores the new state under the node's label and returns it unchanged. A node of another type has
// no label to store under and is passed over.
bool TFormProperties::gridPropertiesTreeSignClick(TObject*, Smp_Node* node, bool expanded) {
    auto* tree = dynamic_cast<PropertiesTree*>(node);
    if (!tree)
        return expanded;
    expandedByLabel[tree->label] = expanded;
    return expanded;
}

void TFormProperties::gridPropertiesCellData(TObject*, GridCellData& data) {
    if (data.row == 0)
        return;
    // row_data is a void pointer to the Smp_Node base, so it goes back through that type before
    // the step down to PropertiesTree.
    auto* node = static_cast<PropertiesTree*>(static_cast<Smp_Node*>(data.row_data));
    if (!node) {
        data.setRowText(cpp::getTextString(*plugin, "text.NoData"));
        return;
    }
    switch (data.col_id) {
    case 0:
        data.text = node->label;
        if (node->bold)
            data.setFlags(CS_BOLD);
        break;
    case 1:
        data.text = node->valueText;
        break;
    case 2:
        data.text = node->unitText;
        break;
    }
}
