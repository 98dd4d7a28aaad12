// How fast a level or a gain follows its target, and the laws by which the dynamics effects set that.
#pragma once

#include "effects-library/framework/OnePoleCoefficient.h"

namespace Nimb::T7M {

/// For a smoother with this time constant.
inline float coefficientForTime(float seconds, float inverseSampleRate) {
    return -std::expm1(-inverseSampleRate / seconds);
}

/// From a normalised Attack parameter. The lowest values are instant.
inline float compressorAttackCoefficient(float value, float inverseSampleRate) {
    return value < 0.01f ? 1.0f : coefficientForLogRate(12.0f - 10.0f * value, inverseSampleRate);
}

/// From a normalised Release parameter.
inline float compressorReleaseCoefficient(float value, float inverseSampleRate) {
    return coefficientForLogRate(4.5f - 6.7f * value, inverseSampleRate);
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
