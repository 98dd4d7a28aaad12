// The rhythms and scales that the looping modes of the DJ delay play. Any thread.
#pragma once

#include <span>

namespace Nimb::T7M::DJ {

struct Hit {
    float beats = 0.0f;
    /// 0 is a rest.
    float level = 1.0f;
};

/// The hits of one of the 13 patterns, as far as one of the three choices of "Bars" plays it. Both count from 0.
std::span<const Hit> patternHits(int pattern, int barsChoice);

constexpr bool isTripletPattern(int pattern) {
    return pattern >= 9;
}

/// The semitones from each repeat to the next, in a cycle.
using Scale = std::span<const int>;

Scale chromaticScale();
/// Both take the value of the parameter that chooses.
Scale fallingScale(float value);
Scale ridingScale(float value);

} // namespace Nimb::T7M::DJ
