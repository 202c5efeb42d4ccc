// ZK_check_group: a group box that lays out a collection of check boxes in columns, filling each column
// top to bottom, and tells its owner which item the user clicked.
#pragma once

#include "zk/controls/Zk_group_box.h"

class ZK_check_group;
class CheckBoxItem;

// Fired after a click on an item's check box (or a change of the item's Checked).
using ZK_check_box_click = std::function<void(TObject* sender, CheckBoxItem* item)>;

class CheckBoxItem : public TCollectionItem {
public:
    explicit CheckBoxItem(TCollection* collection = nullptr);
    ~CheckBoxItem() override;

    const UnicodeString& Caption() const { return caption_; }
    void setCaption(const UnicodeString& caption);
    bool Checked() const { return checked_; }
    void setChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    // The check box that shows the item; made on the first layout.
    TCheckBox* CheckBox() const { return checkBox_; }
    // The name the collection editor shows.
    UnicodeString GetDisplayName() const override { return caption_; }
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend class ZK_check_group;
    UnicodeString caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    TCheckBox* checkBox_ = nullptr;
};

class CheckBoxCollection : public ZK_group_items {
public:
    explicit CheckBoxCollection(ZK_check_group* group = nullptr);
    CheckBoxItem* Items(int index) const { return static_cast<CheckBoxItem*>(TCollection::Items(index)); }
    CheckBoxItem* Add() { return static_cast<CheckBoxItem*>(TCollection::Add()); }
    int Rows() const { return rows_; }
    int ColumnCount() const { return columnCount_; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend class ZK_check_group;
    int rows_ = 0;
    int columnCount_ = 1;
};

class ZK_check_group : public ZK_items_group {
public:
    explicit ZK_check_group(TComponent* owner = nullptr);
    ~ZK_check_group() override;

    CheckBoxCollection* CheckBoxes() const { return checkBoxes_.get(); }
    // Copies the items of another collection into the group's own.
    void setCheckBoxes(const CheckBoxCollection* items);
    void setChecked(int index, bool checked);
    bool getChecked(int index) const;
    int getColumnCount() const { return checkBoxes_->columnCount_; }
    // Fewer than one column counts as one.
    void setColumnCount(int count);
    // Measures the line height ("Wy" + 7) and lays out again when it changed.
    void fontChangedHandler() override;
    // Places the check boxes of the visible items.
    void layout() override;

    ZK_check_box_click OnCheckBoxClick;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    const ZK_group_items& items() const override { return *checkBoxes_; }

private:
    void checkBoxClicked(CheckBoxItem* item);
    std::unique_ptr<CheckBoxCollection> checkBoxes_;
};
