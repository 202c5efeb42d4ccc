/*
 * Shows one or more trees of Smp_Node as grid rows. countGridRows walks the trees in roots_ and
 * fills two structures together: items_, which gives the node of a row, and rows_, which gives the
 * row of a node. A change of roots or expansion makes both out of date, so the code that causes it
 * ends in ForceRedraw(true). Expanding mostly passes through expandWithEvent, where the owner can
 * overrule it. Drawing, the editor and the mouse compare column IDs with realTreeColId_, and
 * indents are measured from the depth of the first root.
 */
#include "zk/grid/Zk_tree_grid.h"

#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_localization.h"

ZK_tree_grid::ZK_tree_grid(TComponent* owner) : ZK_common_grid(owner) {
    // Expand all and collapse all follow the column grid's four items.
    const std::pair<const char16_t*, int> added[] = {
        {u"-", -1}, {nullptr, LT_GRID_EXPAND_ALL}, {nullptr, LT_GRID_COLLAPSE_ALL}};
    for (auto [caption, text] : added) {
        auto* item = new TMenuItem(gridMenu());
        item->Caption = caption ? UnicodeString(caption) : UnicodeString(library_text(text));
        // The separator carries -1 and so gets neither image nor handler. The order of this table
        // also matters later, because expandCollapseOnClick recognises the expand item by its
        // place in treeItems_.
        if (text >= 0) {
            item->ImageIndex = text == LT_GRID_EXPAND_ALL ? 4 : 5;
            item->OnClick = [this, item](TObject*) {
                expandCollapseOnClick(item);
            };
        }
        item->Visible = false; // until a root is given
        gridMenu()->Items()->Add(item);
        treeItems_.push_back(item);
    }
}

void ZK_tree_grid::expandCollapseOnClick(TMenuItem* item) {
    change_all_state(item == treeItems_[1]);
}

void ZK_tree_grid::showTreeItems(bool show) {
    for (TMenuItem* item : treeItems_)
        item->Visible = show;
}

ZK_tree_grid::~ZK_tree_grid() = default;

const TClassInfo& ZK_tree_grid::StaticClassInfo() {
    static const TClassInfo info("ZK_tree_grid", &ZK_common_grid::StaticClassInfo());
    return info;
}

// ---- initialisation and roots

void ZK_tree_grid::init_grid(const INIT_GRID* init, const GRID_COLUMN* columns, Smp_Node* root) {
    ZK_column_grid::init_grid(init, columns);
    // The base call comes first because updateRealTreeColId asks whether the tree column is
    // hidden, which needs the columns in place.
    treeColId_ = init->tree_col;
    updateRealTreeColId();
    setRoot(root);
    showTreeItems(root != nullptr);
}

void ZK_tree_grid::init_grid(const INIT_GRID* init, Smp_Node* root) {
    ZK_column_grid::init_grid(init, false);
    treeColId_ = init->tree_col;
    updateRealTreeColId();
    setRoot(root);
    showTreeItems(root != nullptr);
}

// Replaces the whole list, however many roots were added. A null node is stored as well: getRoot
// then returns null and the row count skips it.
void ZK_tree_grid::setRoot(Smp_Node* node) {
    roots_.assign(1, node);
    ForceRedraw(true);
}

// Returns the index of the new root in the list, so the first one added to an empty list gives 0.
int ZK_tree_grid::AddRoot(Smp_Node* node) {
    int before = int(roots_.size());
    roots_.push_back(node);
    ForceRedraw(true);
    return before;
}

void ZK_tree_grid::ClearRoots() {
    roots_.clear();
    ForceRedraw(true);
}

// Erases each entry equal to the node, so a root added twice goes in one call. The node itself is
// not deleted.
void ZK_tree_grid::RemoveRoot(Smp_Node* node) {
    std::erase(roots_, node);
    ForceRedraw(true);
}

// Zero means no limit. Otherwise it caps the top-level rows of all roots together, not of each
// root.
void ZK_tree_grid::setRootCount(int n) {
    rootCount_ = n;
    ForceRedraw(true);
}

void ZK_tree_grid::setTreeLines(TreeLinesType type) {
    if (treeLines_ == type)
        return;
    treeLines_ = type;
    Invalidate();
}

void ZK_tree_grid::setAdditionalRowsOnTop(bool on) {
    additionalOnTop_ = on;
    Invalidate();
}

