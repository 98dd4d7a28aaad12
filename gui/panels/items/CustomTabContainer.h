// The script class "TabbedPanel". GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/layout/TabbedContainer.h"

namespace Fendrel {

class CustomTabContainer : public CustomPanelItemView<TabbedContainer> {
public:
    CustomTabContainer() : CustomPanelItemView(makeUnitRect()) {}
    ~CustomTabContainer() override;

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    /// Passes over the items that `addItem` would.
    void addItemAsTab(CustomPanelItem* item);

protected:
    /// The pages in their order, then the other children.
    std::vector<Kit::Ref<Kit::View>> getViewsBelow() override;

private:
    void tabRemoved(Kit::View& page) override { disownPage(page); }
};

void bindTabbedPanelScriptClass(mvnbind::Context& context);

} // namespace Fendrel
