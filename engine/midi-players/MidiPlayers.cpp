/*
 * Ties five module types to the text keys under which the given factory registers them. Nothing is
 * stored here, so a player without a line in `registerMidiPlayers` is not registered by this call.
 */
#include "engine/midi-players/MidiPlayers.h"

#include "engine/midi-players/filtering/MidiLayerGroupFilter.h"
#include "engine/midi-players/filtering/MidiNoteFilter.h"
#include "engine/midi-players/filtering/MidiStringArticulation.h"
#include "engine/midi-players/pad/MidiPadPlayer.h"
#include "engine/midi-players/step-animator/MidiStepAnimator.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

void registerMidiPlayers(PluginFactory& factory) {
    factory.registerType<MidiLayerGroupFilter>("@MidiLayerGroupFilter");
    factory.registerType<MidiStringArticulation>("@MidiStringArticulation");
    factory.registerType<MidiNoteFilter>("@MidiNoteFilter");
    factory.registerType<MidiPadPlayer>("@MidiPadPlayer");
    factory.registerType<StepAnimator::MidiStepAnimator>("@MidiStepAnimator");
}

} // namespace Mvn
