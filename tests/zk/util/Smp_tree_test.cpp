// The intrusive tree: links, counting, visibility, sorting and copies.
#include "zk/util/Smp_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives an intrusive tree through nodes that carry one short name, so the order of a sibling
// chain or a walk can be compared as a string. The fixture joins the subtrees first and adds the
// root last, and most tests then change links on that six-node tree and read back counts, depths
// and tree pointers. Nodes a test unlinks are outside the tree's count, and the test deletes them
// itself.
struct Node : Smp_Node {
    explicit Node(std::string n) : name(std::move(n)) {}
    // Copies the name alone; the links and depths that the deep copy test finds are made by
    // deep_copy.
    Smp_Node* clone(const Copy&) const override { return new Node(name); }
    std::string name;
};

Node* N(const char* name) {
    return new Node(name);
}

// The cast is unchecked, so only nodes created as Node may come here, not a plain Smp_Node.
const std::string& nameOf(const Smp_Node* n) {
    return static_cast<const Node*>(n)->name;
}

// Follows next over one level only, so a wrong last_child goes unseen here and tests check it
// separately.
std::string children(const Smp_Node* parent) {
    std::string out;
    for (const Smp_Node* c = parent->first_child; c; c = c->next)
        out += nameOf(c);
    return out;
}

// root r: a(a1, a2), b(b1)
struct TreeFixture : ::testing::Test {
    void SetUp() override {
        r = N("r");
        a = N("a"), a1 = N("1"), a2 = N("2"), b = N("b"), b1 = N("3");
        a->append_child(a1);
        a->append_child(a2);
        b->append_child(b1);
        r->append_child(a);
        r->append_child(b);
        // The five nodes below r are linked before any tree exists, so add_root has to give the
        // tree pointer to all of them and count 6.
        tree.add_root(r);
    }
    Smp_Tree tree;
    Node *r, *a, *a1, *a2, *b, *b1;
};

TEST_F(TreeFixture, AttachingSetsLinksDepthTreeAndCount) {
    EXPECT_EQ(tree.count, 6);
    EXPECT_EQ(a->first_child, a1);
    EXPECT_EQ(a->last_child, a2);
    EXPECT_EQ(a2->depth, 2);
    EXPECT_EQ(b1->tree, &tree);
    Node* leaf = N("x");
    b1->append_child(leaf);
    EXPECT_EQ(b1->first_child, leaf);
    EXPECT_EQ(b1->last_child, leaf);
    Node* first = N("0");
    a->prepend_child(first);
    EXPECT_EQ(children(a), "012");
    EXPECT_EQ(a->last_child, a2);
    EXPECT_EQ(tree.count, 8);

    Node* root0 = N("q");
    // r is a root, so its new sibling becomes a root too and must take over first_root.
    r->insert_before(root0);
    EXPECT_EQ(tree.first_root, root0);
    EXPECT_EQ(root0->depth, 0);
    Node* root2 = N("z");
    tree.add_root(root2);
    EXPECT_EQ(r->next, root2);
    EXPECT_EQ(tree.count, 10);
}

TEST_F(TreeFixture, DetachingCountsOrRecounts) {
    a2->unlink();
    EXPECT_EQ(tree.count, 5);
    EXPECT_EQ(a->last_child, a1);
    EXPECT_EQ(a2->tree, nullptr);
    delete a2;
    b->unlink(); // a subtree: the tree recounts
    EXPECT_EQ(tree.count, 3);
    // b1 was at depth 2 under r; with b now the top of its own subtree, it is at depth 1.
    EXPECT_EQ(b1->depth, 1);
    EXPECT_EQ(b1->tree, nullptr);
    delete b;

    tree.begin_update();
    // Deleting a node that is still linked also takes it out of the tree, but inside the bracket
    // the count stays at 3.
    delete a1;
    EXPECT_EQ(tree.count, 3);
    tree.end_update();
    EXPECT_EQ(tree.count, 2);
}

TEST_F(TreeFixture, UpdateBracketLeavesCountUntilTheEnd) {
    tree.begin_update();
    tree.begin_update();
    a1->unlink(), a2->unlink(), b1->unlink();
    // Brackets nest: this inner end leaves the old 6, and the outer one recounts to r, a and b.
    tree.end_update();
    EXPECT_EQ(tree.count, 6);
    tree.end_update();
    EXPECT_EQ(tree.count, 3);
    delete a1, delete a2, delete b1;
}

