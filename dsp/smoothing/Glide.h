// Runs a loop over a block at the pace of a smoother, four frames at a time while it holds still. Any thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "dsp/smoothing/Dezipper.h"

#include <type_traits>

namespace Fendrel::Dsp {

/// One sample, or four from `frame` on, as `Value` is `float` or `Quad`.
template <typename Value>
Value samplesAt(const float* samples, int frame) {
    if constexpr (std::is_same_v<Value, Quad>)
        return Quad::load(samples + frame);
    else
        return samples[frame];
}

inline void setSamplesAt(float* samples, int frame, float value) {
    samples[frame] = value;
}

inline void setSamplesAt(float* samples, int frame, Quad values) {
    values.store(samples + frame);
}

/// Calls `step(frame, value)` for the frames 0 to `count`, with the smoother's value for each. A smoother that holds
/// still gives a `Quad` of its value for four frames at once, which `step` reads and writes with `samplesAt` and
/// `setSamplesAt`; each sample comes out as it would alone. The caller settles the smoother after the block.
template <typename Step>
void glide(Dezipper& smoother, int count, Step step) {
    constexpr int kLanes = 4;
    Dezipper local = smoother; // A copy stays in registers while the buffers are written.
    int frame = 0;
    if (local.isSettled()) {
        for (const Quad steady(local.getTarget()); frame + kLanes <= count; frame += kLanes)
            step(frame, steady);
        for (; frame < count; ++frame)
            step(frame, local.getTarget());
    } else {
        for (; frame < count; ++frame)
            step(frame, local.next());
    }
    smoother = local;
}

} // namespace Fendrel::Dsp
