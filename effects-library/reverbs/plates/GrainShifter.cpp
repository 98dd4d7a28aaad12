#include "effects-library/reverbs/plates/GrainShifter.h"

#include "effects-library/blocks/generators/Random.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr float kRingSeconds = 0.75f;
constexpr double kLongestWaitSeconds = 0.01;
/// The share of the grains' sum that goes back into the ring, before the feedback gain, and the share that comes out.
constexpr float kFeedbackShare = 0.25f;
constexpr float kOutputShare = 0.5f;

} // namespace

inline float GrainShifter::Grain::nextWindow() {
    const float warped = (1.0f - settings.skew) * phase * (2.0f - phase) + settings.skew * phase * phase;
    const float arch = 4.0f * warped * (1.0f - warped);
    phase += phaseStep;
    return settings.shape * arch * arch;
}

void GrainShifter::prepare(float sampleRate) {
    ring.resize(static_cast<int>(kRingSeconds * sampleRate), 1);
    longestWaitFrames = static_cast<float>(std::floor(kLongestWaitSeconds * sampleRate));
    for (Grain& grain : grains)
        grain = startGrain();
}

GrainShifter::Grain GrainShifter::startGrain() const {
    const int length = ring.length();
    const auto waitFrames = static_cast<int>(kvRandom::unipolar() * longestWaitFrames);
    const auto offset = static_cast<int>(kvRandom::unipolar() * static_cast<float>(length));
    const auto grainFrames = static_cast<float>(settings.grainFrames);
    const int gainOnInput = static_cast<int>(grainFrames * settings.pitchRatio + 1.0f) - settings.grainFrames;
    const int start =
        settings.pitchRatio >= 1.0f ? ring.position - offset - gainOnInput : ring.position + offset - gainOnInput;
    return {.position = static_cast<float>((start % length + length) % length),
            .waitFrames = waitFrames,
            .phaseStep = 1.0f / grainFrames,
            .settings = settings};
}

float GrainShifter::process(float input, float feedback) {
    const auto length = static_cast<float>(ring.length());
    float sum = 0.0f;
    for (Grain& grain : grains) {
        if (grain.waitFrames > 0) {
            --grain.waitFrames;
        } else {
            const auto index = static_cast<int>(grain.position);
            const float fraction = grain.position - static_cast<float>(index);
            sum += (ring[index] + (ring[index + 1] - ring[index]) * fraction) * grain.nextWindow();
        }
        grain.position += grain.settings.pitchRatio;
        if (grain.position >= length)
            grain.position -= length;
    }
    ring[ring.position] = kFeedbackShare * sum * feedback + input;
    const float output = kOutputShare * sum;

    // After the sum, and before the ring moves on: a call among the products would keep the sum in memory, and make
    // each of them wait for it.
    for (Grain& grain : grains) {
        if (grain.phase >= 1.0f)
            grain = startGrain();
    }
    if (ring.position == 0)
        ring.mirrorGuard();
    if (++ring.position == ring.length())
        ring.position = 0;
    return output;
}

} // namespace Nimb::T7M
