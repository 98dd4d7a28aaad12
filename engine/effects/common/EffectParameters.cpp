/*
 * Registers ranges as pairs of settings and turns parameter positions, levels and gains into
 * display texts.
 */
#include "engine/effects/common/EffectParameters.h"

#include "dsp/maths/Units.h"
#include "engine/base/plugin/ValueTexts.h"

#include <fmt/format.h>

namespace Mvn {

void describeRange(SettingsTable& table, const std::string& name, ParameterRange& range, ParameterRange limits) {
    table.add("min" + name, range.min, limits.min, limits.max);
    table.add("max" + name, range.max, limits.min, limits.max);
}

ParameterText timeText(const ParameterRange& rangeMs) {
    // The range is captured by reference, so the text follows later changes to the setting.
    return [&rangeMs](float value) { return Fendrel::formatDuration(valueIn(rangeMs, value) * 0.001f); };
}

ParameterText integerText(int lowest, int highest) {
    // From 1 to 4, a position of 0.5 lies 1.5 steps up, which rounds to 2 and shows 3.
    return
        [=](float value) { return std::to_string(lowest + std::lrint(static_cast<float>(highest - lowest) * value)); };
}

std::string decibelText(float levelDb) {
    return fmt::format("{:.1f} dB", levelDb);
}

std::string gainText(float gain) {
    constexpr float kQuietestShown = 0.001f;
    const float magnitude = std::abs(gain);
    // The threshold also keeps a gain of 0 away from the logarithm; -0.5 reads like 0.5, as -6.0
    // dB.
    return magnitude < kQuietestShown ? "-oo" : decibelText(Fendrel::Dsp::linearToDb(magnitude));
}

} // namespace Mvn
