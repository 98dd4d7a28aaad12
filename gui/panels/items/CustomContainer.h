// The script class "Panel": a container with a skinned background that can lay its children out in a grid.
// GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/layout/GridLayoutStrategy.h"
#include "gui/widgets/layout/StrategyContainer.h"
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

/// Mouse events go to the children first, and to the script only when none of them handles the event.
class CustomContainer : public CustomPanelItemControl<StrategyContainer<GridLayoutStrategy, NamedContainer>> {
public:
    CustomContainer();

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;
    /// Takes the size of the class's background bitmap, or else its "size".
    void refreshLook();

    const IProperties* getPropertiesFor(Variant variant) const override;
    const IBorderProperties* getBorderProperties() const override;

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    void hoverChanged() override;

private:
    Kit::Point getSkinSize() const;
    void readGrid(const SkinClass& skin);
};

void bindPanelScriptClass(mvnbind::Context& context);

} // namespace Fendrel
