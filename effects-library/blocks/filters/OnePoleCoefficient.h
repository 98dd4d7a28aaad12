// The coefficient k of a one-pole low-pass, state += (input - state) * k.
#pragma once

#include <cmath>

namespace Nimb::T7M {

/// A cheap approximation of 1 - exp(-2 pi f), with the frequency f as a fraction of the sample rate.
constexpr float onePoleCoefficient(float frequency) {
    return ((frequency * frequency - frequency) * 17.7f + 6.2831855f) * frequency;
}

/// For a smoother whose time constant is exp(-logRate) seconds.
inline float coefficientForLogRate(float logRate, float inverseSampleRate) {
    return -std::expm1(-std::exp(logRate) * inverseSampleRate);
}

} // namespace Nimb::T7M
