#pragma once

// The MIDI events that steps have decided on, waiting for their tick. Audio thread; only construction allocates.

#include "engine/base/midi/MidiEvent.h"

#include <vector>

namespace Mvn::StepAnimator {

/// Everything goes out on channel 1. Events of one tick leave in the order in which they were scheduled.
class SAEventSchedule {
public:
    explicit SAEventSchedule(Fendrel::IMidiEventsGenerator& destination);

    bool isEmpty() const { return events.empty(); }

    /// Both ends of the note, or neither when there is no room. Delays are in ticks.
    void scheduleNote(int note, int velocity, int onDelay, int offDelay);
    void scheduleController(int controller, int value);

    /// Sends the events without a delay. Those that the destination has no room for stay due.
    void dispatchDue();
    /// Lets one tick pass.
    void advance();
    /// Sends the note-offs now, and drops the other events.
    void cancel();
    void clear() { events.clear(); }

private:
    struct SAMidiEvent {
        std::uint8_t status = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
        int delay = 0;
    };

    void add(std::uint8_t status, int data1, int data2, int delay);

    Fendrel::IMidiEventsGenerator& output;
    std::vector<SAMidiEvent> events;
};

} // namespace Mvn::StepAnimator
