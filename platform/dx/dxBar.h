// The DevExpress bar manager with its bars and bar items (buttons, large buttons, sub-menus, static
// texts, separators), and the skin it paints with.
#pragma once

#include "platform/dx/cxPC.h"

#include <memory>

class TdxBarManager;

class TdxBarItem : public TComponent {
public:
    using TComponent::TComponent;
    UnicodeString Caption;
    UnicodeString Hint;
    bool Enabled = true;
    int ImageIndex = -1;
    TNotifyEvent OnClick;
    // Runs OnClick when enabled.
    void Click();
    VCL_CLASS_INFO(TdxBarItem, TComponent)
};

class TdxBarButton : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    bool Down = false;
    VCL_CLASS_INFO(TdxBarButton, TdxBarItem)
};

class TdxBarLargeButton : public TdxBarButton {
public:
    using TdxBarButton::TdxBarButton;
    VCL_CLASS_INFO(TdxBarLargeButton, TdxBarButton)
};

class TdxBarSubItem : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    // The items the sub-menu shows, in order (not owned).
    std::vector<TdxBarItem*> ItemLinks;
    VCL_CLASS_INFO(TdxBarSubItem, TdxBarItem)
};

class TdxBarStatic : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    VCL_CLASS_INFO(TdxBarStatic, TdxBarItem)
};

class TdxBarSeparator : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    VCL_CLASS_INFO(TdxBarSeparator, TdxBarItem)
};

class TdxBar : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    UnicodeString Caption;
    bool Visible = true;
    // The items on the bar, in order (not owned).
    std::vector<TdxBarItem*> ItemLinks;
    VCL_CLASS_INFO(TdxBar, TCollectionItem)
};

class TdxBarManager : public TComponent {
public:
    explicit TdxBarManager(TComponent* owner = nullptr);
    TCollection* Bars() const { return bars_.get(); }
    TdxBar* Bar(int index) const { return static_cast<TdxBar*>(bars_->Items(index)); }
    TdxBar* AddBar(const UnicodeString& caption);
    TcxLookAndFeel LookAndFeel;
    VCL_CLASS_INFO(TdxBarManager, TComponent)

private:
    std::unique_ptr<TCollection> bars_;
};
