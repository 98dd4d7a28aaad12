/*
 * Connects a knob to its skin and script. Value changes reach the script by one of two paths:
 * setValueAndNotify reports each one as it comes, or, with notifyOnEndEditOnly set, endEdit
 * reports once when the edit closes. The look is shared by the knobs of a class, so a script that
 * changes a line width changes it for all of them.
 */
#include "gui/panels/items/CustomKnob.h"

#include "gui/panels/base/ItemScripts.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Fendrel {
namespace {

constexpr int kDefaultNumSteps = 200;

/// A line width lives in the look that all knobs of a class share.
template <int VectorKnobBase::IProperties::*kWidth>
void bindLineWidth(mvnbind::Class<CustomKnob>& knob, const char* name) {
    // Reads and writes go to the record for the class name, not to the knob, so a width set on one
    // knob is read back from the others of its class too.
    knob.property(
        name, [](CustomKnob& self) { return self.getPropertiesFor(VARIANT_NONE)->*kWidth; },
        [](CustomKnob& self, int width) {
            editSkinRecord<ItemLook::knob>(self.getName()).*kWidth = width;
            // A knob without an owner UI still stores the width, but no item is marked for
            // redrawing.
            if (CustomPluginUI* const ui = self.getOwnerUi()) {
                for (CustomPanelItem* const item : ui->getControls(self.getName().c_str()))
                    item->markDirty();
            }
        });
}

} // namespace

CustomKnob::CustomKnob() : CustomPanelItemControl(CustomClassName) {
    // Covers knobs that never go through init, which reads "numSteps" with the same default.
    setNumSteps(kDefaultNumSteps);
}

void CustomKnob::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    setNumSteps(skin.get("numSteps", kDefaultNumSteps));
    setKnobMode(skin.get("bipolar", false) ? kBipolar : kUnipolar);
    setHoverEnabled(skin.get("hasHover", true));

    // With a filmstrip the skin gives only the position, and the size is that of one frame.
    // Without one the skin gives the whole bounds.
    if (const Kit::Bitmap* const filmstrip = getPropertiesFor(VARIANT_NONE)->backgroundBitmap) {
        const Kit::Point size = getFilmstripFrameSize(filmstrip, skin.get("numFrames", 1));
        setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}), size));
    } else {
        setBounds(skin.getBounds());
    }
    updateFrameCount();
}

const CustomKnob::IProperties* CustomKnob::getPropertiesFor(Variant variant) const {
    return &getSkinRecord<ItemLook::knob>(getName(), variant);
}

void CustomKnob::setValueAndNotify(float newValue) {
    const auto self = keepAlive();
    VectorKnob::setValueAndNotify(newValue);
    // The two tests of this flag, here and in endEdit, are opposites, so a change is not reported
    // by both.
    if (!getNotifyOnEndEditOnly())
        fireChanged(getValue());
}

void CustomKnob::endEdit() {
    const auto self = keepAlive();
    const bool wasEditing = isEditing();
    VectorKnob::endEdit();
    // Fires only if this very call closed the edit. A call with no edit open, or one that leaves
    // the edit open, reports nothing.
    if (getNotifyOnEndEditOnly() && wasEditing && !isEditing())
        fireChanged(getValue());
}

Kit::MouseResult CustomKnob::onMouseUp(const Kit::MouseEvent& event) {
    // The script hears of the release before the knob acts on it, and its answer is ignored: the
    // knob's own result is returned.
    fireMouseUp(event);
    return VectorKnob::onMouseUp(event);
}

void CustomKnob::secondaryArcStartChanged() {
    callScriptEvent("whenSecondaryArcStartChanged", {getSecondaryArcStart()});
}

void CustomKnob::secondaryArcEndChanged() {
    callScriptEvent("whenSecondaryArcEndChanged", {getSecondaryArcEnd()});
}

void bindKnobScriptClass(mvnbind::Context& context) {
    auto knob = bindControlClass<CustomKnob>(context, "Knob");
    knob.property("secondaryArcStart", &CustomKnob::getSecondaryArcStart, &CustomKnob::setSecondaryArcStart)
        .property("secondaryArcEnd", &CustomKnob::getSecondaryArcEnd, &CustomKnob::setSecondaryArcEnd)
        .property("notifyOnEndEditOnly", &CustomKnob::getNotifyOnEndEditOnly, &CustomKnob::setNotifyOnEndEditOnly)
        .property("knobMode", &CustomKnob::getKnobMode, &CustomKnob::setKnobMode);
    bindLineWidth<&CustomKnob::IProperties::arcLineWidth>(knob, "arcLineWidth");
    bindLineWidth<&CustomKnob::IProperties::secondaryArcLineWidth>(knob, "secondaryArcLineWidth");
}

} // namespace Fendrel
