// What it takes to see every note to its end: which notes sound, and which note each key started. Audio thread.
#pragma once

#include "engine/base/midi/MidiEvent.h"
#include "engine/base/midi/MidiEventsProcessor.h"

#include <array>
#include <optional>

namespace Fendrel {

namespace Midi {

inline std::uint8_t statusOf(const VstMidiEvent& event) {
    return event.midiData[0] & kStatusMask;
}

inline std::uint8_t noteOf(const VstMidiEvent& event) {
    return event.midiData[1] & kDataMask;
}

/// The velocity of a note, or the amount of polyphonic pressure.
inline std::uint8_t velocityOf(const VstMidiEvent& event) {
    return event.midiData[2] & kDataMask;
}

inline bool startsNote(const VstMidiEvent& event) {
    return statusOf(event) == kNoteOn && velocityOf(event) > 0;
}

/// A note-off, or a note-on with velocity 0.
inline bool endsNote(const VstMidiEvent& event) {
    return statusOf(event) == kNoteOff || (statusOf(event) == kNoteOn && velocityOf(event) == 0);
}

} // namespace Midi

/// Counts, by channel and note, the note-ons that still lack their note-off.
class SoundingNotes {
public:
    bool isEmpty() const { return total == 0; }
    /// Other messages than notes are ignored.
    void count(const VstMidiEvent& event);
    /// The note-off of the lowest note. There has to be one.
    VstMidiEvent takeNoteOff();

private:
    std::array<std::uint8_t, Midi::kNumChannels * Midi::kNumNotes> counts{};
    int total = 0;
};

/// For each key that is down, the note as which it went on.
class NoteRoutes {
public:
    void remember(const VstMidiEvent& pressed, std::uint8_t note);
    /// Forgets the route as well.
    std::optional<std::uint8_t> take(const VstMidiEvent& released);
    /// Forgets the keys that went on as another note than their own, and counts those notes in `sounding`.
    void moveRenamedTo(SoundingNotes& sounding);

private:
    std::array<std::optional<std::uint8_t>, Midi::kNumChannels * Midi::kNumNotes> notes{};
};

} // namespace Fendrel
