// The VCL's list view in its report style: items of a caption, sub-item texts, a state image and the
// owner's data, under a header of list columns; one selected item, chosen by the mouse or the arrow keys.
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>
#include <vector>

class TListView;

class TListItem {
public:
    explicit TListItem(TListView* owner) : owner_(owner) {}
    TListView* Owner() const { return owner_; }
    int Index() const;
    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    std::vector<UnicodeString>& SubItems() { return subItems_; }
    const std::vector<UnicodeString>& SubItems() const { return subItems_; }
    int StateIndex() const { return stateIndex_; }
    void SetStateIndex(int index);
    bool Selected() const;
    void SetSelected(bool selected);
    void Delete();
    void* Data = nullptr;

private:
    TListView* owner_;
    UnicodeString caption_;
    std::vector<UnicodeString> subItems_;
    int stateIndex_ = -1;
};

class TListItems {
public:
    explicit TListItems(TListView* owner) : owner_(owner) {}
    int Count() const { return int(items_.size()); }
    TListItem* operator[](int index) const { return items_[size_t(index)].get(); }
    TListItem* Add() { return Insert(Count()); }
    // Inserts a new item before the index (at the end when the index is past it).
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TListItem* item) const;
    // Repaints once, at the end of the outermost update.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

private:
    friend class TListView;
    TListView* owner_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int updating_ = 0;
};

struct TListColumn {
    UnicodeString Caption;
    int Width = 50;
    int MinWidth = 0, MaxWidth = 0; // 0: no limit
    bool AutoSize = false;          // takes the width the other columns leave
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum THitTest {
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnIcon,
    htOnLabel,
    htOnStateIcon,
    htToLeft,
    htToRight
};
using THitTests = uint32_t; // bits by THitTest
inline constexpr THitTests HitTestBit(THitTest test) {
    return 1u << test;
}

class TListView : public TWinControl {
public:
    using TSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;

    explicit TListView(TComponent* owner = nullptr);
    ~TListView() override;
    TListItems* Items() const { return items_.get(); }
    std::vector<TListColumn>& Columns() { return columns_; }
    TListItem* Selected() const { return selected_; }
    // Selects the item (none: no item), firing OnSelectItem for the item left and the item taken.
    void SetSelected(TListItem* item);
    TCustomImageList* StateImages() const { return stateImages_; }
    void SetStateImages(TCustomImageList* images);
    int ItemHeight() const;
    int HeaderHeight() const;
    // The item's row in client coordinates.
    TRect ItemRect(const TListItem* item) const;
    TListItem* GetItemAt(int x, int y) const;
    THitTests GetHitTestInfoAt(int x, int y) const;
    // Orders the items by the comparison (negative: the first goes first), keeping equal ones in order.
    void CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare);
    // The widths of the columns as painted: an AutoSize column takes what the others leave.
    std::vector<int> ColumnWidths() const;

    TViewStyle ViewStyle = vsReport;
    bool RowSelect = false;
    bool Checkboxes = false;
    bool ReadOnly = false;
    bool ShowColumnHeaders = true;
    bool BorderNone = false;
    bool DoubleBuffered = false;
    int TopIndex = 0;
    TSelectItemEvent OnSelectItem;

    UINT DialogCode() const override { return DLGC_WANTARROWS; }
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    VCL_CLASS_INFO(TListView, TWinControl)

protected:
    void PaintControl(HDC dc) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TListItems;
    friend class TListItem;
    void ItemRemoved(TListItem* item);
    void Changed();
    std::unique_ptr<TListItems> items_;
    std::vector<TListColumn> columns_;
    TListItem* selected_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
};
