/*
 * Links two button classes to the plug-in's event hub: one turns MIDI activity into its own value,
 * the other passes the uid of a learned note filter to its script.
 */
#include "gui/engine-items/midi/MidiButtons.h"

#include "engine/base/events/PluginEvents.h"

namespace Mvn {

void CustomMidiInputLed::subscribeTo(PluginEvents& hub) {
    subscriptions.subscribe(hub.midiInputActivity, [this](bool active) { setValue(active ? 1.0f : 0.0f); });
}

void CustomMidiLearnButton::subscribeTo(PluginEvents& hub) {
    // The handler keeps only the pointer to the event's name, so the name must outlive the
    // subscription, as a string literal does.
    const auto reportAs = [this](const char* event) {
        return [this, event](const std::string& uid) { callScriptEvent(event, {uid}); };
    };
    subscriptions.subscribe(hub.midiNoteFilterMinNoteLearned, reportAs("whenMidiNoteFilterMinNoteLearned"));
    subscriptions.subscribe(hub.midiNoteFilterMaxNoteLearned, reportAs("whenMidiNoteFilterMaxNoteLearned"));
}

} // namespace Mvn
