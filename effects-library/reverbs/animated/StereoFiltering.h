// Helpers that the sections of the animated reverb share: running the library's biquad, and fading between two
// signals.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"

namespace Nimb::T7M::AnimatedReverbSections {

constexpr float kFilterQ = 0.7f;

inline void filterRamped(kvBiquad& filter, float& left, float& right) {
    filter.processStereoRamped(left, right, left, right);
}

/// `older` at position 0 and `newer` at 1, each weighed by its own share of the fade.
template <typename Sample>
Sample crossfade(Sample older, Sample newer, float position) {
    return (1.0f - position) * older + position * newer;
}

} // namespace Nimb::T7M::AnimatedReverbSections
