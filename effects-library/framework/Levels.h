// Conversions of signal levels.
#pragma once

#include "dsp/maths/Units.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {

/// Added to the input of a recursive filter, it keeps the state out of the denormal range.
constexpr float kAntiDenormal = 1e-8f;

/// 0 at -100 dB and below, 1 at full scale, more above it.
inline float levelToMeter(float level) {
    constexpr double kFloorLevel = 1e-5;
    /// The meter spans five decades of level, 100 dB, from the floor to full scale.
    constexpr double kMeterDecades = 5.0;
    return static_cast<float>(std::log10(std::max(kFloorLevel, static_cast<double>(level))) / kMeterDecades + 1.0);
}

/// A power of ten in single precision: 0 dB is exactly 1, and each 20 dB is a decade.
inline float decibelsToLevel(float decibels) {
    return std::pow(10.0f, decibels * 0.05f);
}

/// The same power of ten with the decibels divided by 20 rather than scaled by 0.05. In single precision the two
/// exponents part by an ulp for about one setting in five, and the levels part with them.
inline float decibelsOverTwentyToLevel(float decibels) {
    return std::pow(10.0f, decibels / 20.0f);
}

/// A sample taken apart for a waveshaper that treats both half-waves alike.
struct SignMagnitude {
    float sign = 1.0f;
    float magnitude = 0.0f;
    float value = 0.0f;
};

inline SignMagnitude splitSignMagnitude(float value, float sample) {
    return {sample < 0.0f ? -1.0f : 1.0f, std::abs(sample), value};
}

} // namespace Nimb::T7M
