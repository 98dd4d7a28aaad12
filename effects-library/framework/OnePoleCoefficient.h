// The coefficient k of a one-pole low-pass, state += (input - state) * k.
#pragma once

#include <cmath>

namespace Nimb::T7M {

/// A cheap approximation of 1 - exp(-2 pi f), with the frequency f as a fraction of the sample rate: a cubic whose
/// slope at 0 is that of the exponential, 2 pi, and whose curvature the library has always used.
constexpr float onePoleCoefficient(float frequency) {
    constexpr float kSlopeAtZero = 6.2831855f;
    constexpr float kCurvature = 17.7f;
    const float coefficient = ((frequency * frequency - frequency) * kCurvature + kSlopeAtZero) * frequency;
    // The polynomial runs away beyond the Nyquist frequency, which a high cut can reach at a low sample rate.
    return coefficient < 1.0f ? coefficient : 1.0f;
}

/// For a smoother whose time constant is exp(-logRate) seconds.
inline float coefficientForLogRate(float logRate, float inverseSampleRate) {
    return -std::expm1(-std::exp(logRate) * inverseSampleRate);
}

} // namespace Nimb::T7M
