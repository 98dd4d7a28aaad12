/*
 * Queues added events and moves them, in order, into a fixed array for the audio block, filling
 * the host list in step.
 */
#include "engine/base/midi/MidiEventsGenerator.h"

namespace Fendrel {

bool MidiEventsGenerator::addEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                                   int deltaFrames) {
    VstMidiEvent event;
    initVstMidiEvent(event, status, data1, data2, data3, deltaFrames);
    return waiting.push(event);
}

std::span<VstMidiEvent> MidiEventsGenerator::takeWaitingEvents() {
    hostList.clear();
    // Ends with the array even if more events wait; those stay queued for the next block.
    for (VstMidiEvent& record : taken) {
        const auto event = waiting.pop();
        if (!event)
            break;
        record = *event;
        hostList.add(record);
    }
    return std::span(taken).first(hostList.size());
}

} // namespace Fendrel
