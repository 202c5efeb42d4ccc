// The column grid that windows use through the tree grid: one item pointer per row (handed to cell and
// selection records), sorting by a clicked header through the owner's comparison, the shared default
// fonts and text elements, and ForceRedraw, which windows call after their data changed.
#pragma once

#include "zk/grid/Zk_column_grid.h"

// A font description of the default font table.
struct FONTS_ELEM {
    const char* face;
    int32_t size;
    uint8_t charset;
    uint8_t pitch;  // 0 default, 1 variable, 2 fixed
    uint32_t style; // 1 bold, 2 italic, 4 underline, 8 strike-out
};

// The hint window of the grids: a cell's whole text, on one centred line or word-wrapped.
class ZK_HintWindow : public THintWindow {
public:
    explicit ZK_HintWindow(TComponent* owner = nullptr);
    bool Wrap = false;
    VCL_CLASS_INFO(ZK_HintWindow, THintWindow)

protected:
    void Paint() override;
};

using TSortColEvent = std::function<int(TObject* sender, int sortColId, void* a, void* b)>;
using TCanSortColEvent = std::function<bool(TObject* sender, int sortColId)>;

class ZK_common_grid : public ZK_column_grid {
public:
    explicit ZK_common_grid(TComponent* owner = nullptr);
    ~ZK_common_grid() override;

    int AdditionalsRows = 0;
    TSortColEvent OnSortCol;
    TCanSortColEvent OnCanSortCol;

    // New virtual operations.
    virtual int countGridRows() { return RowCount(); }
    virtual void sort(int colId);
    virtual void sort();

    void* getItem(int row) const;
    // Recounts the rows (keeping one data row at least) and, with updateView, recomputes the sizes.
    void ForceRedraw(bool updateView = true);
    // The comparison of the sort under way, for two row items.
    static int sort_col_proc(void* a, void* b);
    static void SetZkFont(ZK_font_table& slots, const FONTS_ELEM& description, int index);

    // Shows the hint for the cell under the client point when its text does not fit, else hides it.
    void updateHint(int x, int y);
    static void hideHint();

    static int m_ref_count;
    static ZK_HintWindow* m_hint;
    static ZK_common_grid* m_sort_grid;
    static int m_sort_col_id;
    static ZK_text_elem_table DefElems;
    static ZK_font_table DefFonts;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    bool initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) override;
    bool initCellSelecting(int col, int row) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void DoExit() override;
    std::vector<void*> items_;
};
