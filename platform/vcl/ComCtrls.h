// The VCL's date-time picker: a date shown as text, changed by the arrow keys or by setting its text.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Sysutils.h"

#include <memory>
#include <vector>

// The date as "yyyy-mm-dd"; the time of day is left out.
UnicodeString DateToIsoText(TDateTime date);
// Reads "yyyy-mm-dd"; false (and the date unchanged) for any other text or an impossible date.
bool TryIsoTextToDate(const UnicodeString& text, TDateTime& date);

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner = nullptr);
    TDateTime Date() const { return date_; }
    void SetDate(TDateTime date);
    // A text that is no date leaves the date as it is.
    void SetText(const UnicodeString& text) override;
    TNotifyEvent OnChange;
    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    // Up and Down move the date by a day.
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    VCL_CLASS_INFO(TDateTimePicker, TWinControl)

protected:
    void PaintControl(HDC dc) override;

private:
    TDateTime date_ = 0;
};

// The VCL's list view in report style: a header row of columns and one row per item, with a state image
// (a check mark) in the first column and the caption in the second. Whole rows are selected.
class TListView;

class TListItem {
public:
    UnicodeString Caption;
    int StateIndex = -1;
    intptr_t Data = 0;
    int Index() const { return index_; }

private:
    friend class TListView;
    int index_ = 0;
};

struct TListColumn {
    UnicodeString Caption;
    int Width = 50;
    bool AutoSize = false;
};

enum THitTest : uint32_t { htNowhere = 1, htOnItem = 2, htOnStateIcon = 4, htOnLabel = 8 };
using THitTests = uint32_t;

class TListView : public TCustomControl {
public:
    explicit TListView(TComponent* owner = nullptr);
    std::vector<TListColumn> Columns;
    TCustomImageList* StateImages = nullptr;
    bool ReadOnly = true;
    bool RowSelect = true;
    bool ColumnClick = false;

    int Count() const { return int(items_.size()); }
    TListItem* Items(int index) const {
        return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
    }
    TListItem* Add();
    void Clear();
    TListItem* Selected() const { return Items(itemIndex_); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    TListItem* GetItemAt(int x, int y) const;
    THitTests GetHitTestInfoAt(int x, int y) const;
    TRect ItemRect(int index) const;
    int HeaderHeight() const;
    int ItemHeight() const;
    TNotifyEvent OnSelectItem;

    VCL_CLASS_INFO(TListView, TCustomControl)

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    int columnWidth(size_t column) const;
    std::vector<std::unique_ptr<TListItem>> items_;
    int itemIndex_ = -1;
};
