// Makes the children that a container's JSON description lists. GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItem.h"

#include <map>

namespace Fendrel {

/// The kinds of item that descriptions can name. The product registers none: its scripts make all items.
class PanelItemFactory {
public:
    using Creator = Kit::Ref<Kit::View> (*)();

    static PanelItemFactory& instance();

    /// The view that `creator` makes is a panel item.
    void add(const std::string& type, Creator creator) { creators[type] = creator; }
    /// Null for an unknown type.
    Kit::Ref<Kit::View> create(const std::string& type) const;

private:
    std::map<std::string, Creator> creators;
};

/// Makes, names and initialises the item of a description, in the UI of `parent`. Null for an unknown type.
Kit::Ref<Kit::View> createDescribedItem(const mvnjson::value& description, CustomPanelItem& parent);
/// Moves a view to the "x" and "y" of its description, when that has both.
void placeDescribedItem(const mvnjson::value& description, Kit::View& view);
/// Creates the item, adds it to `parent` unless it is "modal", and places it.
void addDescribedItem(const mvnjson::value& description, CustomPanelItem& parent);

} // namespace Fendrel
