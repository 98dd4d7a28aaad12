// The MIDI notes that are held, and the chord that they last made. Audio thread.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

namespace Nimb::T7M {

class HeldNotes {
public:
    virtual ~HeldNotes() = default;

    /// Notes run from 0 to 127.
    virtual void noteOn(int note);
    virtual void noteOff(int note);
    virtual void allNotesOff();

    /// The oldest first.
    std::span<const std::uint8_t> held() const { return {notes.data(), count}; }
    unsigned getChangeCount() const { return changeCount; }

private:
    std::array<std::uint8_t, 128> notes{};
    std::size_t count = 0;
    unsigned changeCount = 0;
};

/// The chord outlasts the release of its keys.
class CurrentOrLastTriad final : public HeldNotes {
public:
    enum class ChordType {
        none,
        singleNote,
        fifth,
        majorThird,
        minorThird,
        major,
        minor,
        sus4,
        minorSeventh,
        seventh,
        majorSeventh
    };
    /// Pitch classes count from A.
    using PitchClasses = std::bitset<12>;
    using Name = std::array<char, 16>;

    struct Chord {
        ChordType type = ChordType::none;
        int root = 0;
    };

    void noteOn(int note) override;
    void noteOff(int note) override;
    void allNotesOff() override;

    /// Writes a name such as "Bb-min", if asked. Answers three times its root, plus 1 for minor or 2 for sus4.
    int chordName(Name* text) const;

private:
    void analyse();
    void consider(PitchClasses present);
    int kindOfChord() const;

    Chord chord;
    int chordIndex = 0;
    /// The pitch classes that set or last confirmed the chord.
    PitchClasses chordNotes;
    /// The more recently a pitch class was held, the higher.
    std::array<float, 12> levels{};
};

} // namespace Nimb::T7M
