// The schedule's column dialog: one list item per column, whose state image shows and toggles its
// visibility, moved up and down to reorder the columns, and the default order, visibility and widths
// restored. Order and visibility reach the columns only through Apply, on OK.
#pragma once

#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"
#include "zk/util/Sizeform.h"

class ZK_Panel;
class ZK_custom_button;

namespace ZK {

class TColumn;
class TColumns;

class TColumnDialog : public TSizeForm {
public:
    TColumnDialog();
    // True when the dialog was closed with OK.
    bool Execute();
    void Fill(TColumns* columns);
    void Apply();
    void SetImages(TCustomImageList* list);
    void SetStateImages(TCustomImageList* list);
    // Appends (index -1) or inserts an item for the column.
    TListItem* AddItem(TColumn* column, int index);
    void showHook() override;

    // State image indexes: hidden, visible, and the same locked (the first item).
    enum : int { siHidden = 0, siVisible = 1, siLocked = 2 };

    TListView* List;
    ZK_Panel* BottomBar;
    ZK_Panel* ButtonBar;
    ZK_Panel* ToolBar;
    ZK_Panel* HorizontalSeparator;
    ZK_Panel* VerticalSeparator;
    ZK_Panel* ClientPanel;
    TButton* OK;
    TButton* Cancel;
    ZK_custom_button* MoveUp;
    ZK_custom_button* MoveDown;
    ZK_custom_button* Separator;
    ZK_custom_button* Restore;
    TCustomImageList* Images = nullptr;
    TCustomImageList* StateImages = nullptr;
    TListItem* PressedItem = nullptr;

    VCL_CLASS_INFO(TColumnDialog, TSizeForm)

private:
    static TColumn* ColumnOf(const TListItem* item);
    void ListSelectItem(TListItem* item, bool selected);
    void ListMouseDown(TMouseButton button, int x, int y);
    void ListMouseUp(TMouseButton button, int x, int y);
    void MoveUpClick();
    void MoveDownClick();
    void RestoreClick();
    // Deletes the selected item and inserts its column at the index, selected, with its state kept.
    void MoveSelected(int index);
};

} // namespace ZK
