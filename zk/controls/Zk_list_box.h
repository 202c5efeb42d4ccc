// ZK_list_box: a list box with the library's colour pairs, a virtual mode (a count of items whose texts
// and colours its owner gives through OnGetData) and columns, with the column widths its owner draws by.
#pragma once

#include "platform/vcl/StdCtrls.h"
#include "zk/controls/Zk_grid_capability.h"

#include <string>

// Fills the 8-bit (UTF-8) text of a cell of the virtual list; may set its colour when color is given.
using ZK_get_data_event =
    std::function<void(TObject* sender, int index, int column, std::string& data, TColor* color)>;
using ZK_top_index_event = std::function<void(TObject* sender, int oldIndex, int newIndex)>;

class ZK_list_box : public TListBox {
public:
    explicit ZK_list_box(TComponent* owner = nullptr);

    // The virtual count, or the number of items.
    int get_count() const;
    // Stores the virtual count and tells the window (LB_SETCOUNT).
    void set_count(int count);
    bool Virtual() const { return virtual_; }
    // Changes the window's style between a list of texts and a list without data.
    void set_virtual(bool isVirtual);
    int ColCount() const { return int(colWidths_.size()); }
    // At least one column; new columns are 50 pixels wide.
    void set_col_count(int count);
    // A column outside 0..count-1 is not written.
    void set_col_widths(int column, int width);
    // 0 for a column outside 0..count-1.
    int get_col_widths(int column) const;
    // A cell's text: OnGetData's in virtual mode (which may set the colour), else the item's text.
    std::string GetString(int index, int column, TColor* color);
    void select_next() { select_next_control(this); }
    // Index 0 ColorNormFrgr, 1 ColorNormBkgr, 2 ColorActvFrgr, 3 ColorActvBkgr.
    void set_color(int index, TColor color);
    TColor color(int index) const { return colors_[index]; }
    // The colour pair of the focus state.
    void UpdateColors();
    void WndProc(TMessage& message) override;

    ZK_get_data_event OnGetData;
    ZK_top_index_event OnTopIndexChanged;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    DWORD WindowStyle() const override;
    void CreateWnd() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(char16_t& key) override;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    // Only a list of texts has content to clear.
    void ResetContent() override;

private:
    // Fires OnTopIndexChanged when the top index moved since it was last seen.
    void check_top_index();
    // The text request of the window (LB_GETTEXTLEN, LB_GETTEXT) in virtual mode.
    bool virtual_text(TMessage& message);
    bool virtual_ = false;
    int count_ = 0;
    std::vector<int> colWidths_ = {50};
    std::string scratch_;
    TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
    // Each list keeps its own: a list's scrolling says nothing about another's.
    int lastTopIndex_ = 0;
    bool inTopIndexCheck_ = false;
    // The length answered to the last LB_GETTEXTLEN, by item; LB_GETTEXT copies no more.
    int textLenIndex_ = -1;
    int textLen_ = 0;
};
