// The two halves of a crude converter: a sample clock of any period, and a truncating quantiser.
#pragma once

#include "dsp/maths/Clamp.h"

#include <optional>

namespace Nimb::T7M {

class HoldClock {
public:
    void start(float sampleRate) {
        longestPeriod = sampleRate / kLowestRateHz;
        periodFrames = 1.0f;
        phase = 0.5f;
    }
    void setPeriod(float frames) { periodFrames = Fendrel::Dsp::clampTo(frames, 1.0f, longestPeriod); }
    float period() const { return periodFrames; }

    /// Counts one frame. When a sample was due within it, answers how long ago: above 0, and at most 1.
    std::optional<float> advance() {
        phase -= 1.0f;
        if (phase >= 0.0f)
            return std::nullopt;
        const float lateness = -phase;
        phase += periodFrames;
        return lateness;
    }

private:
    static constexpr float kLowestRateHz = 440.0f;

    float longestPeriod = 1.0f;
    float periodFrames = 1.0f;
    float phase = 0.5f;
};

/// The logarithm of the finest quantiser's steps per unit: 23 bits.
constexpr float kFinestQuantiserLogScale = 15.942f;

/// Truncation is towards zero, so this offset keeps its double-width step away from quiet signals.
constexpr float kTruncationOffsetSteps = 100.0f;
/// Below four steps per unit the steps stay a quarter high.
constexpr float kCoarsestStepsPerUnit = 4.0f;
constexpr float kCoarsestStep = 0.25f;

/// `scale` is in steps per unit, and `biasSteps` moves the steps off zero. The coarsest settings keep steps of 0.25.
inline float quantiseWithBias(float sample, float scale, float biasSteps) {
    const float offset = biasSteps + kTruncationOffsetSteps;
    const int steps = Fendrel::Dsp::truncateToInt(scale * sample + offset);
    return (static_cast<float>(steps) - offset) * (scale < kCoarsestStepsPerUnit ? kCoarsestStep : 1.0f / scale);
}

} // namespace Nimb::T7M
