// A `Quad` as two stereo values, for kernels that update two states of both channels at once. Any thread.
#pragma once

#include "dsp/maths/VSimd.h"

#include <bit>
#include <utility>

namespace Fendrel::Dsp {

inline Quad joined(Stereo lower, Stereo upper) {
    return std::bit_cast<Quad>(_mm_movelh_ps(std::bit_cast<__m128>(lower), std::bit_cast<__m128>(upper)));
}

inline Stereo upperHalf(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Stereo>(_mm_movehl_ps(lanes, lanes));
}

/// Each half of the pair, twice over.
inline Quad lowerHalfTwice(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Quad>(_mm_movelh_ps(lanes, lanes));
}

inline Quad upperHalfTwice(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Quad>(_mm_movehl_ps(lanes, lanes));
}

inline Quad halvesSwapped(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Quad>(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 0, 3, 2)));
}

/// Four frames of each channel, stored left and right in turn.
inline void interleave(Quad left, Quad right, float* frames) {
    const auto leftLanes = std::bit_cast<__m128>(left);
    const auto rightLanes = std::bit_cast<__m128>(right);
    _mm_storeu_ps(frames, _mm_unpacklo_ps(leftLanes, rightLanes));
    _mm_storeu_ps(frames + 4, _mm_unpackhi_ps(leftLanes, rightLanes));
}

/// Four frames stored left and right in turn, as the four of each channel.
inline std::pair<Quad, Quad> apart(const float* frames) {
    const __m128 first = _mm_loadu_ps(frames);
    const __m128 second = _mm_loadu_ps(frames + 4);
    return {std::bit_cast<Quad>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
            std::bit_cast<Quad>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)))};
}

/// A frame stored left and right in turn. The upper lanes are 0.
inline Stereo loadFrame(const float* frame) {
    return std::bit_cast<Stereo>(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(frame)));
}

inline void storeFrame(Stereo value, float* frame) {
    _mm_storel_pi(reinterpret_cast<__m64*>(frame), std::bit_cast<__m128>(value));
}

} // namespace Fendrel::Dsp
