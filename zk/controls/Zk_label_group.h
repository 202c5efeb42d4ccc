// ZK_label_group: a group box that lays out a collection of title/text pairs, one per line, the titles
// bold in a column as wide as the widest (up to MaxTitleWidth).
#pragma once

#include "zk/controls/Zk_group_box.h"

// Declared ahead because LabelItem names it as a friend and LabelCollection's constructor takes a
// pointer to it, both before the class itself is defined.
class ZK_label_group;

class LabelItem : public TCollectionItem {
public:
    explicit LabelItem(TCollection* collection = nullptr);
    ~LabelItem() override;

    const UnicodeString& Title() const { return title_; }
    void setTitle(const UnicodeString& title);
    const UnicodeString& Text() const { return text_; }
    void setText(const UnicodeString& text);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    // Null until something sets the pointer: a new item starts without labels, so a caller has to
    // check before using either of them.
    TLabel* TitleLabel() const { return titleLabel_; }
    TLabel* TextLabel() const { return textLabel_; }
    // The name the collection editor shows.
    UnicodeString GetDisplayName() const override { return title_; }
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend class ZK_label_group;
    UnicodeString title_, text_;
    bool visible_ = true;
    TLabel* titleLabel_ = nullptr;
    TLabel* textLabel_ = nullptr;
};

class LabelCollection : public ZK_group_items {
public:
    explicit LabelCollection(ZK_label_group* group = nullptr);
    // The cast is unchecked, so the collection may hold nothing but LabelItem objects; Add()
    // relies on the same rule.
    LabelItem* Items(int index) const { return static_cast<LabelItem*>(TCollection::Items(index)); }
    LabelItem* Add() { return static_cast<LabelItem*>(TCollection::Add()); }
    int TitleWidth() const { return titleWidth_; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    // titleWidth_ has no public setter: the group can write it through this friendship, while
    // others read TitleWidth(), which is 0 at first.
    friend class ZK_label_group;
    int titleWidth_ = 0;
};

class ZK_label_group : public ZK_items_group {
public:
    explicit ZK_label_group(TComponent* owner = nullptr);
    ~ZK_label_group() override;

    // The group keeps ownership, so the pointer lives no longer than the group and the caller must
    // not delete it.
    LabelCollection* Labels() const { return labels_.get(); }
    void setLabels(const LabelCollection* labels);
    int MaxTitleWidth() const { return maxTitleWidth_; }
    void setMaxTitleWidth(int width);
    // Measures the line height ("Wy" + 4) and lays out again.
    void fontChangedHandler() override;
    void layout() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // Dereferences labels_ without a check, so the collection has to exist before the base class
    // asks for the items.
    const ZK_group_items& items() const override { return *labels_; }

private:
    std::unique_ptr<LabelCollection> labels_;
    int maxTitleWidth_ = 120;
};
