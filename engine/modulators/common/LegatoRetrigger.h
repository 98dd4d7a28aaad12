#pragma once

// The parameter that says whether a voice starts over when a legato layer moves it to another note.

#include "dsp/maths/Clamp.h"

#include <string>

namespace Mvn {

inline constexpr const char* kLegatoRetriggerNames[] = {"OFF", "Note On", "Note On/Restore"};

inline std::string legatoRetriggerText(float value) {
    return Fendrel::Dsp::choiceEntry(kLegatoRetriggerNames, value);
}

/// `restored` marks the return to a key that was held all along.
inline bool retriggersOnLegato(float value, bool restored) {
    enum { kNever, kOnNewNotes, kAlways };
    const int mode = Fendrel::Dsp::choiceIndex(value, std::size(kLegatoRetriggerNames));
    return mode == kAlways || (mode == kOnNewNotes && !restored);
}

} // namespace Mvn
