// How fast a level or a gain follows its target, and the laws by which the dynamics effects set that.
#pragma once

#include "effects-library/framework/OnePoleCoefficient.h"

namespace Nimb::T7M {

/// For a smoother with this time constant: 1 - exp(-1 / (seconds * sampleRate)).
inline float coefficientForTime(float seconds, float sampleRate) {
    return -std::expm1(-1.0f / (seconds * sampleRate));
}

/// The attack and release laws set the follower's speed as a natural log of its rate per second: the attack runs
/// from e^12 (about 6 us) at 0 down to e^2 (about 135 ms) at 1, the release from e^4.5 (about 11 ms) down to
/// e^-2.2 (about 9 s).
constexpr float kFastestAttackLogRate = 12.0f;
constexpr float kAttackLogRateSpan = 10.0f;
/// Below this Attack position the follower jumps to its target.
constexpr float kInstantAttackBelow = 0.01f;
constexpr float kFastestReleaseLogRate = 4.5f;
constexpr float kReleaseLogRateSpan = 6.7f;

/// From a normalised Attack parameter. The lowest values are instant.
inline float compressorAttackCoefficient(float value, float sampleRate) {
    return value < kInstantAttackBelow
               ? 1.0f
               : coefficientForLogRate(kFastestAttackLogRate - kAttackLogRateSpan * value, sampleRate);
}

/// From a normalised Release parameter.
inline float compressorReleaseCoefficient(float value, float sampleRate) {
    return coefficientForLogRate(kFastestReleaseLogRate - kReleaseLogRateSpan * value, sampleRate);
}

/// A one-pole smoother with one speed upwards and another downwards.
struct Follower {
    float process(float target) {
        return value += (target - value) * (target > value ? riseCoefficient : fallCoefficient);
    }

    float riseCoefficient = 1.0f;
    float fallCoefficient = 1.0f;
    float value = 0.0f;
};

} // namespace Nimb::T7M
