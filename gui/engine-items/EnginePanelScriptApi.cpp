/*
 * Registers the engine's item classes with one script context. Some classes bring a bind function
 * of their own, and the others go through `bindItemClass`.
 */
#include "gui/engine-items/EnginePanelScriptApi.h"

#include "gui/engine-items/CustomXYPad.h"
#include "gui/engine-items/curves/CustomWaveformDisplayer.h"
#include "gui/engine-items/meters/CustomChannelVuMeter.h"
#include "gui/engine-items/midi/CustomKeyboard.h"
#include "gui/engine-items/midi/CustomPad.h"
#include "gui/engine-items/midi/MidiButtons.h"
#include "gui/engine-items/midi/Wheels.h"
#include "gui/panels/base/ItemScripts.h"

namespace Mvn {

void bindEnginePanelScriptApi(mvnbind::Context& context) {
    using Fendrel::bindItemClass;
    // The string is the name by which scripts know the class, so changing it breaks the scripts
    // that use it.
    bindItemClass<CustomChannelVuLed>(context, "VuLed");
    bindVuMeterScriptClass(context);
    bindKeyboardScriptClass(context);
    bindPadScriptClass(context);
    // The second template argument names the base class, here a knob, where the default would not
    // do.
    bindItemClass<CustomModWheel, Fendrel::CustomKnob>(context, "Modwheel");
    bindItemClass<CustomPitchWheel, Fendrel::CustomKnob>(context, "Pitchwheel");
    bindWaveformScriptClass(context);
    bindXYPadScriptClass(context);
    bindItemClass<CustomMidiInputLed, Fendrel::CustomButton>(context, "MidiInputLed");
    bindItemClass<CustomMidiLearnButton, Fendrel::CustomButton>(context, "MidiLearnButton");
}

} // namespace Mvn
