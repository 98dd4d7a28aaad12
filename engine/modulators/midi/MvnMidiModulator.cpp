#include "engine/modulators/midi/MvnMidiModulator.h"

namespace Mvn {

/// The MIDI values that give "Min" and "Max".
struct MvnMidiModulator::InputWindow {
    std::int64_t min = 0;
    std::int64_t max = 127;

    void describe(SettingsTable& table) {
        table.add("min", min);
        table.add("max", max);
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
    const float low = static_cast<float>(window.min) / kLargestDataByte;
    const float high = static_cast<float>(window.max) / kLargestDataByte;
    if (input <= low)
        return 0.0f;
    return input >= high ? 1.0f : (input - low) / (high - low);
}

} // namespace Mvn
