/*
 * Takes a MIDI message from outside, offers it to the players and passes on what they let through
 * to the layers, then to the effects and modulators. Blocks that are not rendered go through
 * keepReleases instead, which stores the note endings until deliverKeptReleases feeds them to
 * receive like new messages.
 */
#include "engine/modules/instrument/MidiInput.h"

#include "engine/base/midi/MidiEvent.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "engine/base/midi/Releases.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"

namespace Mvn {
namespace {

namespace Midi = Fendrel::Midi;

constexpr std::uint8_t kFullVelocity = 127;

/// A layer that is muted still has to hear the end of its notes. It may have fallen silent with a key or the pedal
/// down, and its next notes would then hang.
bool isReleaseFor(const MvnLayer& layer, const std::uint8_t* message) {
    return Midi::isPedalRelease(message) ||
           (Midi::endsNotes(message) && (layer.isActive() || layer.getNumHeldNotes() > 0));
}

bool isForPrimaryOnly(const std::uint8_t* message) {
    return Midi::hasStatus(message, Midi::kNoteOn) ||
           (Midi::hasStatus(message, Midi::kControlChange) && !Midi::isPedalRelease(message));
}

} // namespace

void MidiInput::receive(const std::uint8_t* midiData) {
    VstMidiEvent event;
    // A note-on without velocity is turned into a real note-off on the same channel, for example
    // status 0x92 into 0x82. This has to come before the test for the primary instrument, which
    // drops every note-on and would lose the end of the note.
    if (Midi::isSilentNoteOn(midiData))
        Fendrel::initVstMidiEvent(event, Midi::kNoteOff | (midiData[0] & Midi::kChannelMask), midiData[1],
                                  kFullVelocity, 0, 0);
    else
        Fendrel::initVstMidiEvent(event, midiData[0], midiData[1], midiData[2], 0, 0);

    const std::uint8_t* const message = std::data(event.midiData);
    if (!instrument.isPrimary() && isForPrimaryOnly(message))
        return;
    if (graph.midiPlayers.collectEvents(event))
        dispatch(message);
}

void MidiInput::dispatch(const std::uint8_t* midiData) {
    instrument.MidiEventsProcessor::processMidiMessage(midiData);

    for (MvnLayer* layer : graph.layers.read()) {
        // The solo layer listens without further tests. Under exclusive solo the others are soloed
        // out, and hear only what isReleaseFor lets through.
        const bool listens = layer == graph.layers.getSoloLayer() ||
                             (!layer->isOff() && !layer->isBypassed() && !graph.layers.isSoloedOut(*layer));
        if (listens || isReleaseFor(*layer, midiData))
            layer->processMidiMessage(midiData);
    }

    const auto offer = [=](MvnPlugin& module) {
        if (module.receivesMidi() && !module.isBypassed())
            module.processMidiMessage(midiData);
    };
    ModuleGraph::forEachIn(offer, graph.fxs, graph.mods);
}

void MidiInput::keepReleases(Fendrel::IMidiEventsSource& events) {
    events.reset();
    while (const VstMidiEvent* event = events.next()) {
        const Message message = {event->midiData[0], event->midiData[1], event->midiData[2]};
        if (!Midi::endsNotes(message.data()))
            continue;
        // Once the array is full, only the fact that something was lost is remembered, not which
        // note it was.
        if (numKeptReleases < keptReleases.size())
            keptReleases[numKeptReleases++] = message;
        else
            releasesWereLost = true;
    }
}

void MidiInput::deliverEveryKeptRelease() {
    // The count goes back to zero as the span is taken. The kept messages go out in the order they
    // came, before a loss makes releaseEverything send its two messages on each channel.
    for (const Message& message : std::span(keptReleases).first(std::exchange(numKeptReleases, 0)))
        receive(message.data());
    if (std::exchange(releasesWereLost, false))
        releaseEverything();
}

void MidiInput::releaseEverything() {
    for (int channel = 0; channel < Midi::kNumChannels; ++channel) {
        const auto status = static_cast<std::uint8_t>(Midi::kControlChange | channel);
        receive(Message{status, Midi::kSustain, 0}.data());
        receive(Message{status, Midi::kAllNotesOff, 0}.data());
    }
}

} // namespace Mvn
