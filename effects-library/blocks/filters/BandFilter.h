// A high cut and a low cut of 6 dB per octave each, as the feedback paths of delays and reverbs use them.
#pragma once

#include "effects-library/framework/OnePoleCoefficient.h"

#include <algorithm>

namespace Nimb::T7M {

struct kvBandFilter {
    float lowState = 0.0f;
    float highState = 0.0f;
    /// 0 switches the low cut off.
    float lowCutCoefficient = 0.0f;
    /// 1 switches the high cut off. Above half the sample rate it is held at 1: past it the high cut would lift the
    /// treble of the loop it sits in until that runs away.
    float highCutCoefficient = 1.0f;

    /// From the frequency times the sample period.
    void setLowCut(float frequencyHz, float inverseSampleRate) {
        lowCutCoefficient = onePoleCoefficient(frequencyHz * inverseSampleRate);
    }
    void setHighCut(float frequencyHz, float inverseSampleRate) {
        highCutCoefficient = std::min(onePoleCoefficient(frequencyHz * inverseSampleRate), kLargestUnityGainOnePole);
    }
    /// From the frequency over the sample rate, which in float can differ from the above in the last bit.
    void setLowCutOverRate(float frequencyHz, float sampleRate) {
        lowCutCoefficient = onePoleCoefficient(frequencyHz / sampleRate);
    }
    void setHighCutOverRate(float frequencyHz, float sampleRate) {
        highCutCoefficient = std::min(onePoleCoefficient(frequencyHz / sampleRate), kLargestUnityGainOnePole);
    }
    /// Keeps the tuning.
    void reset() { lowState = highState = 0.0f; }

    float process(float input) {
        highState += (input - highState) * highCutCoefficient;
        lowState += (highState - lowState) * lowCutCoefficient;
        return highState - lowState;
    }
};

} // namespace Nimb::T7M
