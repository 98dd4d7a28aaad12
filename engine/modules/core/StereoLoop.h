#pragma once

// The loop of an effect that works frame by frame on both channels at once. Audio thread.

#include "dsp/maths/FiniteBlock.h"
#include "dsp/maths/VSimd.h"

namespace Mvn {

/// Writes `step` of each input frame. The outputs may be the inputs.
template <typename Step>
void mapStereo(float** inputs, float** outputs, int offset, int count, Step step) {
    using Fendrel::Dsp::Stereo;
    const float *const inLeft = inputs[0], *const inRight = inputs[1];
    float *const outLeft = outputs[0], *const outRight = outputs[1];
    for (int frame = offset; frame < offset + count; ++frame) {
        const Stereo output = step(Stereo(inLeft[frame], inRight[frame]));
        outLeft[frame] = output.left();
        outRight[frame] = output.right();
    }
}

/// Whether every frame of both channels is finite and no louder than sound could be, or than `loudest`. A module that
/// keeps its input in a line asks this before the block.
inline bool isUsableStereo(float* const* channels, int offset, int count,
                           float loudest = Fendrel::Dsp::kLoudestUsableSample) {
    return Fendrel::Dsp::allUsable(channels[0] + offset, count, loudest) &&
           Fendrel::Dsp::allUsable(channels[1] + offset, count, loudest);
}

inline void passThrough(float** inputs, float** outputs, int offset, int count) {
    if (inputs[0] != outputs[0] || inputs[1] != outputs[1])
        mapStereo(inputs, outputs, offset, count, [](Fendrel::Dsp::Stereo frame) { return frame; });
}

} // namespace Mvn
