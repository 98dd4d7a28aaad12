// Holds the items that no container has taken yet. GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItem.h"

#include <unordered_map>

namespace Fendrel {

/// A script context has one for the items that its scripts make, and a root UI for its modal items.
class ItemKeeper {
public:
    ItemKeeper() = default;
    ~ItemKeeper();
    ItemKeeper(const ItemKeeper&) = delete;
    ItemKeeper& operator=(const ItemKeeper&) = delete;

    void keep(CustomPanelItem& item);
    /// May delete the item.
    void release(CustomPanelItem& item);

private:
    std::unordered_map<CustomPanelItem*, Kit::Ref<Kit::View>> items;
};

} // namespace Fendrel
