/*
 * Builds a tabbed container from its skin and description, and offers it to scripts as
 * "TabbedPanel". A page from either source passes through `addItemAsTab`, which adopts the item
 * before it becomes a tab. `tabRemoved` and the destructor undo the adoption with `disownPage`.
 */
#include "gui/panels/items/CustomTabContainer.h"

#include "engine/base/json/Value.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/base/ItemScripts.h"

namespace Fendrel {

// Once the base class is being destroyed, a virtual call no longer reaches `tabRemoved` in this
// class, so the pages that are left are disowned here.
CustomTabContainer::~CustomTabContainer() {
    for (int index = 0; index < getNumTabs(); ++index)
        disownPage(*getTab(index));
}

void CustomTabContainer::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    const Kit::Bitmap* const background = skin.getBitmap("backgroundBitmap");
    setBackgroundColor(skin.getWithFallback<Kit::Color>("backgroundColor"));
    setBackgroundBitmap(background);
    // The size of a background bitmap wins over the skin's "size", which counts only without a
    // bitmap.
    setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}),
                            background != nullptr ? background->getSize() : skin.get("size", Kit::Point{})));

    if (!description.contains("items"))
        return;
    for (const mvnjson::value& tab : description.getArray("items")) {
        if (const auto page = createDescribedItem(tab, *this)) {
            addItemAsTab(fromView(page.get()));
            placeDescribedItem(tab, *page);
        }
    }
    setActiveTab(0);
}

void CustomTabContainer::addItemAsTab(CustomPanelItem* item) {
    if (const auto page = adoptPage(item))
        addTab(page);
}

std::vector<Kit::Ref<Kit::View>> CustomTabContainer::getViewsBelow() {
    std::vector<Kit::Ref<Kit::View>> views;
    for (int index = 0; index < getNumTabs(); ++index)
        views.emplace_back(getTab(index));
    // A page can be among the children too. The search keeps it from being listed twice, and the
    // pages keep their tab order.
    for (const Kit::Ref<Kit::View>& child : getChildren()) {
        if (std::ranges::find(views, child) == views.end())
            views.push_back(child);
    }
    return views;
}

void bindTabbedPanelScriptClass(mvnbind::Context& context) {
    using Panel = CustomTabContainer;
    withContainerMembers(bindItemClass<Panel>(context, "TabbedPanel"))
        .method("addTab", &Panel::addItemAsTab)
        .method("getTab", [](Panel& self, int index) { return CustomPanelItem::fromView(self.getTab(index)); })
        .property("numTabs", &Panel::getNumTabs)
        .property("activeTab", &Panel::getActiveTab, &Panel::setActiveTab);
}

} // namespace Fendrel
