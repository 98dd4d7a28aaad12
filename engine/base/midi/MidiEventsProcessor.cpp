/*
 * Splits a raw message into channel and data bytes and hands it to the virtual method for its
 * status. Control changes take a second step through `controlChange`, which scales or compares the
 * value and calls on. The handlers do nothing until a subclass overrides them. Naming a controller
 * is a separate table lookup.
 */
#include "engine/base/midi/MidiEventsProcessor.h"

namespace Fendrel {
namespace {

struct ControllerName {
    std::uint8_t number;
    std::string_view name;
};

constexpr ControllerName kControllerNames[] = {
    {1, "1 - Mod Wheel"}, {2, "2 - Breath Control"}, {4, "4 - Foot Control"}, {5, "5 - Porta Time"}, {7, "7 - Volume"},
    {8, "8 - Balance"},   {10, "10 - Pan"},          {11, "11 - Expression"}, {12, "12 - FX1"},      {13, "13 - FX2"},
    {64, "64 - Sustain"}, {96, "96 - Data+"},        {97, "97 - Data-"},
};

/// The two halves are scaled differently, so that both the centre and the top are met exactly.
float pitchBendValue(std::uint8_t low, std::uint8_t high) {
    constexpr int kCentre = 8192;
    const int bend = high * 128 + low;
    // With 16384 alone the top, 16383, would stay just below 1; with 16383 alone the centre would
    // give about 0.50003. Bytes 0 and 64 make 8192, thus 0.5.
    return static_cast<float>(bend) / (bend > kCentre ? 16383.0f : 16384.0f);
}

} // namespace

void MidiEventsProcessor::processMidiMessage(const std::uint8_t* midiData) {
    const std::uint8_t channel = midiData[0] & Midi::kChannelMask;
    const std::uint8_t first = midiData[1] & Midi::kDataMask;
    // Read before the status is looked at, so even a message with a single data byte needs a
    // readable third byte.
    const std::uint8_t second = midiData[2] & Midi::kDataMask;

    switch (midiData[0] & Midi::kStatusMask) {
    case Midi::kNoteOff:
        return noteOff(channel, first, second);
    case Midi::kNoteOn:
        return second != 0 ? noteOn(channel, first, second) : noteOff(channel, first, 0);
    case Midi::kPolyPressure:
        return polyPressure(channel, first, second);
    case Midi::kControlChange:
        return controlChange(channel, first, second);
    case Midi::kProgramChange:
        return programChange(channel, first);
    case Midi::kChannelPressure:
        return channelPressure(channel, first);
    case Midi::kPitchBend:
        return pitchBend(channel, pitchBendValue(first, second));
    }
}

// An override that does not call this one loses `modWheel`, `volume`, `pan`, `sustain` and
// `allNotesOff`.
void MidiEventsProcessor::controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    constexpr std::uint8_t kPedalDown = 64;
    const float normalised = static_cast<float>(value) / 127.0f;

    switch (controller) {
    case Midi::kModWheel:
        return modWheel(channel, normalised);
    case Midi::kVolume:
        return volume(channel, normalised);
    case Midi::kPan:
        return pan(channel, normalised);
    case Midi::kSustain:
        return sustain(channel, value >= kPedalDown);
    // The raw controller number goes along, so the handler can tell the two apart.
    case Midi::kAllSoundOff:
    case Midi::kAllNotesOff:
        return allNotesOff(channel, controller, value);
    }
}

std::string_view getControllerName(std::uint8_t controller) {
    for (const ControllerName& known : kControllerNames) {
        if (known.number == controller)
            return known.name;
    }
    return {};
}

} // namespace Fendrel
