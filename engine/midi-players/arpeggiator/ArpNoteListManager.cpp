// The arpeggiator's list of notes, and what keys, pedals and the latch do to it.

#include "engine/midi-players/arpeggiator/ArpNoteListManager.h"

#include <algorithm>
#include <utility>

namespace Mvn {
namespace {

using enum LatchMode;
using Fendrel::Midi::kNumNotes;

// 63 still counts as up, 64 as down.
constexpr int kPedalDown = 64;
/// Keys can fill the list to 128, and a pedal then copies them all once more. Anything beyond this is left out.
constexpr std::size_t kMostNotes = 4 * kNumNotes;

} // namespace

ArpNoteListManager::ArpNoteListManager() {
    // `addNote` refuses notes at this same size, so its `push_back` never has to reallocate.
    notes.reserve(kMostNotes);
}

ArpNoteListManager::Press ArpNoteListManager::noteOn(std::uint8_t key, std::uint8_t velocity) {
    // Has to be read before `keysDown.set`, after which the set is never empty.
    const bool replacesLatchedChord = latchOn && keysDown.none();
    if (replacesLatchedChord) {
        removeHolders(ArpNote::kLatch);
        // Only the first key of the new chord is latched at once. Those that follow wait for
        // `applyPendingLatch`.
        latchArmed = true;
    }
    keysDown.set(key);

    const bool passes = addPressedKey(key, velocity);
    if (replacesLatchedChord)
        addHolders(ArpNote::kLatch);
    const bool playsOverArpeggio = latchMode == Overplay || (latchMode == Pedals && passes);
    // Released notes count until `compact`: a key that replaces a latched chord of three finds
    // four notes and begins no new arpeggio. When `playsOverArpeggio` is true the key was not
    // added, so a single note in the list is an older one.
    return {.passes = passes, .isFirstNote = notes.size() == 1 && !playsOverArpeggio};
}

/// True when the key plays live.
bool ArpNoteListManager::addPressedKey(std::uint8_t key, std::uint8_t velocity) {
    switch (latchMode) {
    case Keys:
        // The mark outlasts the `freeplay` switch, so `noteOff` can tell how the key was played
        // even if the switch has changed since.
        addNote(key, velocity, freeplay ? ArpNote::kFreeplay : 0);
        return freeplay;
    case Overplay:
        // A press never joins the list in this mode; `setLatch1` fills it from the keys that are
        // down.
        return true;
    case Arpeg:
    case Add:
        // In Arpeg the note gets no holder and leaves with its key. In Add the pedal holds it, so
        // it outlasts the key.
        if (holdDown)
            addNote(key, velocity, latchMode == Add ? ArpNote::kHoldPedal : 0);
        return !holdDown;
    case Automatic:
        addNote(key, velocity, ArpNote::kFinger);
        return false;
    case Pedals:
        // With sostenuto alone, the notes it caught go on as the arpeggio and new keys play over
        // them.
        if (sostenutoDown && !sustainDown)
            return true;
        addNote(key, velocity, ArpNote::kFinger | (sustainDown ? ArpNote::kSustainPedal : 0));
        return false;
    }
    return true;
}

bool ArpNoteListManager::noteOff(std::uint8_t key) {
    keysDown.reset(key);
    // Releasing only sets the velocity to 0 and erases nothing, so `found` can still be read after
    // the release below.
    const ArpNote* const found = findKey(key);

    switch (latchMode) {
    case Keys: {
        const bool playedLive = std::ranges::any_of(
            notes, [=](const ArpNote& note) { return note.key == key && (note.holders & ArpNote::kFreeplay) != 0; });
        if (!latchOn || playedLive)
            releaseKey(key);
        return freeplay || playedLive || !found;
    }
    case Overplay:
        return true;
    case Arpeg:
        // Clears no bit, but releases the key's notes that have no holder. Notes kept by a pedal
        // or the latch stay.
        removeHolders(0, key);
        [[fallthrough]];
    case Add:
        // A note picked up from a sounding key was also started live, so its release must pass on
        // to end that live note.
        return !holdDown || !found || found->fromHeldKeys;
    case Automatic:
        // The chord stays whole until the last key is up: with two keys down, letting go of one
        // removes nothing.
        if (keysDown.none()) {
            releaseHeld();
            resetShift();
        }
        return !found;
    case Pedals:
        if (sustainDown || sostenutoDown)
            removeHolders(ArpNote::kFinger, key);
        else
            releaseKey(key);
        return !found || sostenutoDown;
    }
    return true;
}

void ArpNoteListManager::liftAllKeys() {
    for (std::uint8_t key = 0; key < kNumNotes; ++key) {
        // The velocity is cleared for every key, so that `addHeldKeys` will not pick up a key
        // whose release was lost. `noteOff` runs only for keys the arpeggiator knows.
        if (std::exchange(keyVelocities[key], 0) != 0 && knowsKey(key))
            noteOff(key);
    }
}

bool ArpNoteListManager::passesFreeplayNote() const {
    // Gives the same answers as `addPressedKey` without adding a note, so the two have to change
    // together.
    switch (latchMode) {
    case Keys:
        return freeplay;
    case Overplay:
        return true;
    case Arpeg:
    case Add:
        return !holdDown;
    case Automatic:
        return false;
    case Pedals:
        return sostenutoDown && !sustainDown;
    }
    return true;
}

void ArpNoteListManager::setLatchMode(LatchMode mode) {
    latchMode = mode;
    // Keys and Pedals keep only the notes that hang on their key alone; the other modes keep only
    // those with a holder. This runs even when the mode is set to the same value again.
    if (mode == Keys || mode == Pedals)
        releaseHeld();
    else
        removeHolders(0);
}

void ArpNoteListManager::setLatch(bool on) {
    if (std::exchange(latchOn, on) == on)
        return;
    latchArmed = false;
    if (on)
        addHolders(ArpNote::kLatch);
    else
        removeHolders(ArpNote::kLatch);
}

void ArpNoteListManager::setLatch1(int pedalPosition) {
    const bool down = pedalPosition >= kPedalDown;
    if (latchMode == Pedals) {
        sustainDown = down;
        if (down)
            addHolders(ArpNote::kSustainPedal);
        else
            removeHolders(ArpNote::kSustainPedal);
    } else if (std::exchange(holdDown, down) != down) {
        // Only a change acts here: positions 70 and then 90 would otherwise add the sounding keys
        // twice. The sustain branch may repeat, as setting a bit again changes nothing.
        if (!down)
            releaseHeld();
        else if (latchMode == Overplay || latchMode == Arpeg || latchMode == Add)
            addHeldKeys(ArpNote::kHoldPedal);
    }
}

void ArpNoteListManager::setLatch2(int pedalPosition) {
    if (latchMode != Pedals)
        return;
    sostenutoDown = pedalPosition >= kPedalDown;
    if (!sostenutoDown)
        removeHolders(ArpNote::kSostenutoPedal);
    else if (notes.empty())
        addHeldKeys(ArpNote::kSostenutoPedal);
    else
        addHolders(ArpNote::kSostenutoPedal);
}

void ArpNoteListManager::applyPendingLatch() {
    if (std::exchange(latchArmed, false))
        addHolders(ArpNote::kLatch);
}

std::size_t ArpNoteListManager::compact() {
    const std::size_t numRemoved = std::erase_if(notes, [](const ArpNote& note) { return note.velocity == 0; });
    // Unsigned: with 1 note left and 2 removed this wraps to a huge number.
    notesLeft -= numRemoved;
    return numRemoved;
}

void ArpNoteListManager::releaseHeld() {
    for (ArpNote& note : notes) {
        if (note.holders != 0)
            note.velocity = 0;
    }
}

void ArpNoteListManager::reset() {
    // Clearing keeps the reserved memory. The key velocities are not reset, so a pedal can still
    // pick up keys that are down.
    notes.clear();
    keysDown.reset();
    notesLeft = position = 0;
    holdDown = sustainDown = sostenutoDown = latchOn = latchArmed = freeplay = holdPosition = false;
    resetShift();
}

const ArpNote* ArpNoteListManager::findKey(std::uint8_t key) const {
    // Finds the first match, released or not. A key can be listed twice, so `releaseKey` loops
    // over all notes instead.
    const auto found = std::ranges::find(notes, key, &ArpNote::key);
    return found != notes.end() ? &*found : nullptr;
}

void ArpNoteListManager::addNote(std::uint8_t key, std::uint8_t velocity, std::uint8_t holders, bool fromHeldKeys) {
    if (notes.size() == kMostNotes)
        return;
    notes.push_back({.pitch = key, .velocity = velocity, .key = key, .holders = holders, .fromHeldKeys = fromHeldKeys});
    ++notesLeft;
}

void ArpNoteListManager::addHeldKeys(std::uint8_t holders) {
    for (std::uint8_t key = 0; key < kNumNotes; ++key) {
        if (isInRange(key) && keyVelocities[key] != 0)
            addNote(key, keyVelocities[key], holders, true);
    }
}

void ArpNoteListManager::addHolders(std::uint8_t holders) {
    // A released note gets the bit too, but its velocity stays 0, so it does not come back.
    for (ArpNote& note : notes)
        note.holders |= holders;
}

void ArpNoteListManager::removeHolders(std::uint8_t holders, std::optional<std::uint8_t> key) {
    for (ArpNote& note : notes) {
        if (key && note.key != *key)
            continue;
        note.holders &= static_cast<std::uint8_t>(~holders);
        // Finger and sustain make 6; without the finger 4 remains and the note plays on, without
        // the sustain pedal as well it is released. Notes that had no holder to begin with are
        // released too.
        if (note.holders == 0)
            note.velocity = 0;
    }
}

/// The last key to go up takes the shift with it.
void ArpNoteListManager::releaseKey(std::uint8_t key) {
    for (ArpNote& note : notes) {
        if (note.key == key)
            note.velocity = 0;
    }
    // Relies on `noteOff` having taken the key out of `keysDown` first.
    if (keysDown.none())
        resetShift();
}

void ArpNoteListManager::resetShift() {
    ascending = true;
    shift.reset();
}

} // namespace Mvn
