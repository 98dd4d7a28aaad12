// What the lo-fi effects need to treat both channels of a frame as one value. Audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::Stereo;
using Fendrel::Dsp::weighedBlend;

inline Stereo inputFrame(const StereoBlock& block, int frame) {
    return {block.inLeft[frame], block.inRight[frame]};
}

inline void setOutputFrame(const StereoBlock& block, int frame, Stereo output) {
    block.outLeft[frame] = output.left();
    block.outRight[frame] = output.right();
}

inline Stereo filterFrame(kvBiquad& filter, Stereo input) {
    float left = 0.0f;
    float right = 0.0f;
    filter.processStereo(input.left(), input.right(), left, right);
    return {left, right};
}

/// Scales the difference between the channels: 0 gives mono, 1 changes nothing.
inline Stereo withWidth(Stereo input, float width) {
    return (input + input.swapped()) * 0.5f + (input - input.swapped()) * (0.5f * width);
}

} // namespace Nimb::T7M
