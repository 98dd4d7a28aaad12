/*
 * Turns "Speed" and "Speed x" into a rate in hertz and hands it to the derived voice's `setRate`,
 * along with the length of a control tick. Parameter, tempo and sync changes all pass through
 * `updateRate`, so the derived voice needs no tempo logic.
 */
#include "engine/modulators/lfos/LfoVoice.h"

#include <fmt/format.h>

#include <limits>

namespace Mvn {

void LfoRate::describe(SettingsTable& table) {
    // Any finite rate works: the waveforms take at most half a cycle a tick, and a chaotic course that runs away
    // starts over.
    constexpr float kHighestHz = std::numeric_limits<float>::max();
    table.add("minFreq", minHz, 0.0f, kHighestHz);
    table.add("maxFreq", maxHz, 0.0f, kHighestHz);
}

float LfoRate::speedHz(const MvnPlugin& lfo, float speed) const {
    const float squared = speed * speed;
    // The fourth power gives slow rates most of the travel: between 0.1 and 20 Hz, a speed of 0.5
    // gives 19.9 / 16 + 0.1, about 1.34 Hz.
    return lfo.isTempoSynced() ? lfo.tempoSyncedRate(speed) : (maxHz - minHz) * (squared * squared) + minHz;
}

std::string LfoRate::speedText(const MvnPlugin& lfo, float speed, float multiplier) const {
    return lfo.isTempoSynced() ? lfo.tempoSyncedText(speed)
                               : fmt::format("{:.2f} Hz", speedHz(lfo, speed) * multiplier);
}

void LfoVoice::handleParameterChange(int index, float value) {
    if (index == kSpeed || index == kSpeedMultiplier) {
        updateRate();
    } else if (index == kMin || index == kMax) {
        (index == kMin ? min : max) = value;
        // Without this, the new limit would wait for the next tick.
        publishOutputs();
    }
}

float LfoVoice::getSecondsPerTick() const {
    return static_cast<float>(getModule().getControlRate()) * (1.0f / getSampleRate());
}

void LfoVoice::updateRate() {
    const float speedHz = rate.speedHz(getModule(), getVoiceParameter(kSpeed));
    setRate(speedHz * rateMultiplier(getVoiceParameter(kSpeedMultiplier)), getSecondsPerTick());
}

} // namespace Mvn
