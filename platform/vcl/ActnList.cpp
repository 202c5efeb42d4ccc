/*
 * Keeps each action's list pointer and its list's vector in step, and walks that vector to run
 * shortcuts and updates.
 */
#include "platform/vcl/ActnList.h"

#include <algorithm>

TAction::~TAction() {
    SetActionList(nullptr);
}

void TAction::SetActionList(TCustomActionList* list) {
    if (list_ == list)
        return;
    if (list_)
        std::erase(list_->actions_, this);
    list_ = list;
    if (list_)
        list_->actions_.push_back(this);
}

TCustomActionList::~TCustomActionList() {
    // The list doesn't own its actions; without this, their destructors would erase from a
    // destroyed vector.
    for (TAction* action : actions_)
        action->list_ = nullptr;
}

bool TCustomActionList::IsShortCut(WORD key, TShiftState shift) {
    TShortCut wanted = ShortCut(key, shift);
    // Actions without a shortcut hold scNone and would match here.
    if (wanted == scNone)
        return false;
    // A copy: an action may change the list while it runs.
    std::vector<TAction*> actions = actions_;
    // The first match decides: if it is disabled, later duplicates aren't tried.
    for (TAction* action : actions)
        if (action->ShortCut == wanted)
            return action->Execute();
    return false;
}

void TCustomActionList::UpdateActions() {
    std::vector<TAction*> actions = actions_;
    for (TAction* action : actions)
        action->Update();
}
