/*
 * Links nodes into sibling lists under a parent or among a tree's roots, and maintains each node's
 * depth, its tree pointer and the tree's node count. Insertions splice the pointers first and then
 * call set_depth_and_tree, which walks the new subtree and adds its nodes to the count. Removal
 * goes through unlink, which corrects the count at once unless an update is open; end_update then
 * recounts. Traversal needs no stack, because it climbs by parent pointers.
 */
#include "zk/util/Smp_tree.h"

#include <algorithm>
#include <vector>

Smp_Node::~Smp_Node() {
    delete_children();
    unlink();
}

void Smp_Node::delete_children() {
    // Each child unlinks itself in its destructor and so moves first_child on, which ends the
    // loop.
    while (first_child)
        delete first_child;
}

Smp_Node* Smp_Node::append_child(Smp_Node* node) {
    node->parent = this;
    if (last_child) {
        node->prev = last_child;
        last_child->next = node;
    } else {
        first_child = node;
    }
    // A chain of siblings comes along as a whole.
    Smp_Node* last = node;
    for (Smp_Node* n = node; n; n = n->next) {
        n->parent = this;
        n->set_depth_and_tree(depth + 1, tree);
        last = n;
    }
    last_child = last;
    return node;
}

Smp_Node* Smp_Node::prepend_child(Smp_Node* node) {
    if (first_child)
        return first_child->insert_before(node);
    node->parent = this;
    first_child = last_child = node;
    node->set_depth_and_tree(depth + 1, tree);
    return node;
}

// The new node takes over this node's depth and place. Only that one node is linked in: its own
// next is overwritten, whereas append_child accepts a chain.
Smp_Node* Smp_Node::insert_before(Smp_Node* node) {
    node->parent = parent;
    node->prev = prev;
    node->next = this;
    if (prev)
        prev->next = node;
    else if (parent)
        parent->first_child = node;
    else if (tree && tree->first_root == this)
        tree->first_root = node;
    prev = node;
    node->set_depth_and_tree(depth, tree);
    return node;
}

Smp_Node* Smp_Node::insert_after(Smp_Node* node) {
    node->parent = parent;
    node->prev = this;
    node->next = next;
    if (next)
        next->prev = node;
    else if (parent)
        parent->last_child = node;
    next = node;
    node->set_depth_and_tree(depth, tree);
    return node;
}

Smp_Node* Smp_Node::append_sibling(Smp_Node* node) {
    return last_sibling()->insert_after(node);
}

void Smp_Node::unlink() {
    if (prev)
        prev->next = next;
    else if (parent)
        parent->first_child = next;
    else if (tree && tree->first_root == this)
        tree->first_root = next;
    if (next)
        next->prev = prev;
    else if (parent)
        parent->last_child = prev;
    next = prev = parent = nullptr;
    // The neighbours are already spliced, so a recount no longer reaches this subtree: taking a
    // node with two children out of a tree of 5 leaves count at 2. The tree pointer is needed here
    // and is therefore cleared last.
    if (tree && tree->update_count == 0) {
        if (first_child)
            tree->recount();
        else
            --tree->count;
    }
    set_depth_and_tree(0, nullptr);
}

Smp_Node* Smp_Node::last_sibling() const {
    if (parent)
        return parent->last_child;
    const Smp_Node* n = this;
    while (n->next)
        n = n->next;
    return const_cast<Smp_Node*>(n);
}

Smp_Node* Smp_Node::next_up() const {
    for (const Smp_Node* n = this; n; n = n->parent)
        if (n->next)
            return n->next;
    return nullptr;
}

Smp_Node* Smp_Node::next_in_tree() const {
    return first_child ? first_child : next_up();
}

