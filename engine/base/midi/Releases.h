// Tells the MIDI messages that must never be lost, because a note would hang. Any thread.
#pragma once

#include "engine/base/midi/MidiEventsProcessor.h"

namespace Fendrel::Midi {

inline bool hasStatus(const std::uint8_t* message, std::uint8_t status) {
    return (message[0] & kStatusMask) == status;
}

inline bool isSilentNoteOn(const std::uint8_t* message) {
    return hasStatus(message, kNoteOn) && message[2] == 0;
}

inline bool isPedalRelease(const std::uint8_t* message) {
    constexpr std::uint8_t kPedalDown = 64;
    return hasStatus(message, kControlChange) && message[1] == kSustain && message[2] < kPedalDown;
}

inline bool endsNotes(const std::uint8_t* message) {
    if (hasStatus(message, kControlChange))
        return isPedalRelease(message) || message[1] == kAllSoundOff || message[1] == kAllNotesOff;
    return hasStatus(message, kNoteOff) || isSilentNoteOn(message);
}

} // namespace Fendrel::Midi
