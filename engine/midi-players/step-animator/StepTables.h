#pragma once

// What the normalised values of a step stand for. All step timing is in ticks.

#include "engine/midi-players/arpeggiator/ArpNoteListManager.h"

namespace Mvn::StepAnimator {

inline constexpr int kTicksPerBeat = 96;

struct NamedTicks {
    const char* name = "";
    int ticks = 0;
};

inline constexpr NamedTicks kLengths[] = {
    {"Whole", 384}, {"1/2", 192},  {"1/2T", 128}, {"1/4.", 144}, {"1/4", 96},  {"1/4T", 64}, {"1/8.", 72}, {"1/8", 48},
    {"1/8T", 32},   {"1/16.", 36}, {"1/16", 24},  {"1/16T", 16}, {"1/32", 12}, {"1/48", 8},  {"1/96", 4},
};
inline constexpr std::span<const NamedTicks> kBeatDivisions{kLengths, 13};

inline constexpr NamedTicks kStutterRates[] = {{"16th", 24}, {"32nd", 12}, {"48th", 8},
                                               {"64th", 6},  {"96th", 4},  {"192nd", 2}};

enum class NoteType { None, Mods, Note, Stutter, Glide, Freeplay, StutterAlternating };
inline constexpr const char* kNoteTypeNames[] = {"----", "Mods", "Note", "Stutter", "Glide", "Freeplay", "Stut.Alt."};

/// A shifting chord moves by the note shift from hit to hit of an alternating stutter.
enum class Chord { No, Shifting, Fixed };

struct ArpType {
    const char* name = "";
    PlayOrder order = PlayOrder::Up;
    Chord chord = Chord::No;
};

inline constexpr ArpType kArpTypes[] = {
    {"Up", PlayOrder::Up},
    {"Down", PlayOrder::Down},
    {"Up/Down", PlayOrder::UpDown},
    {"Up/DownRep", PlayOrder::UpDownRepeat},
    {"Played", PlayOrder::Played},
    {"Random", PlayOrder::Random},
    {"Shuffle", PlayOrder::Shuffle},
    {"Walk", PlayOrder::Walk},
    {"Chord1", PlayOrder::Up, Chord::Shifting},
    {"Chord2", PlayOrder::Up, Chord::Fixed},
    {"Last", PlayOrder::Last},
};

} // namespace Mvn::StepAnimator
