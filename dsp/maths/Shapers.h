// Blends and memoryless curves, each for `float` and `Stereo` samples. Any thread.
#pragma once

#include "dsp/maths/Clamp.h"
#include "dsp/maths/VSimd.h"

#include <cmath>

namespace Fendrel::Dsp {

/// `from` at amount 0, `to` at amount 1: linear interpolation, and the dry/wet mix.
template <typename Sample, typename Amount>
Sample blend(Sample from, Sample to, Amount amount) {
    return from + (to - from) * amount;
}

/// The same blend, written as the sum of the two ends, each weighed by its own share: (1 - amount) from + amount to.
/// It rounds differently from `blend`, which matters where a loop carries the result on.
template <typename Sample, typename Amount>
Sample weighedBlend(Sample from, Sample to, Amount amount) {
    return (Amount(1) - amount) * from + amount * to;
}

/// 3x^2 - 2x^3: from 0 at 0 to 1 at 1, level at both ends. A fade that starts and ends without a corner.
template <typename Sample>
Sample smoothStep(Sample x) {
    return x * x * (3.0f - 2.0f * x);
}

template <typename Sample>
Sample hardClip(Sample input, float limit = 1.0f) {
    return clampTo(input, Sample(-limit), Sample(limit));
}

/// (3x - x^3) / 2: it reaches 1 with zero slope at 1, and folds back beyond.
template <typename Sample>
Sample cubicShape(Sample input) {
    return (3.0f - input * input) * input * 0.5f;
}

/// The cubic with unit slope at 0 that reaches 1 at 1.5, and stays there.
template <typename Sample>
Sample cubicSoftClip(Sample input) {
    constexpr float kKnee = 1.5f;
    /// 4/27, which gives x - (4/27) x^3 its peak of 1, with zero slope, at the knee.
    constexpr float kCurvature = 0.14814815f;
    using std::abs;
    const Sample limited = hardClip(input, kKnee);
    const Sample curve = (1.0f - limited * kCurvature * limited) * limited;
    // In single precision the curve ends a step short of full scale, where the rail is exactly 1.
    return selectIfLess(abs(input), kKnee, curve, limited * (1.0f / kKnee));
}

/// The mean of the hard clip over `input` - `halfWidth` .. `input` + `halfWidth`: linear up to 1 - `halfWidth`, then a
/// parabolic knee that reaches 1 at 1 + `halfWidth`.
template <typename Sample>
Sample kneeSoftClip(Sample input, float halfWidth) {
    const auto twiceIntegral = [](Sample position) {
        using std::abs;
        const Sample magnitude = abs(position);
        return selectIfLess(magnitude, 1.0f, position * position, (magnitude + magnitude) - 1.0f);
    };
    return (twiceIntegral(input + halfWidth) - twiceIntegral(input - halfWidth)) * (0.25f / halfWidth);
}

} // namespace Fendrel::Dsp
