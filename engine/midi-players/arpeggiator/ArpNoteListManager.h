#pragma once

// The arpeggiator: which notes are in the arpeggio, what keeps each of them there, and which comes next. Audio thread;
// only construction allocates.

#include "engine/base/midi/MidiEventsProcessor.h"
#include "engine/midi-players/arpeggiator/NoteShift.h"

#include <array>
#include <bitset>
#include <optional>
#include <span>
#include <vector>

namespace Mvn {

enum class LatchMode { Keys, Overplay, Arpeg, Add, Automatic, Pedals };
enum class PlayOrder { Played, Up, Down, UpDown, UpDownRepeat, Random, Shuffle, Walk, Last };

struct ArpNote {
    /// What keeps a note in the arpeggio. Without any of these it is the key alone.
    enum Holder : std::uint8_t {
        kHoldPedal = 1,
        kFinger = 2,
        kSustainPedal = 4,
        kSostenutoPedal = 8,
        kLatch = 16,
        kFreeplay = 32,
    };

    /// The key, moved by the note shift or a glissando. It may lie above 127.
    std::uint8_t pitch = 0;
    /// 0 once the note is released. It stays in the list until the next `compact`.
    std::uint8_t velocity = 0;
    std::uint8_t key = 0;
    std::uint8_t holders = 0;
    /// Played in this cycle of the shuffle.
    bool used = false;
    /// Picked up by a pedal from a key that was already sounding.
    bool fromHeldKeys = false;
};

class ArpNoteListManager {
public:
    struct Press {
        /// Whether the key plays live as well, or instead.
        bool passes = false;
        /// Whether it begins a new arpeggio.
        bool isFirstNote = false;
    };

    ArpNoteListManager();

    int lowKey = 0;
    int highKey = Fendrel::Midi::kNumNotes - 1;
    PlayOrder playOrder = PlayOrder::Played;
    /// Walks from note to note in semitones.
    bool glissando = false;
    NoteShift shift;
    /// While set, keys play live.
    bool freeplay = false;

    // Keys and pedals. A key is 0 to 127.

    /// For every note message, whether or not the arpeggiator gets it. 0 is a key that is up.
    void setKeyVelocity(std::uint8_t key, std::uint8_t velocity) { keyVelocities[key] = velocity; }
    bool isInRange(int key) const { return lowKey <= key && key <= highKey; }
    /// Whether a release of the key concerns the arpeggiator, wherever its range is by now.
    bool knowsKey(std::uint8_t key) const { return keysDown[key] || findKey(key); }
    bool isFull() const { return notes.size() >= Fendrel::Midi::kNumNotes; }

    Press noteOn(std::uint8_t key, std::uint8_t velocity);
    /// True when the message passes on.
    bool noteOff(std::uint8_t key);
    /// For when the releases of the keys that are down will not be heard.
    void liftAllKeys();
    /// Whether a first note passes on when the sequence begins with a free-play step.
    bool passesFreeplayNote() const;

    void setLatchMode(LatchMode mode);
    void setLatch(bool on);
    /// The positions of the two pedals, 0 to 127.
    void setLatch1(int position);
    void setLatch2(int position);
    /// Latches the notes that have joined a latched chord since its first key.
    void applyPendingLatch();

    // The list.

    std::span<const ArpNote> getNotes() const { return notes; }
    /// Removes the released notes, and answers how many they were.
    std::size_t compact();
    /// Releases the notes that something other than their key keeps.
    void releaseHeld();
    void reset();

    // Playing.

    /// Nothing when the arpeggio is empty.
    std::optional<ArpNote> nextNote();
    /// Makes the next `nextNote` give the same note again.
    void holdNote() { holdPosition = true; }
    /// One cycle of the note shift, which may empty the list.
    void advanceShift();
    /// Moves every note to its key plus the shift.
    void applyShift();

private:
    const ArpNote* findKey(std::uint8_t key) const;
    void addNote(std::uint8_t key, std::uint8_t velocity, std::uint8_t holders, bool fromHeldKeys = false);
    void addHeldKeys(std::uint8_t holders);
    void addHolders(std::uint8_t holders);
    /// From the notes of one key, or of all. Those left without a holder are released.
    void removeHolders(std::uint8_t holders, std::optional<std::uint8_t> key = {});
    void releaseKey(std::uint8_t key);
    bool addPressedKey(std::uint8_t key, std::uint8_t velocity);
    void resetShift();

    // Each of these moves `position`, and answers whether that completed a cycle.
    bool advancePosition(std::size_t numRemoved);
    bool moveInKeyOrder(int direction);
    bool moveUpAndDown(bool repeatEnds);
    bool moveInShuffle();
    /// To the first note of the nearest key above (+1) or below (-1). False when there is none.
    bool moveToNeighbour(int key, int direction);
    std::size_t nthUnplayed(std::size_t number) const;
    void resetShuffle();

    std::vector<ArpNote> notes;
    std::array<std::uint8_t, Fendrel::Midi::kNumNotes> keyVelocities{};
    /// The keys whose press the arpeggiator got, and not yet their release.
    std::bitset<Fendrel::Midi::kNumNotes> keysDown;

    LatchMode latchMode = LatchMode::Keys;
    /// The first pedal: "sustain" in the mode Pedals, "hold" in all others.
    bool holdDown = false;
    bool sustainDown = false;
    bool sostenutoDown = false;
    bool latchOn = false;
    bool latchArmed = false;

    std::size_t position = 0;
    bool holdPosition = false;
    bool ascending = true;
    /// Of the shuffle's cycle. It may wrap below zero, which starts a new cycle.
    std::size_t notesLeft = 0;
};

} // namespace Mvn
