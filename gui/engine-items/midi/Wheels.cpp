/*
 * Keeps a knob and the engine in step. Engine changes arrive through the plain setValue, which
 * sends nothing back, while the user's moves pass through setValueAndNotify, which hands the new
 * value to the derived wheel's sendValue.
 */
#include "gui/engine-items/midi/Wheels.h"

#include "dsp/maths/Clamp.h"
#include "engine/host/engine-object/EngineVst.h"

namespace Mvn {

void CustomWheel::follow(mvnevents::Event<float>& changes, float currentValue) {
    subscriptions.subscribe(changes, [this](float engineValue) { setValue(engineValue); });
    setValue(currentValue);
}

void CustomWheel::setValueAndNotify(float newValue) {
    if (newValue == getValue())
        return;
    // The notification may run a script that removes the wheel, so the wheel is held, and the hub
    // is fetched only afterwards.
    const auto self = keepAlive();
    CustomKnob::setValueAndNotify(newValue);
    if (PluginEvents* const hub = getPluginEvents())
        sendValue(*hub);
}

void CustomModWheel::subscribeTo(PluginEvents& hub) {
    follow(hub.modWheelChanged, getEngine()->getModWheelValue());
}

void CustomModWheel::sendValue(PluginEvents& hub) const {
    constexpr std::uint8_t kModWheelController = 1;
    constexpr int kHighestValue = 127;
    // The fraction is cut off: a knob at 0.5 gives 63.5 and sends 63.
    const auto amount =
        static_cast<std::uint8_t>(Fendrel::Dsp::truncateTo(getValue() * kHighestValue, 0, kHighestValue));
    hub.controllerFromUi.fire(kModWheelController, amount, PluginEvents::kDefaultMidiChannel, true);
}

void CustomPitchWheel::subscribeTo(PluginEvents& hub) {
    follow(hub.pitchBendChanged, getEngine()->getPitchBendValue());
}

void CustomPitchWheel::sendValue(PluginEvents& hub) const {
    hub.pitchBendFromUi.fire(getValue(), 0, true);
}

void CustomPitchWheel::endEdit() {
    const auto self = keepAlive();
    setValueAndNotify(kCentre);
    // Restores the centre should a handler have moved the knob meanwhile.
    setValue(kCentre);
    CustomWheel::endEdit();
}

} // namespace Mvn
