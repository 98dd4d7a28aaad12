// The recent past of a sung line, as the tuning effects search it and cut it up. Audio thread.
#pragma once

#include "effects-library/blocks/SampleBuffer.h"

#include <algorithm>

namespace Nimb::T7M {

/// A ring that holds every sample twice, so that any stretch of it can be read without wrapping.
class UnwrappedRing {
public:
    void resize(int frames) { buffer.resize(frames, frames); }
    int length() const { return buffer.length(); }

    void push(float sample) {
        buffer.position = (buffer.position > 0 ? buffer.position : length()) - 1;
        buffer[buffer.position] = buffer[buffer.position + length()] = sample;
    }
    /// The sample of this age, followed by `length()` ever older ones. A negative age is the newest sample.
    const float* from(int age) const { return buffer.samples() + (buffer.position + std::max(age, 0)) % length(); }

private:
    kvSampleBuffer buffer;
};

class VoiceHistory {
public:
    static constexpr int kDecimation = 4;

    /// Allocates only for a new length.
    void reset(float sampleRate, double seconds);
    void push(float left, float right);

    /// The mono sum without its rumble.
    UnwrappedRing full;
    /// The same, low-passed and at a fraction of the rate.
    UnwrappedRing decimated;

private:
    struct Filters {
        float highPassCoefficient = 0.0f;
        float lowPassCoefficient = 0.0f;
        float highPassStates[2] = {};
        float lowPassStates[2] = {};
        float sum = 0.0f;
        int summed = 0;
    };

    Filters filters;
};

} // namespace Nimb::T7M
