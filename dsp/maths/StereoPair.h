// A `Quad` as two stereo values, for kernels that update two states of both channels at once. Any thread.
#pragma once

#include "dsp/maths/VSimd.h"

#include <bit>

namespace Fendrel::Dsp {

inline Quad joined(Stereo lower, Stereo upper) {
    return std::bit_cast<Quad>(_mm_movelh_ps(std::bit_cast<__m128>(lower), std::bit_cast<__m128>(upper)));
}

inline Stereo upperHalf(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Stereo>(_mm_movehl_ps(lanes, lanes));
}

inline Quad halvesSwapped(Quad pair) {
    const auto lanes = std::bit_cast<__m128>(pair);
    return std::bit_cast<Quad>(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 0, 3, 2)));
}

} // namespace Fendrel::Dsp
