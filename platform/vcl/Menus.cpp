#include "platform/vcl/Menus.h"

#include "platform/vcl/ActnList.h"
#include "platform/win/Win_menus.h"

#include <algorithm>

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    Clear();
    if (parent_)
        parent_->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) {
    if (!item || item->parent_ == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
    if (std::erase(items_, item))
        item->parent_ = nullptr;
}

void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* last = items_.back();
        Remove(last);
        if (!last->Owner())
            last->Free();
    }
}

TMenuItem* TMenuItem::Find(const UnicodeString& caption) const {
    for (TMenuItem* item : items_)
        if (item->Caption == caption)
            return item;
    return nullptr;
}

void TMenuItem::Click() {
    if (!Enabled)
        return;
    if (Action)
        Action->Execute();
    else if (OnClick)
        OnClick(this);
}

std::vector<PopupRequest>& PopupRequests() {
    static std::vector<PopupRequest> requests;
    return requests;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem) {}

TPopupMenu::~TPopupMenu() {
    win::closePopupMenu(this);
    std::erase_if(PopupRequests(), [this](const PopupRequest& r) { return r.menu == this; });
    items_->Free();
}

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup)
        OnPopup(this);
    PopupPoint = TPoint(x, y);
    ++PopupCount;
    PopupRequests().push_back(PopupRequest{this, PopupPoint});
    // The window system keeps it open with its shown items until the user's next input picks one.
    std::vector<win::Menu_item_shown> shown;
    for (int i = 0; i < items_->Count(); ++i)
        if (TMenuItem* item = items_->Items(i); item->Visible)
            shown.push_back(win::Menu_item_shown{item->Caption, item->Enabled, item->Checked});
    win::showPopupMenu(this, POINT{x, y}, std::move(shown), [](void* owner, int index) {
        TMenuItem* items = static_cast<TPopupMenu*>(owner)->items_;
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->Visible && index-- == 0) {
                items->Items(i)->Click();
                return;
            }
    });
}
