/*
 * Keeps pending events sorted by frame in a ring whose size is a power of two, so that a mask
 * wraps the positions.
 */
#include "engine/base/midi/MidiEventsScheduler.h"

#include <bit>

namespace Fendrel {

MidiEventsScheduler::MidiEventsScheduler(std::size_t capacity) : slots(std::bit_ceil(capacity)) {}

bool MidiEventsScheduler::addEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                                   int deltaFrames) {
    if (count == slots.size())
        return false;
    std::size_t position = count++;
    // The strict comparison stops behind equal frames: into 10, 20, 20 a new 15 shifts two events,
    // a new 20 none.
    for (; position > 0 && slot(position - 1).deltaFrames > deltaFrames; --position)
        slot(position) = slot(position - 1);
    initVstMidiEvent(slot(position), status, data1, data2, data3, deltaFrames);
    return true;
}

void MidiEventsScheduler::popFront() {
    if (count == 0)
        return;
    ++head;
    --count;
}

void MidiEventsScheduler::advance(int samples) {
    for (std::size_t position = 0; position < count; ++position) {
        auto& deltaFrames = slot(position).deltaFrames;
        // Clamping keeps the order: after 64 samples, frames 40 and 100 become 0 and 36.
        deltaFrames = deltaFrames < samples ? 0 : deltaFrames - samples;
    }
}

} // namespace Fendrel