// A collapsed node, or one with CHILDREN_HIDDEN, is left through next_up, which passes over its
// subtree. A hidden candidate is skipped together with its descendants in the same way.
Smp_Node* Smp_Node::next_visible() const {
    Smp_Node* candidate;
    if (flags & CHILDREN_HIDDEN)
        candidate = next_up();
    else
        candidate = is_expanded() ? next_in_tree() : next_up();
    while (candidate && (candidate->flags & HIDDEN))
        candidate = candidate->next_up();
    return candidate;
}

// Adds each node of the subtree to t's count, so an insertion must run this just once per node.
// Nothing is subtracted from a former tree; that is left to unlink, which passes null here.
void Smp_Node::set_depth_and_tree(int d, Smp_Tree* t) {
    depth = uint16_t(d);
    tree = t;
    if (t)
        ++t->count;
    for (Smp_Node* c = first_child; c; c = c->next)
        c->set_depth_and_tree(d + 1, t);
}

// Needs at least one child, because before is dereferenced after the loop; both callers return
// early without one. Only sibling links change, so depths and the count stay valid.
template <class Sort> void Smp_Node::relink_sorted(Sort sort) {
    std::vector<Smp_Node*> children;
    for (Smp_Node* c = first_child; c; c = c->next)
        children.push_back(c);
    sort(children);
    Smp_Node* before = nullptr;
    for (Smp_Node* c : children) {
        c->prev = before;
        if (before)
            before->next = c;
        else
            first_child = c;
        before = c;
    }
    before->next = nullptr;
    last_child = before;
}

void Smp_Node::sort_children(const Compare& compare, bool recursive) {
    if (!compare || !first_child)
        return;
    if (first_child == last_child) {
        if (recursive)
            first_child->sort_children(compare, recursive);
        return;
    }
    if (recursive)
        for (Smp_Node* c = first_child; c; c = c->next)
            if (c->first_child)
                c->sort_children(compare, recursive);
    relink_sorted([&](std::vector<Smp_Node*>& v) {
        std::sort(v.begin(), v.end(),
                  [&](const Smp_Node* a, const Smp_Node* b) { return compare(a, b) < 0; });
    });
}

void Smp_Node::stable_sort_children(const Less& less, bool recursive) {
    if (!less || !first_child)
        return;
    if (recursive)
        for (Smp_Node* c = first_child; c; c = c->next)
            c->stable_sort_children(less, recursive);
    relink_sorted([&](std::vector<Smp_Node*>& v) { std::stable_sort(v.begin(), v.end(), less); });
}

Smp_Node* Smp_Node::clone(const Copy&) const {
    return nullptr;
}

// The base clone returns null, so a node class must override it to be copied. Where a node yields
// no copy, the copies of its children are deleted too.
Smp_Node* Smp_Node::deep_copy(const Copy& copy) const {
    Smp_Node* result = clone(copy);
    if (result && copy)
        copy(this, result);
    for (const Smp_Node* c = first_child; c; c = c->next) {
        Smp_Node* child = c->deep_copy(copy);
        if (child && result)
            result->append_child(child);
        else
            delete child;
    }
    return result;
}

Smp_Tree::~Smp_Tree() {
    // A non-zero update_count keeps unlink from adjusting the count while the tree is torn down.
    update_count = 1;
    clear();
}

Smp_Node* Smp_Tree::add_root(Smp_Node* node) {
    node->tree = this;
    if (first_root)
        return first_root->last_sibling()->insert_after(node);
    first_root = node;
    node->set_depth_and_tree(0, this);
    return node;
}

void Smp_Tree::clear() {
    while (first_root)
        delete first_root;
}

void Smp_Tree::recount() {
    count = 0;
    for (Smp_Node* n = first_root; n; n = n->next_in_tree())
        ++count;
}

void Smp_Tree::sort(const Smp_Node::Compare& compare) {
    for (Smp_Node* root = first_root; root; root = root->next)
        root->sort_children(compare, true);
}

// Updates nest: only the call that brings the counter back to 0 recounts, which picks up the
// removals made meanwhile.
void Smp_Tree::end_update() {
    if (--update_count == 0)
        recount();
}
