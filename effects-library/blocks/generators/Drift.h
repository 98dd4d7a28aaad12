// The unsteadiness of a worn machine: settings that wander at random, and an LFO whose rate does. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/blocks/generators/WaveTable.h"
#include "effects-library/framework/RampedValue.h"

#include <algorithm>

namespace Nimb::T7M {

/// One step of a glide that ends exactly on its target.
inline float glideHome(RampedValue& value, float coefficient, float arrivalDistance = 1e-6f) {
    if (value.isMoving() && std::abs(value.target - value.glide(coefficient)) < arrivalDistance)
        value.snap();
    return value.current;
}

/// A value up to `spread` times `setting` away from it, and at most `highest`.
inline float drawAround(float setting, float spread, float highest = 1.0f) {
    return std::min((kvRandom::bipolar() * spread + 1.0f) * setting, highest);
}

/// The length of one leg of a random walk, 0.4 to 1.2 s.
inline int drawVaryFrames(float sampleRate) {
    constexpr float kLegRangeSeconds = 0.8f;
    constexpr float kShortestLegSeconds = 0.4f;
    return static_cast<int>((kvRandom::unipolar() * kLegRangeSeconds + kShortestLegSeconds) * sampleRate);
}

struct DriftingLfo {
    void setRate(float hz) { baseRateHz = rateHz.target = hz; }

    /// Now and then draws a new target for the rate, up to `octaves` from the base rate.
    void wander(float octaves, float sampleRate) {
        if (--countdown > 0)
            return;
        const float offset = (kvRandom::bipolar() + kvRandom::bipolar()) * 0.5f;
        rateHz.target = std::exp2(offset * octaves) * baseRateHz;
        countdown = static_cast<int>(sampleRate / std::max(drawsPerCycle * rateHz.target, 1.0f));
    }

    /// From 0 to 1, with the right channel `stereoOffset` cycles ahead.
    Fendrel::Dsp::Stereo next(float stereoOffset, float sampleRate) {
        phase = wrapCycle(phase + rateHz.current / sampleRate);
        const Fendrel::Dsp::Stereo wave(kSkewedSine.at(phase), kSkewedSine.at(wrapCycle(phase + stereoOffset)));
        return max(wave + 1.0f, 0.0f) * 0.5f;
    }

    float drawsPerCycle = 1.0f;
    float baseRateHz = 1.0f;
    RampedValue rateHz{};
    float phase = 0.0f;
    int countdown = 1;

private:
    static float wrapCycle(float cycles) { return cycles > 1.0f ? cycles - 1.0f : cycles; }
};

} // namespace Nimb::T7M
