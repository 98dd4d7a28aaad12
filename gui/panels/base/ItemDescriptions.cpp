#include "gui/panels/base/ItemDescriptions.h"

#include "engine/base/json/Value.h"
#include "engine/base/process/Executionner.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Fendrel {
namespace {

std::string nameOfNextChild(CustomPanelItem& parent) {
    if (parent.getName().empty())
        return {};
    return parent.getName() + '.' + std::to_string(parent.getItemView().asContainer()->getChildren().size() + 1);
}

} // namespace

PanelItemFactory& PanelItemFactory::instance() {
    return Executionner<PanelItemFactory>::get();
}

Kit::Ref<Kit::View> PanelItemFactory::create(const std::string& type) const {
    const auto found = creators.find(type);
    return found != creators.end() ? found->second() : nullptr;
}

Kit::Ref<Kit::View> createDescribedItem(const mvnjson::value& description, CustomPanelItem& parent) {
    auto view = PanelItemFactory::instance().create(description.getString("type"));
    CustomPanelItem* const item = CustomPanelItem::fromView(view.get());
    if (item == nullptr || parent.getOwnerUi() == nullptr)
        return nullptr;
    item->setName(description.getString("class", nameOfNextChild(parent)));
    item->init(description, *parent.getOwnerUi());
    return view;
}

void placeDescribedItem(const mvnjson::value& description, Kit::View& view) {
    if (description.contains("x") && description.contains("y"))
        view.setBounds(view.getBounds().movedTo({description.getDouble("x"), description.getDouble("y")}));
}

void addDescribedItem(const mvnjson::value& description, CustomPanelItem& parent) {
    const auto view = createDescribedItem(description, parent);
    if (!view)
        return;
    CustomPanelItem& item = *CustomPanelItem::fromView(view.get());
    if (description.getBool("modal"))
        parent.getOwnerUi()->keepUnplaced(item);
    else
        parent.addItem(&item);
    placeDescribedItem(description, *view);
}

} // namespace Fendrel
