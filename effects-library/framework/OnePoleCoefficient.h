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

/// For a smoother whose time constant is exp(-logRate) seconds: 1 - exp(-exp(logRate) / sampleRate).
inline float coefficientForLogRate(float logRate, float sampleRate) {
    return -std::expm1(-std::exp(logRate) / sampleRate);
}

/// As above for a smoother that steps once a period: 1 - exp(-exp(logRate) * periodSeconds).
inline float coefficientForLogRateTimesPeriod(float logRate, float periodSeconds) {
    return -std::expm1(-std::exp(logRate) * periodSeconds);
}

} // namespace Nimb::T7M
