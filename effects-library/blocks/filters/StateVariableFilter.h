// Eight state-variable filter stages with one tuning. Their users choose which are channels and which are in series.
#pragma once

#include "effects-library/framework/Levels.h"

#include <array>

namespace Nimb::T7M {

class kvStateVariableFilter {
public:
    /// Clears the stages and returns to mode 1, but keeps the tuning.
    void reset();
    /// 0 to 6. The mode shapes the next tuning: the damping law, and the compensation near the top of the range.
    void setMode(int newMode) { mode = newMode >= 0 && newMode <= 6 ? newMode : 0; }
    /// `cutoff` is a fraction of the rate at which the stages run; `resonance` is 0..1.
    void setCutoffAndResonance(float cutoff, float resonance);

    /// One step of a stage as a high-pass. Its passband gain is 2.
    float highpass(int stageIndex, float input) {
        Stage& stage = stages[stageIndex];
        const float high = integrate(stage, input, input - stage.low - damping * stage.band + stage.previousInput);
        return stage.smoothedHigh += (high - stage.smoothedHigh) * (kHighpassSmoothingTop - smoothing);
    }

    /// One step of a stage as a low-pass followed by two more poles at the cutoff. Its passband gain is 2.
    float steepLowpass(int stageIndex, float input) {
        Stage& stage = stages[stageIndex];
        stage.smoothedSlope += smoothing * (stage.low - stage.smoothedLow - stage.smoothedSlope);
        integrate(stage, input, input + stage.previousInput - stage.low - damping * stage.band);
        return stage.smoothedLow += smoothing * stage.smoothedSlope;
    }

    struct Stage {
        float previousInput = 0.0f;
        float low = 0.0f;
        float band = 0.0f;
        float smoothedHigh = 0.0f;
        float smoothedLow = 0.0f;
        float smoothedSlope = 0.0f;
    };
    std::array<Stage, 8> stages;

    /// The coefficients of the first and the second integrator.
    float frequency = 0.0f;
    float frequency2 = 0.0f;
    float damping = 0.0f;
    float smoothing = 0.0f;

private:
    static constexpr float kLimiterAtRest = 1e-8f;
    /// The high-pass output's smoothing falls from 1.9 as the cutoff rises.
    static constexpr float kHighpassSmoothingTop = 1.9f;

    /// Runs the integrators from the high-pass node and answers it. The outputs sum that node in different orders:
    /// the high-pass adds the previous input after taking away the states, the steep low-pass before.
    float integrate(Stage& stage, float input, float high) const {
        stage.band += high * frequency;
        stage.low += stage.band * frequency2;
        stage.previousInput = input + kAntiDenormal;
        return high;
    }
    void restrainResonance();
    void keepStable();

    int mode = 1;
    float limiter = kLimiterAtRest;
};

} // namespace Nimb::T7M
