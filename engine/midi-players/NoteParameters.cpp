/*
 * Turns parameter values into display text, bytes by way of `toMidiByte`.
 */
#include "engine/midi-players/NoteParameters.h"

#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

std::string midiByteText(float value) {
    return std::to_string(toMidiByte(value));
}

ParameterText noteNameText(const MvnPlugin& module) {
    // The returned function keeps a reference, so the module must outlive it.
    return [&module](float value) { return module.noteNumberText(toMidiByte(value)); };
}

std::string switchText(bool on) {
    return on ? "On" : "Off";
}

} // namespace Mvn