TEST_F(TreeFixture, NextVisibleFollowsExpansionAndHiding) {
    auto walk = [&] {
        std::string out;
        for (Smp_Node* n = r; n; n = n->next_visible())
            out += nameOf(n);
        return out;
    };
    EXPECT_EQ(walk(), "r");
    r->set_expanded(true);
    EXPECT_EQ(walk(), "rab");
    a->set_expanded(true);
    b->set_expanded(true);
    EXPECT_EQ(walk(), "ra12b3");
    a1->set_hidden(true);
    EXPECT_EQ(walk(), "ra2b3");
    // a is still expanded, yet hiding it takes 2 out of the walk as well.
    a->set_hidden(true);
    EXPECT_EQ(walk(), "rb3");
    b->set_children_hidden(true);
    EXPECT_EQ(walk(), "rb");
    a->set_check_state(2);
    EXPECT_EQ(a->get_check_state(), 2);
    // The check state shares the flags word with the other bits, so setting it must leave those as
    // they were.
    EXPECT_EQ(a->flags & ~Smp_Node::CHECK_STATE, Smp_Node::HIDDEN | Smp_Node::EXPANDED);
}

TEST_F(TreeFixture, IteratorWalksTheSubtree) {
    struct Leaves : Smp_Node_Iterator<> {
        // A refused node is still descended into: a is rejected, its leaves are found.
        bool accept(Smp_Node* n) override { return !n->first_child; }
    };
    Leaves it;
    std::string out;
    for (Smp_Node* n = it.first(a); n; n = it.next())
        out += nameOf(n);
    EXPECT_EQ(out, "12");
    Smp_Node_Iterator<> all;
    // The walk now goes on past a to its following sibling b and that subtree, but not up to r.
    all.siblings_too = true;
    out.clear();
    for (Smp_Node* n = all.first(a); n; n = all.next())
        out += nameOf(n);
    EXPECT_EQ(out, "a12b3");
}

TEST(SmpTreeTest, SortingKeepsRootsAndRecursesIntoSingleChildren) {
    Smp_Tree tree;
    Node* root2 = N("y");
    Node* root1 = N("x");
    tree.add_root(root2);
    tree.add_root(root1);
    Node* only = N("o");
    root2->append_child(only);
    for (const char* n : {"c", "a", "b"})
        only->append_child(N(n));
    auto byName = [](const Smp_Node* l, const Smp_Node* r) {
        return nameOf(l).compare(nameOf(r));
    };
    tree.sort(byName);
    // By name x would come before y, so the unchanged first root shows that roots are not sorted.
    EXPECT_EQ(tree.first_root, root2);
    EXPECT_EQ(children(only), "abc");
    EXPECT_EQ(nameOf(only->last_child), "c");
    EXPECT_EQ(only->last_child->next, nullptr);
}

TEST(SmpTreeTest, StableSortKeepsEqualsInOrder) {
    Node parent("p");
    for (const char* n : {"b1", "a1", "b2", "a2", "b3"})
        parent.append_child(N(n));
    // Only first letters are compared, so the digits reveal whether equal nodes kept their order.
    // The comparison is a less-than, not the three-way result that sort takes.
    parent.stable_sort_children(
        [](const Smp_Node* l, const Smp_Node* r) { return nameOf(l)[0] < nameOf(r)[0]; }, false);
    EXPECT_EQ(children(&parent), "a1a2b1b2b3");
}

TEST_F(TreeFixture, DeepCopyUsesCloneAndCallback) {
    int calls = 0;
    Smp_Node* copy = r->deep_copy([&](const Smp_Node*, Smp_Node*) { ++calls; });
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(children(copy), "ab");
    EXPECT_EQ(children(copy->first_child), "12");
    EXPECT_EQ(copy->first_child->first_child->depth, 2);
    delete copy;
    Smp_Node plain;
    plain.append_child(N("k"));
    // A plain Smp_Node at the top yields no copy at all, even with a clonable child below it.
    EXPECT_EQ(plain.deep_copy(nullptr), nullptr);
}

} // namespace
