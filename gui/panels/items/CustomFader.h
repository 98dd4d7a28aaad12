// The script class "Fader". GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

// A slider that finds its look by class name and tells its script about values set with
// notification.
class CustomFader : public CustomPanelItemControl<Slider> {
public:
    CustomFader() : CustomPanelItemControl(CustomClassName) {}

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    const IProperties* getPropertiesFor(Variant variant) const override;
    const IGlobalProperties& getGlobalProperties() const override;
    // The slider's own default is handed over as an argument, and getBoundDefaultValue decides
    // what is returned.
    float getDefaultValue() const override { return getBoundDefaultValue(Slider::getDefaultValue()); }

    void setValueAndNotify(float newValue) override;
};

} // namespace Fendrel