void ZK_tree_grid::setTreeColumnId(int id) {
    if (treeColId_ == id)
        return;
    treeColId_ = id;
    updateRealTreeColId();
    Invalidate();
}

void ZK_tree_grid::updateRealTreeColId() {
    // A hidden tree column hands the tree to the first shown column after it.
    realTreeColId_ =
        columnMechanism() && getColHidden(treeColId_) ? GetFirstVisibleColId(treeColId_) : treeColId_;
}

// Hiding or showing a column can move the tree to another column, so the real tree column is
// worked out again after the base has handled the change.
void ZK_tree_grid::ColWidthsChanged() {
    ZK_common_grid::ColWidthsChanged();
    updateRealTreeColId();
}

// ---- rows

int ZK_tree_grid::countGridRows() {
    items_.clear();
    rows_.clear();
    // Rows without a node hold null, which keeps an index in items_ equal to the row number. With
    // 1 fixed row and 2 additional rows on top, base is 3 and the first node lands in row 3.
    size_t base = size_t(FixedRows() + (additionalOnTop_ ? AdditionalsRows : 0));
    items_.resize(base, nullptr);
    int rootLevelCount = 0;
    for (Smp_Node* root : roots_)
        countGridRowsForRoot(root, rootLevelCount);
    if (!additionalOnTop_ && AdditionalsRows > 0)
        items_.resize(items_.size() + size_t(AdditionalsRows), nullptr);
    return int(items_.size());
}

// Walks on from the first unhidden node until one is shallower than it, so following siblings of
// the root are taken in too. Depths 1, 2, 2, 1, 0 give four rows and stop at the 0.
void ZK_tree_grid::countGridRowsForRoot(Smp_Node* root, int& rootLevelCount) {
    Smp_Node* start = getFirstVisibleNode(root);
    if (!start)
        return;
    int rootLevel = start->depth;
    for (Smp_Node* node = start; node && node->depth >= rootLevel; node = node->next_visible()) {
        bool rootLevelNode = node->depth == rootLevel;
        // Tested before the owner is asked. With rootCount_ 1, the first accepted top node and its
        // descendants are taken, and the next top node ends the walk.
        if (rootLevelNode && rootCount_ != 0 && rootLevelCount >= rootCount_)
            break;
        bool show = true;
        if (OnNodeCount)
            OnNodeCount(this, node, show);
        // Skips this node alone: its descendants are still visited, and a rejected top node does
        // not use up rootCount_.
        if (!show)
            continue;
        if (rootLevelNode)
            ++rootLevelCount;
        rows_[node] = int(items_.size());
        items_.push_back(node);
    }
}

Smp_Node* ZK_tree_grid::getNode(int row) const {
    return static_cast<Smp_Node*>(getItem(AdjustRowNumber(row)));
}

// Gives -1 for a node that had no row at the last count, for instance one under a collapsed parent
// or one rejected by OnNodeCount.
int ZK_tree_grid::getRowFromNodesMap(const Smp_Node* node) const {
    auto it = rows_.find(node);
    return it == rows_.end() ? -1 : it->second;
}

// Moves along the siblings, never down to children, and returns null when the rest of them are
// hidden.
Smp_Node* ZK_tree_grid::getFirstVisibleNode(Smp_Node* node) {
    while (node && (node->flags & Smp_Node::HIDDEN))
        node = node->next;
    return node;
}

int ZK_tree_grid::countVisibleNodes(const Smp_Node* node) {
    if (!node)
        return 0;
    int count = 1;
    for (const Smp_Node* child = node->first_child; child; child = child->next)
        count += countVisibleNodes(child);
    return count;
}

// ---- expanding and selecting

void ZK_tree_grid::expandWithEvent(Smp_Node* node, bool expand) {
    if (!node)
        return;
    // The handler's answer replaces the requested state, so it can refuse an expansion or a
    // collapse by returning the opposite.
    if (OnExpandCollapse)
        expand = OnExpandCollapse(this, node, expand);
    node->set_expanded(expand);
}

// Goes through the whole branch, but touches only nodes that have children and do not hide them.
// It does not redraw, which lets change_all_state process many branches and redraw once.
void ZK_tree_grid::ChangeNodeState(Smp_Node* node, bool expand) {
    Smp_Node_Iterator<> all;
    for (Smp_Node* n = all.first(node); n; n = all.next())
        if (n->first_child && !(n->flags & Smp_Node::CHILDREN_HIDDEN))
            expandWithEvent(n, expand);
}

