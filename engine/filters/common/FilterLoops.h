#pragma once

// The loops that feed a filter's one-sample step: with a block on the audio thread, or with an impulse for its curve.

#include "dsp/maths/Shapers.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

namespace Mvn {

/// Mixes `step` of each frame with the frame itself by `wet`. The outputs may be the inputs. A filter that guards its
/// input against denormals passes the guard as `condition`: then the step and the mix both take the guarded frame.
template <typename Step, typename Condition = std::identity>
void filterStereo(float** inputs, float** outputs, int offset, int count, float wet, Step step,
                  Condition condition = {}) {
    using Fendrel::Dsp::Stereo;
    const float *const inLeft = inputs[0], *const inRight = inputs[1];
    float *const outLeft = outputs[0], *const outRight = outputs[1];
    for (int frame = offset; frame < offset + count; ++frame) {
        const Stereo dry = condition(Stereo(inLeft[frame], inRight[frame]));
        const Stereo mixed = Fendrel::Dsp::blend<Stereo>(dry, step(dry), wet);
        outLeft[frame] = mixed.left();
        outRight[frame] = mixed.right();
    }
}

/// What ends a block of a filter with "monoInput".
inline void copyLeftToRight(float** outputs, int offset, int count) {
    std::copy_n(outputs[0] + offset, count, outputs[1] + offset);
}

/// Fills `out` with what `step` makes of one sample of `height` and then of silence.
template <typename Step>
void recordImpulseResponse(std::span<float> out, Step step, float height = 1.0f) {
    for (float& sample : out)
        sample = step(std::exchange(height, 0.0f));
}

} // namespace Mvn
