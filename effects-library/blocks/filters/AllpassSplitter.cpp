#include "effects-library/blocks/filters/AllpassSplitter.h"

#include "effects-library/blocks/filters/BiquadDesign.h"

#include <algorithm>
#include <numbers>

namespace Nimb::T7M {
namespace {

/// The crossover, as a share of half the rate, is held inside these ends, where the pole stays inside the unit circle.
constexpr float kLowestFrequency = 0.0004f;
constexpr float kHighestFrequency = 0.999f;

} // namespace

void kvAllpassSplitter::setFrequency(float frequency) {
    pole = firstOrderPole(std::numbers::pi * std::clamp(frequency, kLowestFrequency, kHighestFrequency));
    pathA.warp(pole);
    pathB.warp(pole);
}

void kvAllpassSplitter::Path::warp(double pole) {
    // The pole is squared before it is weighed by the prototype.
    const double denominator = 1.0 + prototype * (pole * pole);
    c1 = 2.0 * pole * (1.0 + prototype) / denominator;
    c2 = -(pole * pole + prototype) / denominator;
}

} // namespace Nimb::T7M
