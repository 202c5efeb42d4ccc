// The VCL's menu items and popup menus. A popup menu shown by the user records where it was asked for
// instead of running a menu loop; its items are clicked by the program or a test.
#pragma once

#include "platform/vcl/Controls.h"

class TAction;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner = nullptr);
    ~TMenuItem() override;
    UnicodeString Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    bool RadioItem = false;
    int GroupIndex = 0;
    int ImageIndex = -1;
    UnicodeString Hint;
    TAction* Action = nullptr;
    TNotifyEvent OnClick;

    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const { return items_[size_t(index)]; }
    TMenuItem* Parent() const { return parent_; }
    // Takes the item (it is freed with this one).
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    void Clear();
    // The first item with the caption; null when none.
    TMenuItem* Find(const UnicodeString& caption) const;
    // Runs the action or OnClick when the item is enabled.
    virtual void Click();
    VCL_CLASS_INFO(TMenuItem, TComponent)

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    ~TPopupMenu() override;
    TMenuItem* Items() const { return items_; }
    // Fires OnPopup and records the request (the point on the screen).
    virtual void Popup(int x, int y);
    TComponent* PopupComponent = nullptr;
    TPoint PopupPoint;
    int PopupCount = 0;
    TNotifyEvent OnPopup;
    // The images of the items (ImageIndex); none by default.
    TCustomImageList* Images = nullptr;
    VCL_CLASS_INFO(TPopupMenu, TComponent)

private:
    TMenuItem* items_;
};

struct PopupRequest {
    TPopupMenu* menu;
    TPoint point;
};
// Every popup request since the last clear, in order.
std::vector<PopupRequest>& PopupRequests();
