// A granular pitch layer: eight windowed grains that read the last 0.75 s of the input from random places.
#pragma once

#include "effects-library/blocks/SampleBuffer.h"

#include <array>

namespace Nimb::T7M {

class GrainShifter {
public:
    /// Each grain takes these over when it starts.
    struct Settings {
        int grainFrames = 100;
        float pitchRatio = 2.0f;
        /// 0 to 1: moves the window's peak from early to late.
        float skew = 0.5f;
        /// 0 to 1: the window's height.
        float shape = 1.0f;
    };

    /// Silences the ring and starts all the grains anew.
    void prepare(float sampleRate);
    float process(float input, float feedback);

    Settings settings;

private:
    struct Grain {
        float nextWindow();

        float position = 0.0f;
        int waitFrames = 0;
        float phase = 0.0f;
        float phaseStep = 0.0f;
        Settings settings;
    };

    Grain startGrain() const;

    kvSampleBuffer ring;
    float longestWaitFrames = 0.0f;
    std::array<Grain, 8> grains{};
};

} // namespace Nimb::T7M
