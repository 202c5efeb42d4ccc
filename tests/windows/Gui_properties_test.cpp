// The property window's tree for linked records: a piece record with its totals, a zero quantity, groups
// keeping their state from object to object, the empty root, and the cells the grid is given.
#include "Windows_fixture.h"

#include "data/Metrolis_tab.h"
#include "plugin/frame/Plugin_base.h"
#include "windows/Gui_properties.h"
#include "zk/grid/Grid_cell_data.h"

#include <cmath>

namespace {

// The shown tree, one line a node: indent, label, value, unit, "*" for bold, "+" for expanded.
std::string dump(const Smp_Node* node, int depth = 0) {
    // The links between nodes are typed Smp_Node, so the cast holds only while the root and all
    // nodes below it are PropertiesTree objects.
    auto* tree = static_cast<const PropertiesTree*>(node);
    // The "+" needs both children and the expanded state, so a leaf never carries it. The children
    // of a collapsed group are still written, because the recursion below does not look at the
    // state.
    std::string line = std::string(size_t(depth) * 2, ' ') + tree->label.toUtf8() + "|" +
                       tree->valueText.toUtf8() + "|" + tree->unitText.toUtf8() + (tree->bold ? "*" : "") +
                       (node->first_child && node->is_expanded() ? "+" : "") + "\n";
    for (const Smp_Node* child = node->first_child; child; child = child->next)
        line += dump(child, depth + 1);
    return line;
}

struct Gui_properties_test : windows_test::WindowsTest {
    void SetUp() override {
        WindowsTest::SetUp();
        // The plugin gets the id under which the last test reaches the host's plugin to give it a
        // text.
        plugin.pluginId = id;
        // The figures are exact in binary, and so are their products with the quantity 3: 0.25
        // gives 0.75, 1.5 gives 4.5, 120 gives 360 and 450.5 gives 1351.5. No rounding tail can
        // then appear in the expected texts.
        MetrolisDataTab piece;
        piece.ExcelFileName = SharedText(u"data.xlsx");
        piece.quantity = 3;
        piece.unit = 7;
        piece.elementIFC = SharedText(u"IfcDoor");
        piece.classMetrolis = SharedText(u"Door");
        piece.BCCA = SharedText(u"D1");
        piece.unicode = SharedText(u"Pr_30");
        piece.Description = SharedText(u"Oak door");
        piece.unitOfRef = 0;
        piece.CO2reference = 0.25;
        piece.H2Oreference = 1.5;
        piece.energyReference = 120;
        piece.budgetReference = 450.5;
        map.mapMetrolis[10] = piece;
        // The second record is a copy that differs only in quantity and reference unit, so a
        // difference between the two trees comes from these two fields. A unitOfRef of 0 is shown
        // as "u", one of 2 as "m2".
        MetrolisDataTab wall = piece;
        wall.quantity = 0;
        wall.unitOfRef = 2;
        map.mapMetrolis[20] = wall;
    }
    cpp::PluginBase plugin{nullptr, u"test"};
    MetrolisMap map;
};

TEST_F(Gui_properties_test, APieceRecordBecomesTheTreeWithTotals) {
    auto window = NewObject<TFormProperties>(&plugin, map);
    window->refresh(10);
    // Only the root has the "+": the groups below it have their children but start collapsed. Each
    // total is its reference times the quantity 3, and its unit is the reference's without the
    // "/u".
    EXPECT_EQ(dump(&window->root), "Metrolis Data||*+\n"
                                   "  Excel file name|data.xlsx|\n"
                                   "  Quantity|3|u\n"
                                   "  Classification||*\n"
                                   "    Element IFC|IfcDoor|\n"
                                   "    Class Metrolis|Door|\n"
                                   "    Code||\n"
                                   "      BCCA|D1|\n"
                                   "      Unicode|Pr_30|\n"
                                   "    Description|Oak door|\n"
                                   "    Unit of ref.||u\n"
                                   "  Environmental impact||*\n"
                                   "    CO2||\n"
                                   "      Reference|0.25|t/u\n"
                                   "      Total|0.75|t\n"
                                   "    H2O||\n"
                                   "      Reference|1.5|m3/u\n"
                                   "      Total|4.5|m3\n"
                                   "    Energy||\n"
                                   "      Reference|120|MJ/u\n"
                                   "      Total|360|MJ\n"
                                   "  Budget||*\n"
                                   "    Reference|450.5|EUR/u\n"
                                   "    Total|1351.5|EUR\n");
}

TEST_F(Gui_properties_test, AZeroQuantityHasNoUnitAndZeroTotals) {
    auto window = NewObject<TFormProperties>(&plugin, map);
    window->refresh(20);
    std::string tree = dump(&window->root);
    // The line end in the searched text matters: "Quantity|0|" followed by it proves that the unit
    // is empty, where the piece record shows "u".
    EXPECT_NE(tree.find("  Quantity|0|\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    Unit of ref.||m2\n"), std::string::npos) << tree;
    // Each total ends in its own unit, so "EUR" ties this line to the budget and not to one of the
    // environmental totals.
    EXPECT_NE(tree.find("    Total|0|EUR\n"), std::string::npos) << tree;
}

// A total too large for a double, or of no number, shows empty as in the report and its workbook,
// never as "INF" or "NAN"; the finite reference beside it stays.
TEST_F(Gui_properties_test, AnOverflowingTotalShowsEmpty) {
    // The reference changes the fixture's own record, and it does so before the window exists, so
    // the first refresh already sees the extreme values.
    MetrolisDataTab& huge = map.mapMetrolis[10];
    // Times the quantity 3 this would be 3e308, beyond the largest double of about 1.8e308, so the
    // product is infinite while the reference itself is still finite. The energy value below does
    // the same on the negative side.
    huge.CO2reference = 1e308;
    // Here the reference itself is no number, so its cell is expected to be empty as well as the
    // total's.
    huge.H2Oreference = std::nan("");
    huge.energyReference = -1e308;
    auto window = NewObject<TFormProperties>(&plugin, map);
    window->refresh(10);
    std::string tree = dump(&window->root);
    // Each text spans a group's heading and both its lines, because "Reference" and "Total" recur
    // in several groups and a single line would not show which one it belongs to.
    for (const char* line : {"    CO2||\n      Reference|1E308|t/u\n      Total||t\n",
                             "    H2O||\n      Reference||m3/u\n      Total||m3\n",
                             "    Energy||\n      Reference|-1E308|MJ/u\n      Total||MJ\n"})
        EXPECT_NE(tree.find(line), std::string::npos) << line << tree;
}

TEST_F(Gui_properties_test, GroupsKeepTheirStateFromObjectToObject) {
    auto window = NewObject<TFormProperties>(&plugin, map);
    window->refresh(10);
    // Finds a node by its label, depth first from the root, and gives null if there is none. The
    // first match wins, so "Reference" would give the one under CO2. The tests call it anew for
    // each check and so hold no node pointer across a refresh.
    auto group = [&](const char16_t* label) -> Smp_Node* {
        // The lambda calls itself, which it can do only through a named std::function captured by
        // reference.
        std::function<Smp_Node*(Smp_Node*)> find = [&](Smp_Node* node) -> Smp_Node* {
            if (static_cast<PropertiesTree*>(node)->label == label)
                return node;
            for (Smp_Node* child = node->first_child; child; child = child->next)
                if (Smp_Node* found = find(child))
                    return found;
            return nullptr;
        };
        return find(&window->root);
    };
    // This must be an ASSERT, since the next line dereferences the node.
    ASSERT_NE(group(u"Budget"), nullptr);
    EXPECT_FALSE(group(u"Budget")->is_expanded()); // first met: collapsed
    // The handler is called directly, without a grid as sender. Budget lies right below the root
    // and CO2 one level deeper, so the state is checked at both depths.
    EXPECT_TRUE(window->gridPropertiesTreeSignClick(nullptr, group(u"Budget"), true));
    EXPECT_TRUE(window->gridPropertiesTreeSignClick(nullptr, group(u"CO2"), true));
    EXPECT_TRUE(window->gridPropertiesTreeSignClick(nullptr, nullptr, true)); // no node: unchanged
    window->refresh(20);
    EXPECT_TRUE(group(u"Budget")->is_expanded());
    EXPECT_TRUE(group(u"CO2")->is_expanded());
    // H2O was not clicked, so it shows that the state is kept for each group and not for the tree
    // as a whole.
    EXPECT_FALSE(group(u"H2O")->is_expanded());
}

TEST_F(Gui_properties_test, WithoutARecordOnlyTheRootStays) {
    auto window = NewObject<TFormProperties>(&plugin, map);
    // The map has records only under 10 and 20, so neither 99 nor the 0 below finds one.
    window->refresh(99);
    EXPECT_EQ(dump(&window->root), "||\n"); // before any record: no label, not bold
    window->refresh(10);
    window->refresh(0);
    // After a record has been shown the root keeps its label and bold type, but its children are
    // gone. The "+" is missing because dump writes it only for a node with children.
    EXPECT_EQ(dump(&window->root), "Metrolis Data||*\n");
    EXPECT_EQ(window->currentTab, nullptr);
}

TEST_F(Gui_properties_test, CellsTakeLabelValueAndUnitAndABoldFlag) {
    pelorin::host().plugin(id)->texts["text.NoData"] = u"No data";
    auto window = NewObject<TFormProperties>(&plugin, map);
    window->refresh(10);
    GridCellData cell;
    cell.row = 1;
    cell.row_data = &window->root;
    cell.col_id = 0;
    window->gridPropertiesCellData(nullptr, cell);
    EXPECT_EQ(cell.text, u"Metrolis Data");
    EXPECT_TRUE(cell.hasFlags(CS_BOLD));
    GridCellData value;
    value.row = 2;
    // The root's first child is the Excel file name, and column 1 holds its value, where column 0
    // gave the root's label.
    value.row_data = window->root.first_child;
    value.col_id = 1;
    window->gridPropertiesCellData(nullptr, value);
    EXPECT_EQ(value.text, u"data.xlsx");
}

} // namespace
