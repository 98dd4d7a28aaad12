// The coefficient k of a one-pole low-pass, state += (input - state) * k.
#pragma once

#include <cmath>

namespace Nimb::T7M {

/// A cheap approximation of 1 - exp(-2 pi f), with the frequency f as a fraction of the sample rate: a cubic whose
/// slope at 0 is that of the exponential, 2 pi, and whose curvature the library has always used.
constexpr float onePoleCoefficient(float frequency) {
    constexpr float kSlopeAtZero = 6.2831855f;
    constexpr float kCurvature = 17.7f;
    return ((frequency * frequency - frequency) * kCurvature + kSlopeAtZero) * frequency;
}

/// Above half the sample rate the cubic climbs past 1. A plain one-pole, state += (input - state) * k, stays bounded
/// up to k = 2 (its state then flips sign each sample without growing) and runs away beyond; a caller whose corner
/// can go that high holds k here.
constexpr float kLargestStableOnePole = 2.0f;
/// Up to k = 1 the low-pass neither lifts any frequency (its gain at half the rate is k / (2 - k)) nor overshoots a
/// step. Inside a feedback loop that can come near unity gain, or as the smoother of a gain that feeds one, the loop
/// runs away from there on; such a caller holds k here.
constexpr float kLargestUnityGainOnePole = 1.0f;

/// For a smoother whose time constant is exp(-logRate) seconds: 1 - exp(-exp(logRate) / sampleRate).
inline float coefficientForLogRate(float logRate, float sampleRate) {
    return -std::expm1(-std::exp(logRate) / sampleRate);
}

/// As above for a smoother that steps once a period: 1 - exp(-exp(logRate) * periodSeconds).
inline float coefficientForLogRateTimesPeriod(float logRate, float periodSeconds) {
    return -std::expm1(-std::exp(logRate) * periodSeconds);
}

} // namespace Nimb::T7M
