/*
 * Sets widgets up from a skin class: the constructors read its settings once, and the look getters
 * fetch records through the cache on each call. The bitmap box and the container answer any
 * variant but hover with the default look. The vector box, the slider and the knob answer such a
 * variant with null, so their callers must be ready for it.
 */
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

// Frames are stacked from top to bottom, so only the height is divided: 40 by 300 with 10 frames
// gives 40 by 30.
Kit::Point getFilmstripFrameSize(const Kit::Bitmap* filmstrip, int numFrames) {
    if (!filmstrip)
        return {1, 1};
    return {filmstrip->getSize().x, filmstrip->getSize().y / std::max(numFrames, 1)};
}

BitmapBox::BitmapBox(std::string_view className, int numFrames, Kit::ControlListener* initialListener, int initialTag)
    : AbstractBitmapBox({}, initialListener, initialTag), NamedObject(className) {
    const SkinClass skin(className);
    // The base starts with empty bounds because the size comes from the bitmap, and
    // `getWidgetLook` needs the class name, which `NamedObject` stores only after the base is
    // built.
    setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}),
                            getFilmstripFrameSize(getWidgetLook<ClassLook::bitmap>(), numFrames)));
    updateFrameCount();
    setHoverEnabled(skin.get("hasHover", true));
}

const Kit::Bitmap* BitmapBox::getBitmapFor(Variant variant) const {
    return getWidgetLook<ClassLook::bitmap>(hoverOrDefault(variant));
}

// The bounds come from a temporary `SkinClass`, as `getWidgetSkin` cannot be used until
// `NamedObject` is built.
VectorBox::VectorBox(std::string_view className, Kit::ControlListener* initialListener, int initialTag)
    : AbstractVectorBox(SkinClass(className).getBounds(), initialListener, initialTag), NamedObject(className) {
    setHoverEnabled(getWidgetSkin().get("hasHover", true));
}

const VectorBox::IProperties* VectorBox::getPropertiesFor(Variant variant) const {
    return findWidgetLook<ClassLook::box>(variant);
}

Slider::Slider(std::string_view className, Kit::ControlListener* initialListener, int initialTag, int defaultNumSteps)
    : AbstractSlider(SkinClass(className).getBounds(), initialListener, initialTag), NamedObject(className) {
    const SkinClass skin(className);
    setHoverEnabled(skin.get("hasHover", true));
    setBipolar(skin.get("bipolar", false));
    setNumSteps(skin.get("numSteps", defaultNumSteps));
}

const Slider::IProperties* Slider::getPropertiesFor(Variant variant) const {
    return findWidgetLook<ClassLook::slider>(variant);
}

const Slider::IGlobalProperties& Slider::getGlobalProperties() const {
    return getWidgetLook<ClassLook::sliderGeometry>();
}

VectorKnob::VectorKnob(std::string_view className, Kit::ControlListener* initialListener, int initialTag)
    : VectorKnobBase(SkinClass(className).getBounds(), initialListener, initialTag), NamedObject(className) {
    setHoverEnabled(getWidgetSkin().get("hasHover", true));
    updateFrameCount();
}

const VectorKnob::IProperties* VectorKnob::getPropertiesFor(Variant variant) const {
    return findWidgetLook<ClassLook::knob>(variant);
}

NamedContainer::NamedContainer(std::string_view className, const Kit::Rect& initialBounds)
    : OverlayedContainer(initialBounds), NamedObject(className) {
    const IProperties& look = getWidgetLook<ClassLook::container>();
    setBackgroundBitmap(look.backgroundBitmap);
    setBackgroundColor(look.backgroundColor);
    // Only an alpha of 255 counts as opaque; at 254 the container is already marked transparent.
    setTransparent(look.backgroundColor.alpha != 255);
    setHoverEnabled(getWidgetSkin().get("hasHover", false));
}

const NamedContainer::IProperties* NamedContainer::getPropertiesFor(Variant variant) const {
    return &getWidgetLook<ClassLook::container>(hoverOrDefault(variant));
}

// Follows the current variant, as the caller passes none.
const NamedContainer::IBorderProperties* NamedContainer::getBorderProperties() const {
    return &getWidgetLook<ClassLook::border>(hoverOrDefault(getVariantName()));
}

} // namespace Fendrel
