// ZK_label_group: a group box that lays out a collection of title/text pairs, one per line, the titles
// bold in a column as wide as the widest (up to MaxTitleWidth).
#pragma once

#include "zk/controls/Zk_group_box.h"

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
    TLabel* TitleLabel() const { return titleLabel_; }
    TLabel* TextLabel() const { return textLabel_; }
    const UnicodeString& DisplayName() const { return title_; }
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

class LabelCollection : public TCollection {
public:
    explicit LabelCollection(ZK_label_group* group = nullptr);
    LabelItem* Items(int index) const { return static_cast<LabelItem*>(TCollection::Items(index)); }
    LabelItem* Add() { return static_cast<LabelItem*>(TCollection::Add()); }
    int ContentHeight() const { return contentHeight_; }
    int VisibleCount() const { return visibleCount_; }
    int TitleWidth() const { return titleWidth_; }
    ZK_label_group* Group() const { return group_; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Update(TCollectionItem* item) override;

private:
    friend class ZK_label_group;
    int contentHeight_ = 0;
    int visibleCount_ = 0;
    int titleWidth_ = 0;
    ZK_label_group* group_;
};

class ZK_label_group : public ZK_GroupBox {
public:
    explicit ZK_label_group(TComponent* owner = nullptr);
    ~ZK_label_group() override;

    LabelCollection* Labels() const { return labels_.get(); }
    void setLabels(const LabelCollection* labels);
    int MaxTitleWidth() const { return maxTitleWidth_; }
    void setMaxTitleWidth(int width);
    int LineHeight() const { return lineHeight_; }
    // Measures the line height ("Wy" + 4) and lays out again.
    void fontChangedHandler();
    void layout();
    void WndProc(TMessage& message) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Resize() override;
    bool CanAutoSize(int& width, int& height) override;

private:
    std::unique_ptr<LabelCollection> labels_;
    int lineHeight_ = 0;
    int maxTitleWidth_ = 120;
};
