// The system's popup menu. It runs no menu loop of its own here: showing one records its items and
// leaves it open until the next input chooses an item (the host's `menu ITEM`) or another menu replaces
// it, as a person's next click would.
#pragma once

#include "platform/win/Windows.h"

#include <string>
#include <vector>

namespace win {

struct Menu_item_shown {
    std::u16string caption;
    bool enabled;
    bool checked;
};
// Called with the owner given at showing and the index of the chosen item among those shown.
using Menu_choice = void (*)(void* owner, int index);

WIN_EXPORT void showPopupMenu(void* owner, POINT at, std::vector<Menu_item_shown> items, Menu_choice choose);
// Closes the owner's menu when it is the open one (the owner is going).
WIN_EXPORT void closePopupMenu(void* owner);
// The items of the open menu; null when none is open.
WIN_EXPORT const std::vector<Menu_item_shown>* openPopupMenu();
WIN_EXPORT POINT openPopupMenuPoint();

enum class Menu_pick { chosen, no_menu, no_item, disabled };
// Chooses the open menu's item with the caption, as a click on it: the menu closes first, then the
// owner runs the item (which may open a modal window).
WIN_EXPORT Menu_pick choosePopupItem(const std::u16string& caption);

} // namespace win
