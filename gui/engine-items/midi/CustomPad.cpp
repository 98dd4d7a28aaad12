/*
 * Lights a pad and calls script events when its note starts or ends, or when the mouse presses it.
 * Both paths go through one setter that stores the level, asks for a redraw and then calls the
 * script. Drawing lays the active bitmap over the normal one, with the level as its opacity.
 */
#include "gui/engine-items/midi/CustomPad.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "gui/panels/base/ItemScripts.h"

namespace Mvn {

using namespace Fendrel;

void CustomPad::subscribeTo(PluginEvents& hub) {
    subscriptions.subscribe(hub.keyboardStateChanged, [this](const MidiKeyboardState* state) { showState(*state); });
    // The event is sent for any pad, so the uid picks out the one that this item stands for.
    subscriptions.subscribe(hub.padLearned, [this](const std::string& uid) {
        if (uid == internalPad)
            callScriptEvent("whenPadLearned");
    });
}

// The bitmap is looked up once here and kept for drawing, so a later change of the skin entry
// needs another call.
void CustomPad::setActiveBackground(const char* key) {
    activeBackground = key;
    activeBitmap = getSkin().getBitmap(activeBackground);
    invalidate();
}

// Affects the next trigger only: a pad that is already lit keeps the level it was given.
void CustomPad::setUseAlphaVelocity(bool on) {
    useAlphaVelocity = on;
    invalidate();
}

void CustomPad::setLevel(float newLevel, const char* event) {
    level = newLevel;
    invalidate();
    // The script comes last, so its handler finds the new level in place.
    callScriptEvent(event);
}

void CustomPad::showState(const MidiKeyboardState& state) {
    constexpr float kHighestVelocity = 127;
    // A negative note means that the pad follows none, and it must not reach getVelocity.
    if (note < 0)
        return;
    const std::uint8_t velocity = state.getVelocity(note);
    // Only the changes between lit and unlit count: another velocity while the pad is active
    // neither alters the level nor calls the script. With useAlphaVelocity, a velocity of 64 gives
    // 64 / 127, about 0.5; without it, any velocity gives 1.
    if (velocity != 0 && !isActive())
        setLevel(useAlphaVelocity ? velocity / kHighestVelocity : 1.0f, "whenTriggered");
    else if (velocity == 0 && isActive())
        setLevel(0, "whenReleased");
}

// Mouse presses have their own events, whenSet and whenUnset, apart from those for notes. No note
// is sent from here, so sounding the pad is up to the script.
Kit::MouseResult CustomPad::followMouse(const Kit::MouseEvent& event, bool down) {
    if (!event.isOnly(Kit::kLeftButton))
        return Kit::MouseResult::NotHandled;
    setLevel(down ? 1.0f : 0.0f, down ? "whenSet" : "whenUnset");
    return Kit::MouseResult::Handled;
}

Kit::MouseResult CustomPad::onMouseDown(const Kit::MouseEvent& event) {
    return followMouse(event, true);
}

Kit::MouseResult CustomPad::onMouseUp(const Kit::MouseEvent& event) {
    return followMouse(event, false);
}

Variant CustomPad::getVariantName() const {
    return isActive() ? VARIANT_SELECTED : CustomContainer::getVariantName();
}

void CustomPad::drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect& rect) {
    drawBitmapClipped(context, rect, getPropertiesFor(VARIANT_NONE)->backgroundBitmap, 1.0f);
    // At a level of 0.5 the normal bitmap still shows half through the active one, which is how a
    // softer hit looks dimmer.
    if (isActive())
        drawBitmapClipped(context, rect, activeBitmap, level);
}

void bindPadScriptClass(mvnbind::Context& context) {
    // note is stored as a signed 8-bit number, which holds all MIDI notes from 0 to 127 and leaves
    // negative values for none. Assigning note or internalPad redraws nothing and counts from the
    // next event.
    bindItemClass<CustomPad, CustomContainer>(context, "Pad")
        .property(
            "note", [](CustomPad& self) { return int{self.note}; },
            [](CustomPad& self, int note) { self.note = static_cast<std::int8_t>(note); })
        .property(
            "internalPad", [](CustomPad& self) { return self.internalPad; },
            [](CustomPad& self, const char* uid) { self.internalPad = uid; })
        .property("activeBackground", &CustomPad::getActiveBackground, &CustomPad::setActiveBackground)
        .property("useAlphaVelocity", &CustomPad::getUseAlphaVelocity, &CustomPad::setUseAlphaVelocity);
}

} // namespace Mvn
