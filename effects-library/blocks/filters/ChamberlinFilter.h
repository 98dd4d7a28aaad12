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

/// The largest coefficient at which a `ChamberlinFilter` with this damping does not run away. Its slowest pole reaches
/// -1 where k^2 + 2 k d = 4. The root of that, taken in single precision, may round to either side of the edge, and
/// just beyond it the filter slowly builds up without end, so it is moved to the last coefficient inside.
inline float largestStableCoefficient(float damping) {
    const auto inside = [damping](float coefficient) {
        return static_cast<double>(coefficient) * coefficient + 2.0 * damping * coefficient < 4.0;
    };
    float coefficient = 4.0f / (damping + std::sqrt(damping * damping + 4.0f));
    while (inside(std::nextafter(coefficient, 4.0f)))
        coefficient = std::nextafter(coefficient, 4.0f);
    while (coefficient > 0.0f && !inside(coefficient))
        coefficient = std::nextafter(coefficient, 0.0f);
    return coefficient;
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
