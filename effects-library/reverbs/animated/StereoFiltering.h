// Helpers that the sections of the animated reverb share: running the library's biquad.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"

namespace Nimb::T7M::AnimatedReverbSections {

constexpr float kFilterQ = 0.7f;

inline void filterRamped(kvBiquad& filter, float& left, float& right) {
    filter.processStereoRamped(left, right, left, right);
}

} // namespace Nimb::T7M::AnimatedReverbSections
