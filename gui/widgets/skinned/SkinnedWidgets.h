// The widgets that set themselves up from a skin class that is fixed in code, and draw with its looks. A panel item
// starts as one of the class "CustomClass" and overrides the look getters with those of its own. GUI thread only.
#pragma once

#include "gui/widgets/skinned/Looks.h"

namespace Fendrel {

class NamedObject {
public:
    explicit NamedObject(std::string_view className) : widgetClassName(className) {}

    SkinClass getWidgetSkin() const { return SkinClass(widgetClassName); }

protected:
    template <auto read>
    const auto& getWidgetLook(Variant variant = VARIANT_NONE) const {
        return getSkinRecord<read>(widgetClassName, variant);
    }

    /// Null for any variant but the default and the hover one.
    template <auto read>
    const auto* findWidgetLook(Variant variant) const {
        return variant == hoverOrDefault(variant) ? &getWidgetLook<read>(variant) : nullptr;
    }

private:
    std::string widgetClassName;
};

/// The size of one frame of a filmstrip, or 1 by 1 without one. A count below 1 counts as 1.
Kit::Point getFilmstripFrameSize(const Kit::Bitmap* filmstrip, int numFrames);

/// Takes the size of one frame of its class's bitmap.
class BitmapBox : public AbstractBitmapBox, public NamedObject {
public:
    BitmapBox(std::string_view className, int numFrames, Kit::ControlListener* initialListener = nullptr,
              int initialTag = -1);

    virtual const Kit::Bitmap* getBitmapFor(Variant variant) const;
    const Kit::Bitmap* getBitmap() const override { return getBitmapFor(getVariantName()); }
};

class VectorBox : public AbstractVectorBox, public NamedObject {
public:
    explicit VectorBox(std::string_view className, Kit::ControlListener* initialListener = nullptr,
                       int initialTag = -1);

    const IProperties* getPropertiesFor(Variant variant) const override;
};

class Slider : public AbstractSlider, public NamedObject {
public:
    /// The class's "numSteps" goes before `defaultNumSteps`.
    explicit Slider(std::string_view className, Kit::ControlListener* initialListener = nullptr, int initialTag = -1,
                    int defaultNumSteps = 0);

    const IProperties* getPropertiesFor(Variant variant) const override;
    const IGlobalProperties& getGlobalProperties() const override;
};

class VectorKnob : public VectorKnobBase, public NamedObject {
public:
    explicit VectorKnob(std::string_view className, Kit::ControlListener* initialListener = nullptr,
                        int initialTag = -1);

    const IProperties* getPropertiesFor(Variant variant) const override;
};

class NamedContainer : public OverlayedContainer, public NamedObject {
public:
    NamedContainer(std::string_view className, const Kit::Rect& initialBounds);

    const IProperties* getPropertiesFor(Variant variant) const override;
    const IBorderProperties* getBorderProperties() const override;
};

} // namespace Fendrel
