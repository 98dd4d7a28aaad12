/*
 * Keeps the held MIDI notes in the order they were pressed and, after every note event, works out
 * which chord to report. The notes are folded into a set of pitch classes, thinned out if there
 * are too many, and matched against a table of exact interval sets. The match is then weighed
 * against the remembered chord, which a release alone seldom replaces. The name and index come
 * from that memory, so they outlast the keys.
 */
#include "effects-library/pitch/tuning/HeldNotes.h"

#include "effects-library/pitch/tuning/Tuning.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Chord = CurrentOrLastTriad::Chord;
using ChordType = CurrentOrLastTriad::ChordType;
using PitchClasses = CurrentOrLastTriad::PitchClasses;
using NoteCounts = std::array<int, kPitchClasses>;

// `chordIndex` stores a kind as its remainder by `kKinds`. `kByLastThird` shares that value, so it
// must be resolved to a real kind before it enters the index.
enum Kind { kMajor, kMinor, kSus4, kKinds, kByLastThird = kKinds };

struct ChordShape {
    /// One bit for each interval above the root.
    unsigned intervals;
    /// On the same root, a chord gives way only to one of another quality above 0.
    int quality;
    Kind kind;
};

template <int... Semitones>
constexpr unsigned kIntervals = (0u | ... | (1u << Semitones));

/// In the order of `ChordType`.
constexpr ChordShape kShapes[] = {
    {kIntervals<>, 0, kByLastThird},      {kIntervals<0>, 0, kByLastThird},     {kIntervals<0, 7>, 0, kByLastThird},
    {kIntervals<0, 4>, 1, kMajor},        {kIntervals<0, 3>, 2, kMinor},        {kIntervals<0, 4, 7>, 1, kMajor},
    {kIntervals<0, 3, 7>, 2, kMinor},     {kIntervals<0, 5, 7>, 3, kSus4},      {kIntervals<0, 3, 7, 10>, 4, kMinor},
    {kIntervals<0, 4, 7, 10>, 5, kMajor}, {kIntervals<0, 4, 7, 11>, 6, kMajor},
};

constexpr std::string_view kRootNames[] = {"A", "Bb", "B", "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab"};
constexpr std::string_view kKindNames[] = {"-Maj", "-min", "-sus4"};
/// By the semitones between two pitch classes, the short way round, in tenths: whole numbers keep ties exact.
constexpr int kTensionTenths[] = {0, 50, 40, 15, 15, 1, 80};

constexpr int kMidiNoteOfA = 9;
constexpr std::size_t kLargestChord = 4;
constexpr std::size_t kSmallestCluster = 7;
constexpr float kLevelDecay = 0.99f;

const ChordShape& shapeOf(ChordType type) {
    return kShapes[static_cast<int>(type)];
}

Chord recognise(PitchClasses present) {
    for (std::size_t root = 0; root < present.size(); ++root) {
        // Rotates the set so that the candidate root lands on bit 0. C, E and G are classes 3, 7
        // and 10; at root 3 they become 0, 4 and 7, which is the major entry.
        const PitchClasses intervals = present >> root | present << (present.size() - root);
        const auto* shape = std::ranges::find(kShapes, intervals.to_ulong(), &ChordShape::intervals);
        if (shape != std::end(kShapes))
            return {static_cast<ChordType>(shape - kShapes), static_cast<int>(root)};
    }
    return {};
}

/// Drops the pitch classes that clash most with the others.
PitchClasses reduceToTriad(PitchClasses present, const NoteCounts& counts) {
    std::array<int, kPitchClasses> tensions{};
    for (std::size_t own = 0; own < counts.size(); ++own) {
        for (std::size_t other = 0; present[own] && other < counts.size(); ++other) {
            const std::size_t apart = std::max(own, other) - std::min(own, other);
            tensions[own] += counts[other] * kTensionTenths[std::min(apart, counts.size() - apart)];
        }
    }
    // On a tie the lowest class goes.
    while (present.count() > 3) {
        // Tensions are not recomputed after a drop. With C, D, E, G and B held once each, C scores
        // 106 and goes first, then D with 96, which leaves E minor.
        const auto harshest = std::ranges::max_element(tensions);
        present.reset(static_cast<std::size_t>(harshest - tensions.begin()));
        *harshest = 0;
    }
    return present;
}

} // namespace

