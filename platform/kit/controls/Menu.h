// The items of a pop-up menu. Frame::runMenu shows them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Kit {

class Menu {
public:
    enum Flag : int { kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

    struct Item {
        /// Shown as it stands: no character has a special meaning.
        std::string text;
        int tag = -1;
        int flags = 0;
        std::unique_ptr<Menu> submenu;

        bool isSelectable() const { return (flags & (kDisabled | kTitle | kSeparator)) == 0; }
    };

    /// With 0 or less there is one column.
    explicit Menu(int numItemsPerColumn = 0) : itemsPerColumn(numItemsPerColumn) {}

    void addItem(std::string text, int tag, int flags = 0);
    void addSeparator();
    /// The new menu, with the same column length; its address is stable. At a depth of 32 the answer is this menu.
    Menu& addSubmenu(std::string text);

    const std::vector<Item>& getItems() const { return items; }
    int getItemsPerColumn() const { return itemsPerColumn; }

private:
    std::vector<Item> items;
    int itemsPerColumn = 0;
    int depth = 0;
};

} // namespace Kit
