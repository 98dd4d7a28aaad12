// A stereo low-pass that closes down to just above the highest octave in which the signal exceeds a threshold.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/filters/Biquad.h"

#include <array>

namespace Nimb::T7M {

class DenoiseFilter {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    void prepare(float newSampleRate);
    void setThreshold(float level) { threshold = baseThreshold = level; }
    /// Silences the filters and their followers.
    void clear();
    /// Returns to the highest cutoff at once.
    void openFully();

    /// Filters `input` with the cutoff that `key` calls for.
    Stereo process(Stereo input, float key);

private:
    /// Keeps a share of its distance to the input: the attack share while it is below, the release share otherwise.
    struct LevelFollower {
        float process(float input) {
            return value = (value - input) * (value < input ? attackRetention : releaseRetention) + input;
        }

        float attackRetention = 0.0f;
        float releaseRetention = 0.0f;
        float value = 0.0f;
    };

    struct Band {
        kvBiquad highpass;
        LevelFollower level;
    };

    float cutoffFor(float key);
    void tuneTo(float newCutoffHz);

    std::array<Band, 6> bands;
    float sampleRate = 44100.0f;
    float baseThreshold = 0.0f;
    /// Below the base after the filter has opened and above it after it has closed, so that it does not chatter.
    float threshold = 0.0f;
    float openingCoefficient = 0.0f;
    float closingCoefficient = 0.0f;
    float glideCoefficient = 0.0f;
    float targetCutoffHz = 0.0f;
    float cutoffHz = 0.0f;
    float pole = 0.0f;
    Stereo state;
};

} // namespace Nimb::T7M
