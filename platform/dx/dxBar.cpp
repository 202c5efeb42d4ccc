/*
 * Creates bars inside the manager's own collection, which keeps them, and runs an item's handler
 * only while it is enabled.
 */
#include "platform/dx/dxBar.h"

void TdxBarItem::Click() {
    if (Enabled && OnClick)
        OnClick(this);
}

TdxBarManager::TdxBarManager(TComponent* owner)
    : TComponent(owner), bars_(std::make_unique<TCollection>(TCollection::ItemClass<TdxBar>())) {}

TdxBar* TdxBarManager::AddBar(const UnicodeString& caption) {
    auto* bar = static_cast<TdxBar*>(bars_->Add());
    bar->Caption = caption;
    return bar;
}
