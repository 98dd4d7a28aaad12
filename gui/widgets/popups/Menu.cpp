/*
 * Turns a flat list of item paths into nested menus and runs the result. Each item is split at the
 * separators: the leading parts select submenus, made when first met, and the last part becomes
 * the entry. Tags carry item indices, so the user's choice leads straight back to the list.
 */
#include "gui/widgets/popups/Menu.h"

#include "platform/kit/views/Frame.h"

#include <span>

namespace Fendrel {
namespace {

constexpr std::pair<char, int> kFlagLetters[] = {
    {'!', Kit::Menu::kDisabled},
    {'T', Kit::Menu::kTitle},
    {'*', Kit::Menu::kChecked},
    {'-', Kit::Menu::kSeparator},
};

/// Removes the flags from the front of the text.
int parseEntryFlags(std::string_view& text) {
    if (!text.starts_with(TreeStructure::kFlagsMarker))
        return 0;
    // The marker followed by "!* Cut" leaves "Cut", disabled and checked. Without a blank the
    // whole text counts as flags and nothing is left.
    const std::string_view prefix = text.substr(0, text.find(' '));
    text.remove_prefix(std::min(prefix.size() + 1, text.size()));
    int flags = 0;
    for (const auto& [letter, flag] : kFlagLetters)
        if (prefix.find(letter) != prefix.npos)
            flags |= flag;
    return flags;
}

} // namespace

Kit::Menu Menu::makeEntries(const TreeStructure& items, int selectedIndex) const {
    Kit::Menu root(itemsPerColumn);
    // The parent is part of the key, so equal titles under different parents stay apart. The
    // titles are views into the items' texts.
    std::map<std::pair<Kit::Menu*, std::string_view>, Kit::Menu*> submenus;

    for (int index = 0; index < items.getNumItems(); ++index) {
        const std::vector<std::string_view> path = items.splitItem(items.getItems()[index]);
        Kit::Menu* menu = &root;
        for (const std::string_view title : std::span(path).first(path.size() - 1)) {
            Kit::Menu*& submenu = submenus[{menu, title}];
            if (!submenu)
                submenu = &menu->addSubmenu(std::string(title));
            menu = submenu;
        }

        std::string_view text = path.back();
        const int flags = parseEntryFlags(text);
        // A separator gets no tag but still uses up its index, so later tags stay right.
        if (flags & Kit::Menu::kSeparator)
            menu->addSeparator();
        else
            menu->addItem(std::string(text), index, index == selectedIndex ? flags | Kit::Menu::kChecked : flags);
    }
    return root;
}

int Menu::buildMenu(Kit::Frame& frame, Kit::Point position, const TreeStructure& items, int selectedIndex) const {
    return frame.runMenu(makeEntries(items, selectedIndex), position).value_or(kNoChoice);
}

} // namespace Fendrel
