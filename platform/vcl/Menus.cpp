#include "platform/vcl/Menus.h"

#include "platform/vcl/ActnList.h"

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
    std::erase_if(PopupRequests(), [this](const PopupRequest& r) { return r.menu == this; });
    items_->Free();
}

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup)
        OnPopup(this);
    PopupPoint = TPoint(x, y);
    ++PopupCount;
    PopupRequests().push_back(PopupRequest{this, PopupPoint});
}
