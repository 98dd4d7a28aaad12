// The block kernels of the multimode filter: smoothing, coefficients, filter and dry/wet mix in one loop. Audio thread.
#pragma once

#include "dsp/filters/MixSVF.h"
#include "dsp/smoothing/Dezipper.h"

namespace Fendrel::Dsp {

/// Inputs and outputs may be the same buffers. Settling the smoothers after a block is left to the owner.
template <int Stages, SineAccuracy Accuracy>
struct GlidingMixSVF {
    Dezipper cutoffSmoother;
    Dezipper rezSmoother;
    MixSVF<Stereo, Stages> filter;

    /// Moves both smoothers one step and makes the coefficients follow.
    void stepParameters() { filter.template setParameters<Accuracy>(cutoffSmoother.next(), rezSmoother.next()); }

    template <bool Saturated>
    void renderMono(const float* in, float* out, int count, float wet) {
        for (int frame = 0; frame < count; ++frame) {
            out[frame] = process<Saturated>({in[frame], 0.0f}, wet).left();
        }
    }

    template <bool Saturated>
    void renderStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                      float wet) {
        for (int frame = 0; frame < count; ++frame) {
            const Stereo mixed = process<Saturated>({inLeft[frame], inRight[frame]}, wet);
            outLeft[frame] = mixed.left();
            outRight[frame] = mixed.right();
        }
    }

    template <bool Saturated>
    Stereo process(Stereo input, float wet) {
        stepParameters();
        return blend(input, filter.template process<Saturated>(input), wet);
    }
};

} // namespace Fendrel::Dsp