void ZK_tree_grid::change_all_state(bool expand) {
    for (Smp_Node* n = getRoot(); n; n = n->next)
        ChangeNodeState(n, expand);
    ForceRedraw(true);
}

bool ZK_tree_grid::expandParentNodes(Smp_Node* node, bool includingNode) {
    bool any = false;
    for (Smp_Node* n = includingNode ? node : node->parent; n; n = n->parent)
        if (!n->is_expanded()) {
            expandWithEvent(n, true);
            any = true;
        }
    return any;
}

bool ZK_tree_grid::select_node(Smp_Node* node, bool expand) {
    if (!node)
        return false;
    int row = getRowFromNodesMap(node);
    bool expanded = false;
    // A node without a row needs its collapsed ancestors opened first. One that has a row needs
    // work only if the caller wants the node itself expanded.
    if (row < 0) {
        expanded = expandParentNodes(node, expand);
    } else if (expand && !node->is_expanded()) {
        expandWithEvent(node, true);
        expanded = true;
    }
    // The earlier state is remembered so that a caller who had already denied repainting does not
    // find it allowed again afterwards.
    bool allowed = CanRepaint();
    DenyRepaint();
    if (expanded) {
        ForceRedraw(true);
        // The row found before the redraw is -1 or belongs to the old count, so it is looked up
        // again.
        row = getRowFromNodesMap(node);
    }
    if (row >= 0)
        SelectRow(row);
    if (allowed)
        AllowRepaint();
    // True tells select_and_redraw that the forced redraw has already happened and the node has a
    // row, so it need not redraw again.
    return expanded && row >= 0;
}

void ZK_tree_grid::select_and_redraw(Smp_Node* node, bool expand) {
    if (!select_node(node, expand))
        ForceRedraw(true);
}

// ---- checks

bool ZK_tree_grid::checkRow(int row, bool value) {
    // The value goes both to the base grid and to the node. get_checks reads the node first and
    // falls back to the base for rows without one.
    bool changed = ZK_common_grid::checkRow(row, value);
    if (Smp_Node* node = getNode(row))
        node->set_grid_checked(value);
    return changed;
}

bool ZK_tree_grid::get_checks(int row) const {
    if (!UseChecks())
        return false;
    if (Smp_Node* node = getNode(row))
        return node->flags & Smp_Node::GRID_CHECKED;
    return ZK_common_grid::getChecks(row);
}

// Copies the nodes' flags into the base grid. It calls the base checkRow directly, since the
// override would write the same value back to the node.
void ZK_tree_grid::SetChecksFromNodes() {
    for (int row = 0; row < RowCount(); ++row)
        if (Smp_Node* node = getNode(row))
            ZK_common_grid::checkRow(row, node->flags & Smp_Node::GRID_CHECKED);
}

void ZK_tree_grid::check_branch(int row, bool check) {
    Smp_Node* top = getNode(row);
    checkRow(row, check);
    if (!top)
        return;
    // Rows follow the tree from parent to children, so the branch is the run of deeper rows below
    // the top one. With depths 1, 2, 3, 2, 1 from row 5, rows 5 to 8 are set and row 9 stops the
    // loop. Descendants without a row keep their checks.
    for (int r = row + 1; r < RowCount(); ++r) {
        Smp_Node* node = getNode(r);
        if (!node || node->depth <= top->depth)
            break;
        checkRow(r, check);
    }
}

// ---- sorting

void ZK_tree_grid::sort() {
    ZK_common_grid::sort();
    Smp_Node* first = getRoot();
    if (!first)
        return;
    Smp_Node::Compare compare = [](const Smp_Node* a, const Smp_Node* b) {
        return sort_col_proc(const_cast<Smp_Node*>(a), const_cast<Smp_Node*>(b));
    };
    // Top-level nodes keep their order; everything below them is sorted.
    if (first->tree) {
        for (Smp_Node* top = first->tree->first_root; top; top = top->next)
            top->sort_children(compare, true);
    } else {
        // A first root that belongs to no tree has no list of top-level nodes to go through, so
        // only its own branch is sorted.
        first->sort_children(compare, true);
    }
}

