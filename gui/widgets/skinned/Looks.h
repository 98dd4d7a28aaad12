// Which skin keys make up the look of each widget. Widgets get the results through the cache, as in
// `getSkinRecord<ItemLook::knob>(className, variant)`. GUI thread only.
#pragma once

#include "gui/skin/SkinRecord.h"
#include "gui/widgets/AbstractVectorBox.h"
#include "gui/widgets/controls/AbstractSlider.h"
#include "gui/widgets/controls/VectorKnobBase.h"
#include "gui/widgets/layout/OverlayedContainer.h"

namespace Fendrel {

/// How a box places its text.
struct TextProperties {
    Kit::Alignment align = Kit::Alignment::Centre;
    Kit::Point textPosition;
    int horizontalPadding = 0;
    /// Only panel items read it.
    bool useSelectedVariant = false;
};

/// The looks of widgets whose class is fixed in code. Their integer sizes do not follow the UI scale.
namespace ClassLook {

/// The filmstrip of a bitmap box.
const Kit::Bitmap* bitmap(const SkinClass& skin);
IBorderDrawer::IBorderProperties border(const SkinClass& skin);
OverlayedContainer::IProperties container(const SkinClass& skin);
AbstractVectorBox::IProperties box(const SkinClass& skin);
TextProperties text(const SkinClass& skin);
AbstractSlider::IProperties slider(const SkinClass& skin);
AbstractSlider::IGlobalProperties sliderGeometry(const SkinClass& skin);
VectorKnobBase::IProperties knob(const SkinClass& skin);

} // namespace ClassLook

/// The looks of panel items, whose class a script names. Their sizes are scaled, and more of their colours are
/// inherited from the default variant.
namespace ItemLook {

struct BoxProperties : AbstractVectorBox::IProperties {
    int rightTrim = 0;
    int numFrames = 1;
};

using ClassLook::bitmap;
IBorderDrawer::IBorderProperties border(const SkinClass& skin);
OverlayedContainer::IProperties container(const SkinClass& skin);
BoxProperties box(const SkinClass& skin);
/// Asked for in the default variant only.
TextProperties text(const SkinClass& skin);
AbstractSlider::IProperties slider(const SkinClass& skin);
AbstractSlider::IGlobalProperties sliderGeometry(const SkinClass& skin);
VectorKnobBase::IProperties knob(const SkinClass& skin);

} // namespace ItemLook

/// For the widgets that have only these two looks.
inline Variant hoverOrDefault(Variant variant) {
    return variant == VARIANT_HOVER ? VARIANT_HOVER : VARIANT_NONE;
}

} // namespace Fendrel
