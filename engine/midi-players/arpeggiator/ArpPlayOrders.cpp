// How the arpeggiator walks its list.

#include "engine/midi-players/arpeggiator/ArpNoteListManager.h"

#include "engine/midi-players/arpeggiator/RandomIndex.h"

#include <algorithm>
#include <utility>

namespace Mvn {
namespace {

constexpr int kUp = 1;
constexpr int kDown = -1;
constexpr int kHalfOfByte = 128;

} // namespace

std::optional<ArpNote> ArpNoteListManager::nextNote() {
    // The flag is spent by one call, which returns the current note again with its pitch
    // untouched, provided position still lies in the list.
    if (std::exchange(holdPosition, false) && position < notes.size())
        return notes[position];

    // Read before compact() can take the note away, because a glissando continues from this pitch.
    const int previousPitch = notes.empty() ? 0 : notes[std::min(position, notes.size() - 1)].pitch;
    const std::size_t numRemoved = compact();
    if (!notes.empty() && advancePosition(numRemoved))
        advanceShift();
    // The list can be empty here because compact() left no notes or because advanceShift() has
    // just cleared it.
    if (notes.empty()) {
        position = 0;
        return std::nullopt;
    }

    ArpNote& note = notes[position];
    // A glissando goes one semitone per call towards the key and leaves the shift out: from 60 to
    // key 63 it gives 61, 62, 63.
    note.pitch = static_cast<std::uint8_t>(glissando ? previousPitch + std::clamp(note.key - previousPitch, kDown, kUp)
                                                     : note.key + shift.getOffset());
    return note;
}

void ArpNoteListManager::advanceShift() {
    if (shift.advance())
        return;
    notes.clear();
    position = 0;
}

void ArpNoteListManager::applyShift() {
    for (ArpNote& note : notes)
        note.pitch = static_cast<std::uint8_t>(note.key + shift.getOffset());
}

bool ArpNoteListManager::advancePosition(std::size_t numRemoved) {
    // nextNote() calls this with a list that is not empty, which the modulo and the count - 1
    // below rely on.
    const std::size_t count = notes.size();
    if (position >= count)
        position = position < numRemoved ? count - 1 : 0;
    if (notesLeft > count)
        resetShuffle();
    // Stays on the same note until the glissando has reached its key.
    if (glissando && notes[position].pitch != notes[position].key)
        return false;

    switch (playOrder) {
    case PlayOrder::Played:
        position = (position + 1) % count;
        return position == 0;
    case PlayOrder::Up:
        return moveInKeyOrder(kUp);
    case PlayOrder::Down:
        return moveInKeyOrder(kDown);
    case PlayOrder::UpDown:
        return moveUpAndDown(false);
    case PlayOrder::UpDownRepeat:
        return moveUpAndDown(true);
    case PlayOrder::Shuffle:
        return moveInShuffle();
    case PlayOrder::Random:
        position = randomBelow(count);
        break;
    case PlayOrder::Walk:
        position = (position + (SharedRandom::byte() >= kHalfOfByte ? 1 : count - 1)) % count;
        break;
    case PlayOrder::Last:
        position = count - 1;
        break;
    }
    // Random, Walk and Last report no finished cycle, so they leave the shift as it is.
    return false;
}

bool ArpNoteListManager::moveInKeyOrder(int direction) {
    if (moveToNeighbour(notes[position].key, direction))
        return false;
    // Starting just outside the note range keeps the outermost keys within reach, as
    // moveToNeighbour() wants a distance above zero.
    moveToNeighbour(direction == kUp ? -1 : Fendrel::Midi::kNumNotes, direction);
    return true;
}

// Keys 60, 64, 67 run 60, 64, 67, 64, 60, 64, or with repeatEnds 60, 64, 67, 67, 64, 60, 60. The
// cycle ends at the lower turn.
bool ArpNoteListManager::moveUpAndDown(bool repeatEnds) {
    const int key = notes[position].key;
    const int direction = ascending ? kUp : kDown;
    if (moveToNeighbour(key, direction))
        return false;
    ascending = !ascending;
    if (!repeatEnds)
        moveToNeighbour(key, -direction);
    return ascending;
}

bool ArpNoteListManager::moveInShuffle() {
    position = nthUnplayed(shortRandomBelow(notesLeft));
    // notesLeft can promise more unplayed notes than the list holds, and then a new round begins.
    if (position == notes.size()) {
        resetShuffle();
        position = randomBelow(notes.size());
    }
    notes[position].used = true;
    if (--notesLeft != 0)
        return false;
    resetShuffle();
    return true;
}

bool ArpNoteListManager::moveToNeighbour(int key, int direction) {
    std::optional<int> nearest;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const int distance = (notes[index].key - key) * direction;
        // The distance must be above zero, so a second note with the same key is passed over. Of
        // equally near notes the first in the list wins.
        if (distance > 0 && (!nearest || distance < *nearest)) {
            nearest = distance;
            position = index;
        }
    }
    return nearest.has_value();
}

/// The size of the list when there are too few.
std::size_t ArpNoteListManager::nthUnplayed(std::size_t number) const {
    for (std::size_t index = 0; index < notes.size(); ++index) {
        if (!notes[index].used && number-- == 0)
            return index;
    }
    return notes.size();
}

void ArpNoteListManager::resetShuffle() {
    for (ArpNote& note : notes)
        note.used = false;
    notesLeft = notes.size();
}

} // namespace Mvn
