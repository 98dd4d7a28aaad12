// Polynomial approximations of sin(x * pi / 2) in four precisions: the bare polynomial, and the engine's sines that
// fold it over every x. Any thread.
#pragma once

#include <cmath>

namespace Fendrel::Dsp {

/// The polynomial of the given odd order alone: for callers that know `x` to lie in -1..1.
template <int Order>
constexpr float quarterSine(float x) {
    static_assert(Order == 3 || Order == 5 || Order == 7 || Order == 9);
    const float square = x * x;
    if constexpr (Order == 3) {
        return (3.0f - square) * (x * 0.5f);
    } else if constexpr (Order == 5) {
        return (3.1415927f - square * (1.2831855f - square * 0.14159274f)) * (x * 0.5f);
    } else if constexpr (Order == 7) {
        return (1.5707964f - square * (0.6458142f - square * (0.07923931f - square * 0.004221529f))) * x;
    } else {
        const float highTerms = 0.07968505f - square * (0.004667257f - square * 0.00014859762f);
        return (1.5707964f - square * (0.6459627f - square * highTerms)) * x;
    }
}

} // namespace Fendrel::Dsp

namespace Mvn {

/// Extends `quarterWave`, given on 0..1, to every `x` by the symmetries of sin(x * pi / 2).
template <typename QuarterWave>
float foldSymmetric(float x, QuarterWave quarterWave) {
    bool negate = x < 0.0f;
    float phase = std::abs(x);
    if (phase > 4.0f) {
        phase = std::fmod(phase, 4.0f);
    }
    if (phase > 2.0f) {
        phase -= 2.0f;
        negate = !negate;
    }
    const float magnitude = quarterWave(phase > 1.0f ? 2.0f - phase : phase);
    return negate ? -magnitude : magnitude;
}

inline float fastSinHalfPi3(float x) {
    return foldSymmetric(x, Fendrel::Dsp::quarterSine<3>);
}

inline float fastSinHalfPi(float x) {
    return foldSymmetric(x, Fendrel::Dsp::quarterSine<5>);
}

inline float fastSinHalfPi7(float x) {
    return foldSymmetric(x, Fendrel::Dsp::quarterSine<7>);
}

inline float fastSinHalfPi9(float x) {
    return foldSymmetric(x, Fendrel::Dsp::quarterSine<9>);
}

} // namespace Mvn
