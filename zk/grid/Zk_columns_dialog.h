// The column chooser of a column grid: the grid's columns in their order, each shown or hidden by its
// check mark, moved up and down, reset to the defaults, and the switch of the align column.
#pragma once

#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"
#include "zk/util/Sizeform.h"

class ZK_column_grid;
class ZK_Panel;
class ZK_custom_button;

class Tdlg_cols : public TSizeForm {
public:
    explicit Tdlg_cols(ZK_column_grid* grid);
    ~Tdlg_cols() override;

    // Fills the list from the grid, in position order.
    void load_cols_to_list();
    void moveUp();
    void moveDown();
    void restoreDefaults();
    TListView* list() const { return list_; }
    int itemCount() const { return list_->Items()->Count(); }
    TListItem* item(int index) const;
    // The column name an item shows.
    UnicodeString itemText(int index) const;
    // The place of the selected item; -1 for none.
    int selectedIndex() const;
    void selectIndex(int index);
    TCheckBox* alignSwitch() const { return btn_dolicz_; }
    ZK_custom_button* upButton() const { return btn_move_up_; }
    ZK_custom_button* downButton() const { return btn_move_down_; }
    ZK_custom_button* defaultButton() const { return btn_default_; }
    TButton* okButton() const { return btn_ok_; }

    // State images: shown or hidden, plus locked.
    enum { stHidden = 0, stShown = 1, stLocked = 2 };

    VCL_CLASS_INFO(Tdlg_cols, TSizeForm)

protected:
    void DoShow() override;

private:
    void exchangeItems(int upper);
    void listMouseDown(TMouseButton button, int x, int y);
    void listMouseUp(TMouseButton button, int x, int y);
    ZK_column_grid* grid_;
    TListView* list_ = nullptr;
    TCheckBox* btn_dolicz_ = nullptr;
    ZK_custom_button *btn_move_up_ = nullptr, *btn_move_down_ = nullptr, *btn_default_ = nullptr;
    TButton* btn_ok_ = nullptr;
    ZK_Panel *pnl_main_ = nullptr, *pnl_check_ = nullptr, *pnl_down_ = nullptr;
    TObjectPtr<TImageList> images_checks_, images_cols_;
    TListItem* pressed_ = nullptr;
};
