// The plain two-integrator filter, and the plain one-pole, for `float` or vector samples. The caller keeps the tuning.
#pragma once

#include "dsp/maths/VSimd.h"

#include <cmath>

namespace Nimb::T7M {

template <typename Sample>
struct ChamberlinFilter {
    /// Answers the high-pass output; the other two are `band` and `low`. A vector filter may take a coefficient for
    /// each lane.
    template <typename Coefficient = float>
    Sample step(Sample input, Coefficient coefficient, float damping = 1.0f) {
        const Sample high = input - low - band * damping;
        band += high * coefficient;
        low += band * coefficient;
        return high;
    }

    Sample band = 0.0f;
    Sample low = 0.0f;
};

/// The coefficient that tunes a `ChamberlinFilter` to `angle`, in radians per sample, and is stable with this damping.
inline float chamberlinCoefficient(float angle, float damping) {
    const float halfSine = std::sin(0.5f * angle);
    const float versine = 2.0f * halfSine * halfSine;
    const float detuning = 0.5f * damping * versine;
    return std::sqrt(detuning * detuning + 2.0f * versine) - detuning;
}

template <typename Sample>
struct OnePoleState {
    template <typename Coefficient = float>
    Sample lowpass(Sample input, Coefficient coefficient) {
        return low += (input - low) * coefficient;
    }
    Sample highpass(Sample input, float coefficient) { return input - lowpass(input, coefficient); }
    /// Once a block is often enough to keep the state out of the denormal range.
    void flushResidue() {
        using Fendrel::Dsp::selectIfLess;
        using std::abs;
        constexpr float kResidue = 1e-8f;
        low = selectIfLess(abs(low), kResidue, 0.0f, low);
    }

    Sample low = 0.0f;
};

} // namespace Nimb::T7M
