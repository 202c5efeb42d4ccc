// The library's intrusive tree: nodes carry their own links, depth and flags; a node owns its
// children and a tree owns its roots. Every tree the system holds, parses or shows derives from it.
#pragma once

#include <cstdint>
#include <functional>

class Smp_Tree;

class Smp_Node {
public:
    enum : uint8_t {
        CHECK_STATE = 0x03,
        HIDDEN = 0x04,
        CHILDREN_HIDDEN = 0x08,
        EXPANDED = 0x10,
        GRID_CHECKED = 0x20,
    };
    // Three-way compare of two children (negative, zero, positive) and the "goes before" test.
    using Compare = std::function<int(const Smp_Node*, const Smp_Node*)>;
    using Less = std::function<bool(const Smp_Node*, const Smp_Node*)>;
    // Copies the user data of a source node into its copy.
    using Copy = std::function<void(const Smp_Node* source, Smp_Node* copy)>;

    Smp_Node() = default;
    Smp_Node(const Smp_Node&) = delete;
    Smp_Node& operator=(const Smp_Node&) = delete;
    // Deletes the children, then unlinks the node.
    virtual ~Smp_Node();

    virtual void sort_children(const Compare& compare, bool recursive);
    // A copy of this node without links; the base has none.
    virtual Smp_Node* clone(const Copy& copy) const;
    virtual Smp_Node* deep_copy(const Copy& copy) const;
    virtual int get_check_state() const { return flags & CHECK_STATE; }
    virtual void set_check_state(int value) {
        flags = uint8_t((flags & ~CHECK_STATE) | (value & CHECK_STATE));
    }
    // Diagnostic output; the base prints nothing.
    virtual int dump() const { return 0; }
    virtual bool is_expanded() const { return flags & EXPANDED; }
    virtual void set_expanded(bool on) { set_flag(EXPANDED, on); }

    // The inserting operations take a detached node and return it.
    Smp_Node* append_child(Smp_Node* node);
    Smp_Node* prepend_child(Smp_Node* node);
    Smp_Node* insert_before(Smp_Node* node);
    Smp_Node* insert_after(Smp_Node* node);
    Smp_Node* append_sibling(Smp_Node* node);
    void unlink();
    void delete_children();

    Smp_Node* last_sibling() const;
    Smp_Node* next_up() const;
    Smp_Node* next_in_tree() const;
    Smp_Node* next_visible() const;
    void set_depth_and_tree(int depth, Smp_Tree* tree);
    void set_children_hidden(bool on) { set_flag(CHILDREN_HIDDEN, on); }
    void set_grid_checked(bool on) { set_flag(GRID_CHECKED, on); }
    void set_hidden(bool on) { set_flag(HIDDEN, on); }
    void stable_sort_children(const Less& less, bool recursive);

    Smp_Node* parent = nullptr;
    Smp_Node* first_child = nullptr;
    Smp_Node* last_child = nullptr;
    Smp_Node* prev = nullptr;
    Smp_Node* next = nullptr;
    Smp_Tree* tree = nullptr;
    uint16_t depth = 0;
    uint8_t flags = 0;

private:
    void set_flag(uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }
    template <class Sort> void relink_sorted(Sort sort);
};

class Smp_Tree {
public:
    Smp_Tree() = default;
    Smp_Tree(const Smp_Tree&) = delete;
    Smp_Tree& operator=(const Smp_Tree&) = delete;
    virtual ~Smp_Tree();

    Smp_Node* add_root(Smp_Node* node);
    void clear();
    void recount();
    // Sorts below every root; the roots keep their order.
    void sort(const Smp_Node::Compare& compare);
    void begin_update() { ++update_count; }
    void end_update();

    int32_t count = 0;
    Smp_Node* first_root = nullptr;
    int32_t update_count = 0;
};

// Walks the subtree of a start node in tree order and yields the nodes that accept approves.
template <class Node = Smp_Node> class Smp_Node_Iterator {
public:
    virtual ~Smp_Node_Iterator() = default;
    virtual bool accept(Node* node) { return true; }

    Node* first(Node* start) {
        current = start;
        start_depth = start ? start->depth : 0;
        if (!start)
            return nullptr;
        return accept(start) ? start : next();
    }
    Node* next() {
        while (current) {
            current = static_cast<Node*>(current->next_in_tree());
            if (current && (siblings_too ? current->depth < start_depth : current->depth <= start_depth))
                current = nullptr;
            if (current && accept(current))
                return current;
        }
        return nullptr;
    }

    Node* current = nullptr;
    uint16_t start_depth = 0;
    bool siblings_too = false;
};
