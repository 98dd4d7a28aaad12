// The laws that the network reverbs have in common.
#pragma once

#include <algorithm>

namespace Nimb::T7M {

/// One side of a cross-fade of about equal power: 1 at 0, 0.70625 in the middle and 0 at 1.
constexpr float crossfadeGain(float position) {
    return 1.0f - 1.35f * position * position + 0.35f * position * position * position;
}

/// The share of a room's lengths that a size of 0 leaves; the rest grows with the size.
constexpr float kSmallestLengthShare = 0.01f;
constexpr float kLengthShareSpan = 0.99f;

/// The factor that a size of 0..1 puts on the lengths of a room.
constexpr float lengthScale(float size) {
    return size * kLengthShareSpan + kSmallestLengthShare;
}

/// Below this rate a network is laid out as for this rate.
constexpr float kLowestNetworkRate = 32000.0f;

/// The rate for which a network is laid out.
constexpr float networkRate(float sampleRate) {
    return std::max(sampleRate, kLowestNetworkRate);
}

/// What remains of a network's signal while its lengths change.
constexpr float kNetworkFadeFloor = 1e-5f;

} // namespace Nimb::T7M
