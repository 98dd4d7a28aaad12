/*
 * Feeds keys to an arpeggiator on its own, without a plug-in around it, and compares the pitches
 * or keys that come out with tables. nextNote() moves one step through the held notes; the play
 * order picks the note, and the shift moves the pitch after each cycle up to its limit. The latch
 * modes decide which keys stay after release, and compact() is called before the result of a
 * release is read.
 */
#include "engine/midi-players/arpeggiator/ArpNoteListManager.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

using namespace Mvn;
using Numbers = std::vector<int>;

// A step that yields no note is counted as pitch 0, which is how the stopped arpeggio shows in the
// limit table.
Numbers nextPitches(ArpNoteListManager& arpeggiator, std::size_t count) {
    Numbers pitches;
    while (pitches.size() < count)
        pitches.push_back(arpeggiator.nextNote().value_or(ArpNote{}).pitch);
    return pitches;
}

void hold(ArpNoteListManager& arpeggiator, std::initializer_list<std::uint8_t> keys) {
    for (const std::uint8_t key : keys)
        arpeggiator.noteOn(key, 100);
}

TEST(Arpeggiator, WalksItsOrdersAndShiftsAfterEachCycle) {
    // The first step already moves on from the first note, so Played starts with 30 and not 10,
    // then wraps to 10 + 1 = 11. Down starts at the lowest note and wraps at once, hence 30 + 1 =
    // 31. UpDownRepeat plays both ends twice, the second 10 already shifted to 11. Last stays on
    // the newest key and never shifts.
    const std::pair<PlayOrder, Numbers> cases[] = {
        {PlayOrder::Played, {30, 20, 11, 31, 21, 12}},       {PlayOrder::Up, {20, 30, 11, 21, 31, 12}},
        {PlayOrder::Down, {31, 21, 11, 32, 22, 12}},         {PlayOrder::UpDown, {20, 30, 20, 10, 21, 31}},
        {PlayOrder::UpDownRepeat, {20, 30, 30, 20, 10, 11}}, {PlayOrder::Last, {20, 20, 20}},
    };
    for (const auto& [order, pitches] : cases) {
        ArpNoteListManager arpeggiator;
        arpeggiator.playOrder = order;
        arpeggiator.shift.semitonesPerCycle = 1;
        arpeggiator.shift.limitSemitones = 12;
        hold(arpeggiator, {10, 30, 20});
        EXPECT_EQ(nextPitches(arpeggiator, pitches.size()), pitches) << static_cast<int>(order);
    }
}

TEST(Arpeggiator, ShufflesWithoutRepeatsAndWalksToNeighbours) {
    ArpNoteListManager arpeggiator;
    hold(arpeggiator, {0, 1, 2, 3, 4});
    arpeggiator.playOrder = PlayOrder::Shuffle;
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Five notes are one full cycle, so each key must appear exactly once in it.
        const Numbers pitches = nextPitches(arpeggiator, 5);
        EXPECT_EQ(std::set(pitches.begin(), pitches.end()).size(), 5u);
    }
    arpeggiator.playOrder = PlayOrder::Walk;
    const Numbers walk = nextPitches(arpeggiator, 50);
    std::set<int> moves;
    // The keys are 0 to 4, so pitches are also positions. Adding 5 keeps the remainder positive:
    // from 4 to 0 gives -4 + 5 = 1, a step up around the end, and 4 is a step down.
    for (std::size_t index = 1; index < walk.size(); ++index)
        moves.insert((walk[index] - walk[index - 1] + 5) % 5);
    // Both directions have to occur, and no other move, not even staying in place.
    EXPECT_EQ(moves, (std::set{1, 4}));
}

TEST(Arpeggiator, HandlesTheLimitOfItsShift) {
    // With one key held, every step ends a cycle and shifts. The plain options turn or restart at
    // the limit; the Float ones carry the excess over. FloatReset by 5 goes 5, 10, 15 - 12 = 3,
    // giving 63, but from exactly 12 it returns to 0. FloatUnipolar by -5 mirrors -15 at -12 to
    // -9, giving 51, and later +1 at 0 to -1, giving 59. FloatBipolar by 8 mirrors 16 to 8, so 68
    // sounds twice.
    const struct {
        LimitOption option;
        int shift;
        int limit;
        Numbers pitches;
    } cases[] = {
        {LimitOption::Stop, 12, 12, {72, 0, 0}},
        {LimitOption::Reset, -12, 24, {48, 36, 60, 48}},
        {LimitOption::Unipolar, 12, 24, {72, 84, 72, 60, 72, 84}},
        {LimitOption::Bipolar, 12, 24, {72, 84, 72, 60, 48, 36, 48, 60}},
        {LimitOption::FloatReset, 5, 12, {65, 70, 63, 68, 61}},
        {LimitOption::FloatReset, 6, 12, {66, 72, 60}},
        {LimitOption::FloatUnipolar, -5, 12, {55, 50, 51, 56, 59}},
        {LimitOption::FloatBipolar, 8, 12, {68, 68, 60, 52, 52}},
    };
    for (const auto& [option, shift, limit, pitches] : cases) {
        ArpNoteListManager arpeggiator;
        arpeggiator.shift.semitonesPerCycle = shift;
        arpeggiator.shift.limitSemitones = limit;
        arpeggiator.shift.limitOption = option;
        hold(arpeggiator, {60});
        EXPECT_EQ(nextPitches(arpeggiator, pitches.size()), pitches) << static_cast<int>(option);
    }
}

