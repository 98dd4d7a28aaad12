// Helpers with which the sections of the animated reverb run the library's biquad.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"

#include <algorithm>

namespace Nimb::T7M::AnimatedReverbSections {

constexpr float kFilterQ = 0.7f;
/// The highest corner that a section tunes, as a share of the sample rate: just below half of it.
constexpr float kHighestCornerShare = 0.49f;

/// At low sample rates, a filter tuned to the top of the audible range would blow up.
constexpr float belowNyquist(float frequencyHz, float sampleRate) {
    return std::min(frequencyHz, kHighestCornerShare * sampleRate);
}

inline void filterRamped(kvBiquad& filter, float& left, float& right) {
    filter.processStereoRamped(left, right, left, right);
}

} // namespace Nimb::T7M::AnimatedReverbSections
