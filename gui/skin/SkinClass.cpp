/*
 * Builds the keys under which a widget's class finds its properties in the store, such as
 * "Knob.color.hover".
 */
#include "gui/skin/SkinClass.h"

#include "dsp/maths/Clamp.h"

namespace Fendrel {

// The template's name is read with the store and the class name, so both must stay declared before
// it.
SkinClass::SkinClass(std::string_view className, Variant variant)
    : name(className), templateName(store.getValue(name + ".template", std::string())) {
    // Compares addresses, so a script's own "default" does get a suffix.
    if (variant != VARIANT_NONE)
        suffix.append(".").append(variant);
}

int SkinClass::getScaledInt(std::string_view property, int fallback) const {
    // At a scale of 1.5, 5 becomes 7.5 and then 7.
    const float scaled = static_cast<float>(get(property, fallback)) * GuiProperties::getScaling();
    return Dsp::truncateToInt(scaled);
}

Kit::Rect SkinClass::getBounds(const Kit::Rect& fallback) const {
    return Kit::Rect::at(lookUp("position", {}, fallback.topLeft()), lookUp("size", {}, fallback.size()));
}

std::string SkinClass::makeKey(std::string_view className, std::string_view property, std::string_view keySuffix) {
    return std::string(className).append(".").append(property).append(keySuffix);
}

} // namespace Fendrel