void HeldNotes::noteOn(int note) {
    // Refusing duplicates keeps `count` within the array and lets `noteOff` remove a single entry.
    if (note < 0 || note >= std::ssize(notes) || std::ranges::count(held(), note) > 0)
        return;
    notes[count++] = static_cast<std::uint8_t>(note);
    ++changeCount;
}

void HeldNotes::noteOff(int note) {
    const auto end = notes.begin() + count;
    if (std::remove(notes.begin(), end, note) == end)
        return;
    --count;
    ++changeCount;
}

void HeldNotes::allNotesOff() {
    count = 0;
    ++changeCount;
}

void CurrentOrLastTriad::noteOn(int note) {
    HeldNotes::noteOn(note);
    analyse();
}

void CurrentOrLastTriad::noteOff(int note) {
    HeldNotes::noteOff(note);
    analyse();
}

void CurrentOrLastTriad::allNotesOff() {
    HeldNotes::allNotesOff();
    analyse();
}

int CurrentOrLastTriad::chordName(Name* text) const {
    if (text != nullptr) {
        text->fill('\0');
        // Index 4 is root 1 and kind 1, "Bb-min". The zero fill above terminates the text.
        const auto afterRoot = std::ranges::copy(kRootNames[chordIndex / kKinds], text->begin()).out;
        std::ranges::copy(kKindNames[chordIndex % kKinds], afterRoot);
    }
    return chordIndex;
}

void CurrentOrLastTriad::analyse() {
    NoteCounts counts{};
    PitchClasses present;
    for (const int note : held()) {
        const auto pitchClass = static_cast<std::size_t>(pitchClassOf(note - kMidiNoteOfA));
        ++counts[pitchClass];
        present.set(pitchClass);
    }
    if (present.count() >= kSmallestCluster) {
        // `chordIndex` stays, so a cluster does not change the reported name.
        chord = {};
        return;
    }
    if (present.count() > kLargestChord)
        present = reduceToTriad(present, counts);

    // Levels fade per note event, not over time, and classes dropped by the reduction fade too.
    for (std::size_t pitchClass = 0; pitchClass < levels.size(); ++pitchClass)
        levels[pitchClass] = present[pitchClass] ? 1.0f : levels[pitchClass] * kLevelDecay;
    consider(present);
}

/// What is left while a chord's keys are released one by one must not count as a new chord.
void CurrentOrLastTriad::consider(PitchClasses present) {
    const Chord candidate = recognise(present);
    const bool isChord = candidate.type > ChordType::singleNote;
    const bool fullOnSameRoot = candidate.root == chord.root && present.count() > 2;
    const bool hasNewNote = (present & ~chordNotes).any();
    const int quality = shapeOf(candidate.type).quality;
    const bool differs = candidate.root != chord.root || (quality > 0 && quality != shapeOf(chord.type).quality);

    // Releasing C from a held C major leaves E and G, a minor third on another root but without a
    // new note, so C major stays. Releasing the seventh of C7 leaves three notes on the same root,
    // so plain major takes over.
    if (isChord && differs && (fullOnSameRoot || hasNewNote)) {
        chord = candidate;
        chordIndex = chord.root * kKinds + kindOfChord();
        chordNotes = present;
    } else if (fullOnSameRoot && (isChord || candidate.type == chord.type)) {
        // When G joins a held C and E, the quality is unchanged, but G must be remembered here.
        // Otherwise releasing C would make E and G look like a new chord.
        chordNotes = present;
    }
}

int CurrentOrLastTriad::kindOfChord() const {
    if (const Kind kind = shapeOf(chord.type).kind; kind != kByLastThird)
        return kind;
    const auto levelAbove = [this](int semitones) {
        return levels[static_cast<std::size_t>(pitchClassOf(chord.root + semitones))];
    };
    // A bare fifth takes the third held more recently; on a tie, as when neither was ever held, it
    // is major.
    return levelAbove(3) > levelAbove(4) ? kMinor : kMajor;
}

} // namespace Nimb::T7M
