// The property window in Pelorin's "Metrolis" tab sheet: the linked record of Pelorin's current object
// as a tree of name, value and unit under "Metrolis Data", its groups keeping whether they were last
// expanded from object to object.
#pragma once

#include "windows/Window_layer.h"
#include "zk/grid/Zk_tree_grid.h"

#include <map>

struct GridCellData;
struct MetrolisDataTab;
class MetrolisMap;

class PropertiesTree : public Smp_Node {
public:
    PropertiesTree() = default;
    PropertiesTree(const UnicodeString& label, const UnicodeString& value, const UnicodeString& unit,
                   bool bold = false)
        : label(label), valueText(value), unitText(unit), bold(bold) {}
    UnicodeString label;
    UnicodeString valueText;
    UnicodeString unitText;
    bool bold = false;
};

class TFormProperties : public vcl_zk::Window {
public:
    TFormProperties(cpp::PluginBase* plugin, MetrolisMap& map);
    ~TFormProperties() override;

    void initGrid();
    // Shows the object's linked record, or only the root when it has none.
    void refresh(uint64_t objectId);
    void buildTree();
    void gridPropertiesCellData(TObject* sender, GridCellData& data);
    bool gridPropertiesTreeSignClick(TObject* sender, Smp_Node* node, bool expanded);

    PropertiesTree root;
    const MetrolisDataTab* currentTab = nullptr;
    std::map<UnicodeString, bool> expandedByLabel;
    ZK_tree_grid* gridProperties;
    VCL_CLASS_INFO(TFormProperties, vcl_zk::Window)

private:
    // The state stored under the label; a label met for the first time is stored collapsed.
    bool expandedState(const UnicodeString& label);
    MetrolisMap& map_;
};
