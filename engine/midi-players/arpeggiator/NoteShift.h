#pragma once

// The transposition that an arpeggio gathers from cycle to cycle, and what happens at its limit. Audio thread.

#include <cstdint>

namespace Mvn {

/// The "float" options carry what overshoots the limit into the next leg. The others start that leg from the limit.
enum class LimitOption { Stop, Reset, Unipolar, Bipolar, FloatReset, FloatUnipolar, FloatBipolar };

class NoteShift {
public:
    int semitonesPerCycle = 0;
    int limitSemitones = 0;
    LimitOption limitOption = LimitOption::Unipolar;

    int getOffset() const { return offset; }
    /// One more cycle is complete. False when the arpeggio has to stop.
    bool advance();
    void reset();

private:
    /// `overshoot` is how far past the turning point the new leg begins.
    void turn(int overshoot, bool throughZero);
    void startOver();
    int alongShift(int semitones) const { return semitonesPerCycle < 0 ? -semitones : semitones; }

    // Patterns rely on these wrapping at 16 bits: a bipolar leg begins with a travel below zero.
    std::int16_t offset = 0;
    std::uint16_t travel = 0;
    bool rising = true;
};

} // namespace Mvn
