/*
 * Builds a tree of menus in which each submenu is owned by its item.
 */
#include "platform/kit/controls/Menu.h"

namespace Kit {

void Menu::addItem(std::string text, int tag, int flags) {
    items.push_back({std::move(text), tag, flags, nullptr});
}

void Menu::addSeparator() {
    addItem({}, -1, kSeparator);
}

Menu& Menu::addSubmenu(std::string text) {
    constexpr int kMaxDepth = 32;
    // No item is added here, so `text` is dropped and the caller's next items land in this menu.
    if (depth == kMaxDepth)
        return *this;
    items.push_back({std::move(text), -1, 0, std::make_unique<Menu>(itemsPerColumn)});
    Menu& submenu = *items.back().submenu;
    submenu.depth = depth + 1;
    return submenu;
}

} // namespace Kit
