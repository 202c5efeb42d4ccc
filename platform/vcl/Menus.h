// The VCL's menu items and popup menus. A popup menu shown by the user records where it was asked for
// and opens a menu window (class "#32768") at that point instead of running a menu loop: each visible
// item is a child window (class "MenuItem", named and captioned as the item) that simulated input
// clicks; owner-drawn items paint themselves. The window closes when an item is chosen, on Esc, when
// the menu pops up again or is freed; its items can also be clicked by the program or a test. While open
// the menu window has the keyboard: Down and Up move over the enabled items, Enter (or Space) chooses
// the highlighted one, Esc closes it; the focus then goes back where it was. An item whose action has a
// shortcut shows it at the right.
#pragma once

#include "platform/vcl/Controls.h"

#include <memory>

class TAction;

// An owner-drawn item paints itself into the rectangle; the canvas's brush holds the menu's normal or
// highlight colour.
using TMenuDrawItemEvent =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, bool selected)>;
// An owner-drawn item may change the size the menu proposes for it.
using TMenuMeasureItemEvent = std::function<void(TObject* sender, TCanvas* canvas, int& width, int& height)>;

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
    TMenuDrawItemEvent OnDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;
    // A caption of "-" makes the item a separator line.
    bool IsLine() const { return Caption == u"-"; }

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
    // Fires OnPopup, records the request (the point on the screen) and opens the menu window there.
    virtual void Popup(int x, int y);
    // The open menu window; null when closed.
    HWND MenuWindow() const { return window_; }
    void CloseMenu();
    // Items paint themselves through OnDrawItem and are sized through OnMeasureItem.
    bool OwnerDraw = false;
    struct MenuWindowItem;
    TComponent* PopupComponent = nullptr;
    TPoint PopupPoint;
    int PopupCount = 0;
    TNotifyEvent OnPopup;
    // The images of the items (ImageIndex); none by default.
    TCustomImageList* Images = nullptr;
    VCL_CLASS_INFO(TPopupMenu, TComponent)

    // The keyboard in the open menu: highlights the next (or previous) enabled item, wrapping; chooses
    // the highlighted one.
    void MoveHighlight(bool down);
    void ChooseHighlighted();

private:
    void OpenMenu(int x, int y);
    TMenuItem* items_;
    HWND window_ = nullptr;
    HWND previousFocus_ = nullptr;
    std::vector<std::unique_ptr<MenuWindowItem>> entries_;
};

struct PopupRequest {
    TPopupMenu* menu;
    TPoint point;
};
// Every popup request since the last clear, in order.
std::vector<PopupRequest>& PopupRequests();
