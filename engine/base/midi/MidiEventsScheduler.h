// The events that a MIDI player has yet to play, in order of time. Audio thread; only construction allocates.
#pragma once

#include "engine/base/midi/MidiEvent.h"

#include <vector>

namespace Fendrel {

class MidiEventsScheduler : public IMidiEventsGenerator {
public:
    static constexpr std::size_t kDefaultCapacity = 64;

    /// The capacity is raised to a power of two.
    explicit MidiEventsScheduler(std::size_t capacity = kDefaultCapacity);

    /// Simultaneous events keep the order in which they were added.
    bool addEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                  int deltaFrames) override;
    bool hasEvents() const override { return count != 0; }

    /// The earliest event, or null. It stays queued, and the pointer lasts until the next change.
    VstMidiEvent* front() { return count != 0 ? &slot(0) : nullptr; }
    void popFront();
    void clearEvents() { head = count = 0; }

    /// Lets time pass. Events that are overdue move to frame 0.
    void advance(int samples);

private:
    VstMidiEvent& slot(std::size_t position) { return slots[(head + position) & (slots.size() - 1)]; }

    std::vector<VstMidiEvent> slots;
    std::size_t head = 0;
    std::size_t count = 0;
};

} // namespace Fendrel
