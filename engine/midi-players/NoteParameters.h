#pragma once

// Parameters that stand for a MIDI data byte: a note, a velocity or a pedal's position.

#include "dsp/maths/Clamp.h"
#include "engine/base/midi/MidiEventsProcessor.h"
#include "engine/modules/core/ParameterInfo.h"

namespace Mvn {

class MvnPlugin;

inline constexpr int kHighestMidiByte = 127;

constexpr std::uint8_t toMidiByte(float value) {
    return static_cast<std::uint8_t>(Fendrel::Dsp::choiceIndex(value, kHighestMidiByte + 1));
}

constexpr float fromMidiByte(int byte) {
    return static_cast<float>(byte) / kHighestMidiByte;
}

/// "0" to "127".
std::string midiByteText(float value);
/// Such as "C#4".
ParameterText noteNameText(const MvnPlugin& module);
/// The players' spelling of a switch: "On" or "Off".
std::string switchText(bool on);

} // namespace Mvn
