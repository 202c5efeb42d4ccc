/*
 * Keeps one popup menu for the process in a single optional record: showing fills or replaces it,
 * and closing by its owner or choosing an enabled item empties it. The pointer from openPopupMenu
 * refers into that record, so it must not be kept past any of these.
 */
#include "platform/win/Win_menus.h"

#include <optional>

namespace {

struct Open_menu {
    void* owner;
    POINT at;
    std::vector<win::Menu_item_shown> items;
    win::Menu_choice choose;
};

std::optional<Open_menu>& openMenu() {
    static std::optional<Open_menu> menu;
    return menu;
}

} // namespace

namespace win {

void showPopupMenu(void* owner, POINT at, std::vector<Menu_item_shown> items, Menu_choice choose) {
    openMenu() = Open_menu{owner, at, std::move(items), choose};
}

void closePopupMenu(void* owner) {
    if (openMenu() && openMenu()->owner == owner)
        openMenu().reset();
}

const std::vector<Menu_item_shown>* openPopupMenu() {
    return openMenu() ? &openMenu()->items : nullptr;
}

POINT openPopupMenuPoint() {
    return openMenu() ? openMenu()->at : POINT{0, 0};
}

Menu_pick choosePopupItem(const std::u16string& caption) {
    if (!openMenu())
        return Menu_pick::no_menu;
    const std::vector<Menu_item_shown>& items = openMenu()->items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].caption != caption)
            continue;
        if (!items[i].enabled)
            return Menu_pick::disabled;
        // The record is moved out and cleared before the callback runs, so a menu the callback
        // shows stays open. A disabled or unknown caption leaves the menu open.
        Open_menu menu = std::move(*openMenu());
        openMenu().reset();
        if (menu.choose)
            menu.choose(menu.owner, int(i));
        return Menu_pick::chosen;
    }
    return Menu_pick::no_item;
}

} // namespace win
