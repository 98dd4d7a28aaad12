#include "effects-library/pitch/tuning/VoiceHistory.h"

#include "effects-library/framework/Levels.h"
#include "effects-library/framework/OnePoleCoefficient.h"

namespace Nimb::T7M {
namespace {

constexpr float kHighPassHz = 25.0f;
constexpr float kLowPassHz = 1200.0f;

float silenceIfTiny(float sample) {
    return std::abs(sample) < kAntiDenormal ? 0.0f : sample;
}

} // namespace

void VoiceHistory::reset(float sampleRate, double seconds) {
    full.resize(static_cast<int>(sampleRate * seconds));
    decimated.resize(full.length() / kDecimation);
    // At low sample rates the coefficient would pass 2, where the low-pass runs away.
    filters = {.highPassCoefficient = onePoleCoefficient(kHighPassHz / sampleRate),
               .lowPassCoefficient =
                   std::min(onePoleCoefficient(kLowPassHz * kDecimation / sampleRate), kLargestStableOnePole)};
}

void VoiceHistory::push(float left, float right) {
    float sample = 0.5f * (left + right);
    for (float& state : filters.highPassStates) {
        state += (sample - state) * filters.highPassCoefficient;
        sample -= state;
    }
    full.push(sample);

    filters.sum += sample;
    if (++filters.summed < kDecimation)
        return;
    sample = silenceIfTiny(filters.sum) / kDecimation;
    for (float& state : filters.lowPassStates)
        sample = state += (sample - state) * filters.lowPassCoefficient;
    // Both poles have run before either is cleared, so the second still follows a first that has only now died away.
    for (float& state : filters.lowPassStates)
        state = silenceIfTiny(state);
    decimated.push(filters.lowPassStates[1]);
    filters.sum = 0.0f;
    filters.summed = 0;
}

} // namespace Nimb::T7M
