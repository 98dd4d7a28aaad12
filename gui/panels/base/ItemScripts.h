// What the script classes of all panel items are made with. GUI thread only.
#pragma once

#include "engine/script/Class.h"
#include "gui/panels/base/ItemKeeper.h"

namespace Fendrel {

/// The members that every item has.
void bindPanelItemScriptMembers(mvnbind::Context& context);

/// Makes an item for a script constructor. The context keeps it until a container takes it.
template <typename Item, typename... Arguments>
Item* makeScriptItem(mvnbind::Context& context, const char* className, Arguments... arguments) {
    const Kit::Ref<Item> item = Kit::make<Item>(arguments...);
    item->setName(className);
    context.getAttachment<ItemKeeper>().keep(*item);
    return item.get();
}

/// Lets scripts write `new name(className)`.
template <typename Item, typename Base = CustomPanelItem>
mvnbind::Class<Item> bindItemClass(mvnbind::Context& context, const char* name) {
    return mvnbind::Class<Item>(context).template base<Base>().constructor(
        name, [&context](const char* className) { return makeScriptItem<Item>(context, className); });
}

/// Lets scripts write `new name(className, tag)`.
template <typename Item, typename Base = CustomPanelItem>
mvnbind::Class<Item> bindControlClass(mvnbind::Context& context, const char* name) {
    return mvnbind::Class<Item>(context).template base<Base>().constructor(
        name, [&context](const char* className, int tag) {
            Item* const item = makeScriptItem<Item>(context, className);
            item->setParameterTag(tag);
            return item;
        });
}

/// Adds "addView", "removeView" and "removeAll".
template <typename Item>
mvnbind::Class<Item> withContainerMembers(mvnbind::Class<Item> scriptClass) {
    return scriptClass.method("addView", &CustomPanelItem::addItem)
        .method("removeView", &CustomPanelItem::removeItem)
        .method("removeAll", [](Item& container) { container.removeAll(); });
}

} // namespace Fendrel
