// The grid of every list and tree window: each shown node of one or more trees of Smp_Node is a row,
// indented by its depth in the tree column, which draws tree lines and an expand/collapse sign. The
// owner fills the cells; the row's node travels in the cell record. Checks live on the nodes, so they
// survive rebuilding the rows.
#pragma once

#include "zk/grid/Zk_common_grid.h"
#include "zk/util/Smp_tree.h"

#include <unordered_map>

enum TreeLinesType : uint8_t { tlSilver = 0, tlGray = 1 };

using TNodeCountEvent = std::function<void(TObject* sender, Smp_Node* node, bool& show)>;
using TNodeStateEvent = std::function<bool(TObject* sender, Smp_Node* node, bool expanded)>;

class ZK_tree_grid : public ZK_common_grid {
public:
    explicit ZK_tree_grid(TComponent* owner = nullptr);
    ~ZK_tree_grid() override;

    int RootCount() const { return rootCount_; }
    void setRootCount(int n);
    TreeLinesType TreeLines() const { return treeLines_; }
    void setTreeLines(TreeLinesType type);
    bool AdditionalRowsOnTop() const { return additionalOnTop_; }
    void setAdditionalRowsOnTop(bool on);
    TNodeCountEvent OnNodeCount;
    TNodeStateEvent OnTreeSignClick;
    TNodeStateEvent OnExpandCollapse;

    using ZK_column_grid::init_grid;
    void init_grid(const INIT_GRID* init, const GRID_COLUMN* columns, Smp_Node* root);
    void init_grid(const INIT_GRID* init, Smp_Node* root);

    // Roots.
    void setRoot(Smp_Node* node);
    int AddRoot(Smp_Node* node);
    void ClearRoots();
    void RemoveRoot(Smp_Node* node);
    Smp_Node* getRoot() const { return roots_.empty() ? nullptr : roots_.front(); }
    int rootListCount() const { return int(roots_.size()); }

    // Rows and nodes.
    Smp_Node* getNode(int row) const;
    Smp_Node* get_current_node() const { return getNode(Row()); }
    int getRowFromNodesMap(const Smp_Node* node) const;
    static Smp_Node* getFirstVisibleNode(Smp_Node* node);
    static int countVisibleNodes(const Smp_Node* node);

    // Selection and expanding.
    bool select_node(Smp_Node* node, bool expand);
    void select_and_redraw(Smp_Node* node, bool expand);
    void expandWithEvent(Smp_Node* node, bool expand);
    void ChangeNodeState(Smp_Node* node, bool expand);
    void change_all_state(bool expand);
    // Expands the collapsed ancestors (and the node itself with includingNode); true when any was.
    bool expandParentNodes(Smp_Node* node, bool includingNode);
    void expandCollapseOnClick(TMenuItem* item);

    // Checks.
    bool checkRow(int row, bool value) override;
    virtual bool get_checks(int row) const;
    bool getChecks(int row) const override { return get_checks(row); }
    void SetChecksFromNodes();
    void check_branch(int row, bool check);
    void check_current_branch(bool check) { check_branch(Row(), check); }

    // Drawing.
    int GetNodeOffset(const Smp_Node* node, bool withSign) const;
    int getTreeColumnId() const { return treeColId_; }
    void setTreeColumnId(int id);
    int realTreeColumnId() const { return realTreeColId_; }
    void updateRealTreeColId();

    int countGridRows() override;
    using ZK_common_grid::sort;
    void sort() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    bool initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) override;
    void drawCellBackground() override;
    void offsetTextRect(TRect& rect) override;
    void setEditorRect(int left, int top, int right, int bottom) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void ColWidthsChanged() override;

private:
    void showTreeItems(bool show);
    std::vector<TMenuItem*> treeItems_;
    void countGridRowsForRoot(Smp_Node* root, int& rootLevelCount);
    std::vector<Smp_Node*> roots_;
    std::unordered_map<const Smp_Node*, int> rows_;
    int treeColId_ = 1, realTreeColId_ = 1;
    int rootCount_ = 0;
    TreeLinesType treeLines_ = tlSilver;
    bool additionalOnTop_ = false;
    bool swallowSpace_ = false;
};
