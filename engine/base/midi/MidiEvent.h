// Fills the records of the MIDI events that the engine makes itself.
#pragma once

#include "platform/vst2/Events.h"

namespace Fendrel {

inline void initVstMidiEvent(VstMidiEvent& event, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                             std::uint8_t data3, int deltaFrames) {
    event = {.deltaFrames = deltaFrames, .flags = kVstMidiEventIsRealtime, .midiData = {status, data1, data2, data3}};
}

inline void initVstMidiEventFromBytes(VstMidiEvent& event, const std::uint8_t bytes[4]) {
    initVstMidiEvent(event, bytes[0], bytes[1], bytes[2], bytes[3], 0);
}

/// Collects events for somebody to play later.
class IMidiEventsGenerator {
public:
    virtual ~IMidiEventsGenerator() = default;

    /// False when there is no room: the event is then lost.
    virtual bool addEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                          int deltaFrames) = 0;
    virtual bool hasEvents() const = 0;
};

} // namespace Fendrel
