/*
 * Scales a data byte to 0..1, finds its position in the input window and sends that through the
 * shaped range. Each voice remembers its last input, so a change of range or shape takes effect
 * without a new message.
 */
#include "engine/modulators/midi/MvnMidiModulator.h"

namespace Mvn {

/// The MIDI values that give "Min" and "Max".
struct MvnMidiModulator::InputWindow {
    std::int64_t min = 0;
    std::int64_t max = 127;
    // The same as inputs in 0..1, and the factor that spreads what lies between them over 0..1.
    float low = 0.0f;
    float high = 1.0f;
    float scale = 1.0f;

    void describe(SettingsTable& table) {
        table.add("min", min);
        table.add("max", max);
    }

    // A window of 32 to 96 gives a scale of about 1.984, so 64 lands at 0.5. Equal ends would
    // divide by zero and take 1 instead.
    void derive() {
        low = static_cast<float>(min) / kLargestDataByte;
        high = static_cast<float>(max) / kLargestDataByte;
        scale = min == max ? 1.0f : 1.0f / (high - low);
    }
};

void MvnMidiModulator::Voice::start() {
    ModulatorVoice::start();
    receive(0);
}

void MvnMidiModulator::Voice::handleParameterChange(int index, float) {
    if (index == kMin || index == kMax || index == kShape)
        output = getModule().mapValue(lastInput);
}

void MvnMidiModulator::Voice::receive(std::uint8_t value) {
    lastInput = value / kLargestDataByte;
    output = getModule().mapValue(lastInput);
}

MvnMidiModulator::MvnMidiModulator(const ModuleContext& context)
    : ShapedRangeModulator(context), window(addSettings<InputWindow>()) {}

std::unique_ptr<Fendrel::IVoiceManager> MvnMidiModulator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

float MvnMidiModulator::positionOf(float input) const {
    // When min is not below max, one of the two tests always decides, and the window becomes a
    // step just above min.
    if (input <= window.low)
        return 0.0f;
    return input >= window.high ? 1.0f : (input - window.low) * window.scale;
}

} // namespace Mvn
