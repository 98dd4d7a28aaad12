// The names of MIDI notes as the product shows them. Any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace Fendrel {

/// Such as "C#4": the name in the octave, then the octave counted from `lowestOctave` at note 0. Below 0 counts as 0.
inline std::string noteName(int note, std::int64_t lowestOctave) {
    constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    constexpr int kNotesPerOctave = std::size(kNames);
    note = std::max(note, 0);
    return kNames[note % kNotesPerOctave] + std::to_string(lowestOctave + note / kNotesPerOctave);
}

} // namespace Fendrel
