/*
 * Keeps note and controller events in one list, each with a delay in ticks. dispatchDue sends
 * those at 0, advance counts the others down, and cancel ends everything early. The list never
 * grows past the capacity reserved at construction, so scheduling does not allocate.
 */
#include "engine/midi-players/step-animator/SAEventSchedule.h"

#include "engine/base/midi/MidiEventsProcessor.h"

#include <algorithm>

namespace Mvn::StepAnimator {
namespace {

namespace Midi = Fendrel::Midi;

constexpr std::size_t kCapacity = 256;

} // namespace

SAEventSchedule::SAEventSchedule(Fendrel::IMidiEventsGenerator& destination) : output(destination) {
    events.reserve(kCapacity);
}

void SAEventSchedule::scheduleNote(int note, int velocity, int onDelay, int offDelay) {
    if (events.size() + 2 > kCapacity)
        return;
    add(Midi::kNoteOn, note, velocity, onDelay);
    // An end before the start is moved to the start: delays of 5 and 3 become 5 and 5, and the
    // note-on still leaves first.
    add(Midi::kNoteOff, note, 0, std::max(offDelay, onDelay));
}

void SAEventSchedule::scheduleController(int controller, int value) {
    if (events.size() < kCapacity)
        add(Midi::kControlChange, controller, value, 0);
}

void SAEventSchedule::add(std::uint8_t status, int data1, int data2, int delay) {
    events.push_back({status, static_cast<std::uint8_t>(data1 & Midi::kDataMask),
                      static_cast<std::uint8_t>(data2 & Midi::kDataMask), delay});
}

void SAEventSchedule::dispatchDue() {
    std::size_t numKept = 0;
    for (const SAMidiEvent& event : events) {
        // Kept events close up towards the front in their old order.
        if (event.delay > 0 || !output.addEvent(event.status, event.data1, event.data2, 0, 0))
            events[numKept++] = event;
    }
    events.resize(numKept);
}

void SAEventSchedule::advance() {
    for (SAMidiEvent& event : events)
        event.delay = std::max(event.delay - 1, 0);
}

void SAEventSchedule::cancel() {
    // Note-offs stay, so that no note that has begun goes on sounding. Those the destination
    // refuses remain due for the next dispatch.
    std::erase_if(events, [](const SAMidiEvent& event) { return event.status != Midi::kNoteOff; });
    for (SAMidiEvent& event : events)
        event.delay = 0;
    dispatchDue();
}

} // namespace Mvn::StepAnimator
