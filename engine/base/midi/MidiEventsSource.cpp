/*
 * Merges by comparing the next unread event of the sources on each call and consuming the
 * earliest.
 */
#include "engine/base/midi/MidiEventsSource.h"

namespace Fendrel {

void MidiEventsMerger::reset() {
    for (MidiEventsSource& source : sources)
        source.reset();
}

const VstMidiEvent* MidiEventsMerger::next() {
    MidiEventsSource* earliest = nullptr;
    for (MidiEventsSource& source : sources) {
        // Each source must itself be in order of time, since just its next event is compared.
        if (source.peek() && (!earliest || source.peek()->deltaFrames <= earliest->peek()->deltaFrames))
            earliest = &source;
    }
    return earliest ? earliest->next() : nullptr;
}

int MidiEventsMerger::getNumEvents() const {
    int numEvents = 0;
    for (const MidiEventsSource& source : sources)
        numEvents += source.getNumEvents();
    return numEvents;
}

} // namespace Fendrel
