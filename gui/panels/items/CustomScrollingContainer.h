// The script class "ScrollingPanel". GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/layout/ScrollingContainer.h"

namespace Fendrel {

/// Presses and releases go to the children first, and to the script only when none of them handles the event.
class CustomScrollingContainer : public CustomPanelItemView<ScrollingContainer> {
public:
    CustomScrollingContainer() : CustomPanelItemView(SkinClass(CustomClassName)) {}

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;
};

void bindScrollingPanelScriptClass(mvnbind::Context& context);

} // namespace Fendrel
