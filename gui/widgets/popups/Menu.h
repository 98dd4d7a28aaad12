// Shows a list of items as a pop-up menu. GUI thread only.
#pragma once

#include "gui/widgets/popups/TreeStructure.h"
#include "platform/kit/controls/Menu.h"
#include "platform/kit/graphics/Geometry.h"

namespace Kit {
class Frame;
}

namespace Fendrel {

/// The last part of an item's path may begin with the flags marker, flags and a blank: '!' disabled, 'T' title,
/// '*' checked, '-' separator.
struct Menu {
    static constexpr int kNoChoice = -1;

    /// Waits for the user and returns the index of the chosen item. Views may have been removed in the meantime.
    int buildMenu(Kit::Frame& frame, Kit::Point position, const TreeStructure& items, int selectedIndex) const;
    /// What `buildMenu` shows. Each entry's tag is the index of its item.
    Kit::Menu makeEntries(const TreeStructure& items, int selectedIndex) const;

    /// 0 for a single column.
    int itemsPerColumn = 0;
};

} // namespace Fendrel
