// The scratch blocks on which the stages of a reverb work in place.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"

namespace Nimb::T7M {

using Fendrel::Dsp::Stereo;

struct StereoSpan {
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;

    Stereo operator[](int frame) const { return {left[frame], right[frame]}; }
    void set(int frame, Stereo sample) const {
        left[frame] = sample.left();
        right[frame] = sample.right();
    }
};

class StereoBuffer {
public:
    /// Also silences it.
    void resize(int frames) { storage.resize(2 * frames); }
    int capacity() const { return storage.length() / 2; }
    StereoSpan first(int frames) { return {storage.samples(), storage.samples() + capacity(), frames}; }

private:
    kvSampleBuffer storage;
};

} // namespace Nimb::T7M
