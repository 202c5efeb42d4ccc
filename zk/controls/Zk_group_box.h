// ZK_GroupBox: a group box with an etched frame in two colours of its own, which can hide its frame and
// caption; the base of the check group and the label group.
#pragma once

#include "platform/vcl/StdCtrls.h"

class ZK_GroupBox : public TGroupBox {
public:
    explicit ZK_GroupBox(TComponent* owner = nullptr);
    // Index 0 ColorBorderLo, 1 ColorBorderHi.
    void setColors(int index, TColor color);
    TColor color(int index) const { return index == 0 ? borderLo_ : borderHi_; }
    void set_color(int index, TColor color) { setColors(index, color); }
    bool ShowBorder() const { return showBorder_; }
    void setShowBorder(bool show);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    // The painting fills the background itself.
    void EraseBackground(HDC) override {}

private:
    TColor borderLo_ = clBtnShadow, borderHi_ = clBtnHighlight;
    bool showBorder_ = true;
};

class ZK_items_group;

// The items a group lays out: any change of them lays the group out again.
class ZK_group_items : public TCollection {
public:
    ZK_group_items(ItemFactory itemClass, ZK_items_group* group)
        : TCollection(std::move(itemClass)), group_(group) {}
    ZK_items_group* group() const { return group_; }
    // The group is going: no layout runs while the items go with it.
    void forget_group() { group_ = nullptr; }
    int ContentHeight() const { return contentHeight_; }
    int VisibleCount() const { return visibleCount_; }
    // What the group's layout found: the visible items and the height they take.
    void set_content(int visibleCount, int contentHeight) {
        visibleCount_ = visibleCount;
        contentHeight_ = contentHeight;
    }

protected:
    void Update(TCollectionItem* item) override;

private:
    ZK_items_group* group_;
    int contentHeight_ = 0;
    int visibleCount_ = 0;
};

// A group box that lays out the items of its collection: again on every change of them, on resize and
// when its font changes; with AutoSize it takes the height of its content and keeps its width.
class ZK_items_group : public ZK_GroupBox {
public:
    using ZK_GroupBox::ZK_GroupBox;
    virtual void layout() = 0;
    // Measures the line height from the new font and lays out again as needed.
    virtual void fontChangedHandler() = 0;
    int LineHeight() const { return lineHeight_; }
    void WndProc(TMessage& message) override;

protected:
    virtual const ZK_group_items& items() const = 0;
    void Resize() override;
    bool CanAutoSize(int& width, int& height) override;
    int lineHeight_ = 0;
};
