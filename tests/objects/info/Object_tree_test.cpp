// The object colour tree: Pelorin's tree in breadth-first order, guarded against broken trees, and the
// choice of a rule colour.
#include "objects/info/Object_tree.h"
#include "tests/support/Model_fixture.h"

namespace {

using testing_support::ModelFixture;
using Tree = cpp::ObjectTree<predicate::Color>;

std::vector<uint64_t> breadthFirst(Tree& tree) {
    std::vector<uint64_t> out;
    for (Tree::BFS_iterator it(tree.root()); !it.atEnd(); it.advance())
        out.push_back(it.current()->id);
    return out;
}

class ObjectTreeTest : public ModelFixture {};

TEST_F(ObjectTreeTest, WalksLevelByLevelInPelorinsOrder) {
    uint64_t a = add(u"IfcBuilding"), b = add(u"IfcBuilding");
    uint64_t c = add(u"IfcWall", {}, a), d = add(u"IfcWall", {}, a), e = add(u"IfcWall", {}, a);
    uint64_t f = add(u"IfcDoor", {}, c);
    Tree tree(pluginId);
    EXPECT_EQ(breadthFirst(tree), (std::vector<uint64_t>{tree.rootId, a, b, c, d, e, f}));
    Tree::Node* parent = tree.find(a);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->firstChild->id, c);
    EXPECT_EQ(parent->firstChild->nextSibling->id, d);
    EXPECT_EQ(parent->firstChild->nextSibling->nextSibling->id, e);
    EXPECT_EQ(parent->firstChild->nextSibling->nextSibling->nextSibling, nullptr);
    EXPECT_EQ(tree.find(f)->parent, tree.find(c));
    EXPECT_EQ(tree.find(f)->color.colour, predicate::NoColor);
    EXPECT_TRUE(tree.find(f)->color.WithChildren);
    EXPECT_EQ(tree.find(12345), nullptr);
}

TEST_F(ObjectTreeTest, BrokenTreesEndWithEveryObjectOnce) {
    uint64_t a = add(u"IfcBuilding"), b = add(u"IfcBuilding");
    uint64_t c = add(u"IfcWall", {}, a);
    // c lists its grandparent and itself as children; b lists c a second time.
    model().find(c)->children = {a, c};
    model().find(b)->children = {c, c};
    Tree tree(pluginId);
    std::vector<uint64_t> order = breadthFirst(tree);
    EXPECT_EQ(order.size(), 4u);
    // Nodes are read depth first from the last child, so b meets c first and keeps it.
    EXPECT_EQ(tree.find(c)->parent, tree.find(b));
    EXPECT_EQ(tree.find(a)->firstChild, nullptr);
    EXPECT_EQ(tree.find(c)->firstChild, nullptr);
    // The host's own walk of its model expects a tree.
    model().find(c)->children.clear();
    model().find(b)->children.clear();
}

TEST_F(ObjectTreeTest, MissingHostGivesOneRoot) {
    host_api::unbind();
    host_api::bindFrom([](const char*) { return FARPROC(nullptr); });
    Tree tree(pluginId);
    EXPECT_EQ(breadthFirst(tree), std::vector<uint64_t>{0});
}

TEST_F(ObjectTreeTest, LastMatchingActiveColouredRuleGivesTheColour) {
    uint64_t wall = add(u"IfcWall", u"W"), slab = add(u"IfcSlab", u"S");
    readModel();
    auto entity = [](const char16_t* type, predicate::ColorWord colour, bool withChildren = true) {
        auto rule = std::make_unique<predicate::Entity>();
        rule->setValue(type);
        rule->color.colour = colour;
        rule->color.WithChildren = withChildren;
        return rule;
    };
    predicate::Multi rules;
    EXPECT_EQ(pickRuleColor(wall, rules).colour, predicate::NoColor);
    EXPECT_TRUE(pickRuleColor(wall, rules).WithChildren);
    rules.children.push_back(entity(u"IfcWall", 0xFF0000FF));
    rules.children.push_back(entity(u"IfcWall", 0xFF00FF00, false));
    rules.children.push_back(entity(u"IfcWall", predicate::NoColor)); // no colour: never tested
    auto inactive = entity(u"IfcWall", 0xFFFF0000);
    inactive->Active = false;
    rules.children.push_back(std::move(inactive));
    predicate::Color picked = pickRuleColor(wall, rules);
    EXPECT_EQ(picked.colour, 0xFF00FF00u);
    EXPECT_FALSE(picked.WithChildren);
    EXPECT_EQ(pickRuleColor(slab, rules).colour, predicate::NoColor);
    rules.children[1]->Negation = true;
    EXPECT_EQ(pickRuleColor(wall, rules).colour, 0xFF0000FFu);
    EXPECT_EQ(pickRuleColor(slab, rules).colour, 0xFF00FF00u);
}

// The report's two walks over the tree: rule colours first, then inherited ones through the parents,
// which the breadth-first order has resolved before their children.
TEST_F(ObjectTreeTest, RuleColoursPassDownToChildrenAsTheirFlagsAsk) {
    uint64_t storey = add(u"IfcBuildingStorey", u"S");
    uint64_t wall = add(u"IfcWall", u"W", storey);
    uint64_t door = add(u"IfcDoor", u"D", wall);
    uint64_t window = add(u"IfcWindow", u"F", storey);
    readModel();
    predicate::Multi rules;
    auto storeyRule = std::make_unique<predicate::Entity>();
    storeyRule->setValue(u"IfcBuildingStorey");
    storeyRule->color.colour = 0xFF0000FF;
    rules.children.push_back(std::move(storeyRule));
    auto wallRule = std::make_unique<predicate::Entity>();
    wallRule->setValue(u"IfcWall");
    wallRule->color.colour = 0xFF00FF00;
    wallRule->color.WithChildren = false;
    rules.children.push_back(std::move(wallRule));

    Tree tree(pluginId);
    for (Tree::BFS_iterator it(tree.root()); !it.atEnd(); it.advance())
        it.current()->color = pickRuleColor(it.current()->id, rules);
    for (Tree::BFS_iterator it(tree.root()); !it.atEnd(); it.advance()) {
        Tree::Node* node = it.current();
        for (Tree::Node* up = node->parent; node->color.colour == predicate::NoColor && up; up = up->parent)
            if (up->color.WithChildren) {
                node->color.colour = up->color.colour;
                node->color.WithChildren = up->color.WithChildren;
            }
    }
    EXPECT_EQ(tree.find(storey)->color.colour, 0xFF0000FFu);
    EXPECT_EQ(tree.find(wall)->color.colour, 0xFF00FF00u);
    EXPECT_EQ(tree.find(door)->color.colour, 0xFF0000FFu); // looks past the wall to the storey
    EXPECT_EQ(tree.find(window)->color.colour, 0xFF0000FFu);
    EXPECT_EQ(tree.root()->color.colour, predicate::NoColor);
}

} // namespace
