/*
 * Keeps both tables in one slot order, channel times 128 plus note, so channel 2, note 60 is slot
 * 316. A key that went on as another note can be handed from the routes to the counts, which can
 * then supply the note-off that ends it.
 */
#include "engine/base/midi/NoteTracking.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Fendrel {
namespace {

std::size_t slotOf(const VstMidiEvent& event) {
    return (event.midiData[0] & Midi::kChannelMask) * Midi::kNumNotes + Midi::noteOf(event);
}

} // namespace

void SoundingNotes::count(const VstMidiEvent& event) {
    std::uint8_t& sounding = counts[slotOf(event)];
    // At 255 neither counter moves, so `total` stays the sum of the counts.
    if (Midi::startsNote(event) && sounding < std::numeric_limits<std::uint8_t>::max()) {
        ++sounding;
        ++total;
    } else if (Midi::endsNote(event) && sounding > 0) {
        --sounding;
        --total;
    }
}

VstMidiEvent SoundingNotes::takeNoteOff() {
    const auto slot = std::ranges::find_if(counts, [](std::uint8_t sounding) { return sounding > 0; }) - counts.begin();
    VstMidiEvent noteOff;
    // Slot 316 turns back into status 0x82 and note 60.
    initVstMidiEvent(noteOff, static_cast<std::uint8_t>(Midi::kNoteOff | slot / Midi::kNumNotes),
                     static_cast<std::uint8_t>(slot % Midi::kNumNotes), 0, 0, 0);
    // Counting the note-off takes the note out of the table, so repeated calls drain it.
    count(noteOff);
    return noteOff;
}

void NoteRoutes::remember(const VstMidiEvent& pressed, std::uint8_t note) {
    notes[slotOf(pressed)] = note;
}

std::optional<std::uint8_t> NoteRoutes::take(const VstMidiEvent& released) {
    return std::exchange(notes[slotOf(released)], std::nullopt);
}

void NoteRoutes::moveRenamedTo(SoundingNotes& sounding) {
    for (std::size_t slot = 0; slot < notes.size(); ++slot) {
        if (!notes[slot] || *notes[slot] == slot % Midi::kNumNotes)
            continue;
        // Velocity 1, since 0 would count as the end of a note.
        VstMidiEvent noteOn;
        initVstMidiEvent(noteOn, static_cast<std::uint8_t>(Midi::kNoteOn | slot / Midi::kNumNotes), *notes[slot], 1, 0,
                         0);
        sounding.count(noteOn);
        notes[slot].reset();
    }
}

} // namespace Fendrel
