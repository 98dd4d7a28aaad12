/*
 * Host events go into a list sorted by frame, sent messages into two generators, and one merger
 * offers both to the engine slice by slice. A block runs as `beginBlock`, then `takeSlice` with
 * rising bounds, then `endBlock`. `numHostEventsTaken` ties these together: it splits the list
 * into events already handed out and events still waiting.
 */
#include "engine/host/shell/MidiPorts.h"

#include "engine/base/midi/Releases.h"

#include <algorithm>
#include <utility>

namespace Fendrel {

MidiPorts::MidiPorts(bool hasOutput) {
    // Reserved in full, so that the inserts in `receive` never reallocate.
    hostEvents.reserve(kMaxHostEvents);
    if (hasOutput) {
        generatorToEngine = std::make_unique<MidiEventsGenerator>();
        generatorToHost = std::make_unique<MidiEventsGenerator>();
    }
}

void MidiPorts::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, bool toHost) {
    if (const auto& generator = toHost ? generatorToHost : generatorToEngine)
        generator->addEvent(status, data1, data2, 0, 0);
}

void MidiPorts::receive(const VstEvents* events) {
    for (const VstEvent* event : eventsOf(events)) {
        const VstMidiEvent* midi = asMidiEvent(event);
        // Events beyond the limit are dropped. `upper_bound` places an event behind those of the
        // same frame, which keeps their order of arrival.
        if (midi == nullptr || hostEvents.size() == kMaxHostEvents)
            continue;
        // A second list for the same block starts from its beginning again.
        hostEvents.insert(std::ranges::upper_bound(hostEvents, midi->deltaFrames, {}, &VstMidiEvent::deltaFrames),
                          *midi);
    }
}

VstEvents* MidiPorts::beginBlock() {
    if (!generatorToHost)
        return nullptr;
    merger.getSource(kToEngine).setEvents(generatorToEngine->takeEvents());
    const auto outgoing = generatorToHost->takeEvents();
    merger.getSource(kToHost).setEvents(outgoing);
    return outgoing.empty() ? nullptr : generatorToHost->getHostList();
}

IMidiEventsSource& MidiPorts::takeSlice(int start, int end, int factor) {
    // Sent messages belong to the first slice; left in place, they would play again in each later
    // one.
    if (start > 0) {
        merger.getSource(kToEngine).setEvents({});
        merger.getSource(kToHost).setEvents({});
    }

    const std::size_t first = numHostEventsTaken;
    for (; numHostEventsTaken < hostEvents.size(); ++numHostEventsTaken) {
        std::int32_t& frame = hostEvents[numHostEventsTaken].deltaFrames;
        if (frame >= end)
            break;
        // With start 64 and factor 2, frame 100 becomes 72, and a late frame 40 becomes 0.
        frame = (std::max(frame, start) - start) * factor;
    }
    merger.getSource(kFromHost).setEvents(std::span(hostEvents).subspan(first, numHostEventsTaken - first));
    return merger;
}

void MidiPorts::endBlock() {
    // Most blocks bring nothing from the host.
    if (hostEvents.empty()) {
        numHostEventsTaken = 0;
        return;
    }
    const auto numTaken = static_cast<std::ptrdiff_t>(std::exchange(numHostEventsTaken, 0));
    hostEvents.erase(hostEvents.begin(), hostEvents.begin() + numTaken);
    std::erase_if(hostEvents, [](const VstMidiEvent& event) { return !Midi::endsNotes(event.midiData); });
    for (VstMidiEvent& event : hostEvents)
        event.deltaFrames = 0;
}

} // namespace Fendrel
