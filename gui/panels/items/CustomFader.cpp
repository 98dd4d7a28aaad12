/*
 * Connects a slider to its skin and script: init reads the bounds and steps, and setValueAndNotify
 * reports to the script.
 */
#include "gui/panels/items/CustomFader.h"

namespace Fendrel {

void CustomFader::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    setBounds(skin.getBounds());
    setBipolar(skin.get("bipolar", false));
    setNumSteps(skin.get("numSteps", 0));
    setHoverEnabled(skin.get("hasHover", true));
}

const CustomFader::IProperties* CustomFader::getPropertiesFor(Variant variant) const {
    return &getSkinRecord<ItemLook::slider>(getName(), variant);
}

const CustomFader::IGlobalProperties& CustomFader::getGlobalProperties() const {
    return getSkinRecord<ItemLook::sliderGeometry>(getName());
}

void CustomFader::setValueAndNotify(float newValue) {
    // Keeps the fader alive until the end, as a handler may remove it.
    const auto self = keepAlive();
    Slider::setValueAndNotify(newValue);
    // Reads the value back, so the script gets what the slider holds.
    fireChanged(getValue());
}

} // namespace Fendrel
