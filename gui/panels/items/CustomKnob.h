// The script class "Knob". GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

class CustomKnob : public CustomPanelItemControl<VectorKnob> {
public:
    CustomKnob();

    void init(const mvnjson::value& description, CustomPluginUI& ui) override;

    const IProperties* getPropertiesFor(Variant variant) const override;
    float getDefaultValue() const override { return getBoundDefaultValue(VectorKnob::getDefaultValue()); }

    /// Fires "whenChanged" also when the value stays the same.
    void setValueAndNotify(float newValue) override;
    void endEdit() override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    void secondaryArcStartChanged() override;
    void secondaryArcEndChanged() override;
};

void bindKnobScriptClass(mvnbind::Context& context);

} // namespace Fendrel