TEST(Arpeggiator, GlidesInSemitonesAndSurvivesLosingItsHeldNote) {
    ArpNoteListManager arpeggiator;
    arpeggiator.glissando = true;
    hold(arpeggiator, {60, 63});
    EXPECT_EQ(nextPitches(arpeggiator, 3), (Numbers{61, 62, 63}));
    // The note held here is 63, which is then released and removed, so the next step must fall
    // back on the one that is left.
    arpeggiator.holdNote();
    arpeggiator.noteOff(63);
    arpeggiator.compact();
    EXPECT_EQ(nextPitches(arpeggiator, 1), Numbers{60});
}

/// "+1" and "-1" are a key, "A1" and "A0" the first pedal, "B" the second and "L" the latch. The answer is the key
/// messages that passed, and after "|" the keys in the arpeggio.
std::string perform(LatchMode mode, const std::string& moves) {
    ArpNoteListManager arpeggiator;
    arpeggiator.setLatchMode(mode);
    std::string result;
    std::istringstream words(moves);
    for (std::string move; words >> move;) {
        // One digit only, so keys run from 0 to 9.
        const auto number = static_cast<std::uint8_t>(move[1] - '0');
        if (move[0] == 'A') {
            // "A1" sends 64, the lowest controller value that MIDI counts as a pressed pedal, and
            // "A0" sends 0.
            arpeggiator.setLatch1(number * 64);
        } else if (move[0] == 'B') {
            arpeggiator.setLatch2(number * 64);
        } else if (move[0] == 'L') {
            arpeggiator.setLatch(number != 0);
        } else {
            arpeggiator.setKeyVelocity(number, move[0] == '+' ? 100 : 0);
            result +=
                (move[0] == '+' ? arpeggiator.noteOn(number, 100).passes : arpeggiator.noteOff(number)) ? move : "";
        }
    }
    // Released notes may still be in the list until this runs.
    arpeggiator.compact();
    result += '|';
    for (const ArpNote& note : arpeggiator.getNotes())
        result += std::to_string(note.key);
    return result;
}

TEST(Arpeggiator, KeepsNotesAsItsLatchModeSays) {
    using enum LatchMode;
    // In Keys with the latch on, notes outlive their keys until the first key after all are up
    // starts afresh, so 3 replaces 1 and 2. Automatic keeps everything while one key is down and
    // empties when the last goes up. In Arpeg a release under the pedal removes a later key but
    // not the first, while Add keeps both. In Pedals, lifting the first pedal drops the notes
    // whose keys are up, and the second pedal sends new keys past the arpeggio.
    const std::tuple<LatchMode, const char*, const char*> cases[] = {
        {Keys, "+1 +2 -1", "|2"},
        {Keys, "L1 +1 +2 -1 -2", "|12"},
        {Keys, "L1 +1 +2 -1 -2 +3 -3", "|3"},
        {Keys, "L1 +1 -1 L0", "|"},
        {Overplay, "+1 A1 +2 -1", "+1+2-1|1"},
        {Arpeg, "+1 A1 +2 +3 -2 -1", "+1-1|13"},
        {Add, "+1 A1 +2 -2 -1", "+1-1|12"},
        {Add, "A1 +2 A0", "|"},
        {Automatic, "+1 +2 -1 +3", "|123"},
        {Automatic, "+1 +2 -1 -2", "|"},
        {Pedals, "+1 A1 +2 -1 -2", "|12"},
        {Pedals, "+1 A1 +2 -1 A0", "|2"},
        {Pedals, "+1 +2 B1 +3 -1 B0", "+3-1|2"},
    };
    for (const auto& [mode, moves, expected] : cases)
        EXPECT_EQ(perform(mode, moves), expected) << moves;
}

} // namespace