// ---- drawing

int ZK_tree_grid::GetNodeOffset(const Smp_Node* node, bool withSign) const {
    const Smp_Node* root = getRoot();
    if (!root || !node)
        return 0;
    return tree_node_indent(node, root->depth, withSign);
}

// The flag set here is what offsetTextRect and drawCellBackground later test to know that the cell
// holds the tree.
bool ZK_tree_grid::initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) {
    if (!ZK_common_grid::initCellDrawing(col, row, state, rect))
        return false;
    if (get_col_id(col) == realTreeColId_)
        cell_.setFlags(CS_TREE_COLUMN);
    return true;
}

void ZK_tree_grid::offsetTextRect(TRect& rect) {
    ZK_common_grid::offsetTextRect(rect);
    if (cell_.hasFlags(CS_TREE_COLUMN))
        rect.left += GetNodeOffset(static_cast<Smp_Node*>(cell_.row_data), true);
}

void ZK_tree_grid::drawCellBackground() {
    ZK_common_grid::drawCellBackground();
    if (!cell_.hasFlags(CS_TREE_COLUMN) || !cell_.row_data)
        return;
    // The record's row is already past the first-row blocking.
    draw_tree_lines(cellCanvas()->Handle(), static_cast<Smp_Node*>(cell_.row_data),
                    static_cast<Smp_Node*>(getItem(cell_.row + 1)), cellRect_, getRoot(), rootCount_ == 1,
                    treeLines_ == tlGray, 0);
}

// Moves the left edge in by the node's indent less 2 pixels, while the right edge stays. With left
// 100 and an indent of 20, the editor starts at 118.
void ZK_tree_grid::setEditorRect(int left, int top, int right, int bottom) {
    if (get_col_id(Col()) == realTreeColId_)
        left += GetNodeOffset(get_current_node(), true) - 2;
    ZK_common_grid::setEditorRect(left, top, right, bottom);
}

// ---- mouse and keys

void ZK_tree_grid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGridCoord cell = MouseCoord(x, y);
    Smp_Node* node = button == mbLeft && cell.Y >= FixedRows() ? getNode(cell.Y) : nullptr;
    const Smp_Node* root = getRoot();
    bool onSign = node && root && node->first_child && get_col_id(cell.X) == realTreeColId_ &&
                  is_within_edge_band(node, root->depth, x - CellRect(cell.X, cell.Y).left);
    if (!onSign) {
        ZK_common_grid::MouseDown(button, shift, x, y);
        return;
    }
    // Nodes that hide their children are not toggled here, yet OnTreeSignClick below is still
    // called for them. It receives the state after the toggle, and its answer is set directly,
    // without OnExpandCollapse.
    if (!(node->flags & Smp_Node::CHILDREN_HIDDEN))
        expandWithEvent(node, !node->is_expanded());
    if (OnTreeSignClick)
        node->set_expanded(OnTreeSignClick(this, node, node->is_expanded()));
    // The base sees a click on the sign only when it lands outside the current cell.
    if (cell.X != Col() || cell.Y != Row())
        ZK_common_grid::MouseDown(button, shift, x, y);
    setRow(cell.Y);
    ForceRedraw(true);
}

// With Shift held, Space toggles the current node, Left collapses it and Right expands it. Other
// keys, and rows without a node, go to the base.
void ZK_tree_grid::KeyDown(WORD& key, TShiftState shift) {
    Smp_Node* node = (shift & ssShift) ? get_current_node() : nullptr;
    if (!node || (key != VK_SPACE && key != VK_LEFT && key != VK_RIGHT)) {
        ZK_common_grid::KeyDown(key, shift);
        return;
    }
    expandWithEvent(node, key == VK_SPACE ? !node->is_expanded() : key == VK_RIGHT);
    ForceRedraw(true);
    // Zeroing the key does not stop the character message that follows a Space, so the flag tells
    // KeyPress to drop it. Any other character clears the flag, so it cannot swallow a later
    // Space.
    swallowSpace_ = key == VK_SPACE;
    key = 0;
}

void ZK_tree_grid::KeyPress(char16_t& key) {
    if (swallowSpace_ && key == u' ') {
        swallowSpace_ = false;
        key = 0;
        return;
    }
    swallowSpace_ = false;
    ZK_common_grid::KeyPress(key);
}
