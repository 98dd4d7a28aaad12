/*
 * Stores item texts as given and interprets them on request, either for display or as a path.
 * Changes to the texts are announced through hooks, after the list has been updated.
 */
#include "gui/widgets/popups/TreeStructure.h"

#include <algorithm>

namespace Fendrel {

std::string TreeStructure::getDisplayText(int index) const {
    constexpr std::size_t kHiddenLength = 3;
    if (index < 0 || index >= getNumItems())
        return {};
    std::string text = items[index];
    // The marker, "!" and a blank before "Cut" leave "Cut". The marker may stand anywhere, such as
    // after a submenu's title.
    if (const std::size_t marker = text.find(kFlagsMarker); marker != text.npos)
        text.erase(marker, kHiddenLength);
    return text;
}

std::vector<std::string_view> TreeStructure::splitItem(std::string_view text) const {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find_first_of(separators);
        // With "/" as separator, "a//b" gives "a", an empty part and "b".
        parts.push_back(text.substr(0, end));
        if (end == text.npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

void TreeStructure::addItem(std::string text) {
    if (text.empty())
        return;
    items.push_back(std::move(text));
    itemChanged(getNumItems() - 1);
    changed();
}

void TreeStructure::sortFrom(int first) {
    first = std::clamp(first, 0, getNumItems());
    std::sort(items.begin() + first, items.end());
    for (int index = first; index < getNumItems(); ++index)
        itemChanged(index);
}

} // namespace Fendrel
