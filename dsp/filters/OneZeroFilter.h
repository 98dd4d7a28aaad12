// The cheapest filter: first-order low-pass and high-pass stages, alone or in series. It belongs to one thread.
#pragma once

#include "dsp/maths/Shapers.h"

#include <algorithm>

namespace Fendrel::Dsp {

enum class OneZeroMode { LowPass, HighPass, BandPass };

template <typename Sample>
class OneZeroFilter {
public:
    /// The cutoff is a share of the sample rate.
    void setCutoff(float cutoffRatio) {
        const float ratio = std::min(cutoffRatio, kHighestRatio);
        gain = ((1.448f * ratio - 3.482f) * ratio + 2.897f) * ratio;
    }

    void reset() { previousInput = lowpassState = highpassState = Sample{}; }
    bool isFinite() const {
        return Dsp::isFinite(previousInput) && Dsp::isFinite(lowpassState) && Dsp::isFinite(highpassState);
    }

    template <OneZeroMode Mode>
    Sample process(Sample signal) {
        if constexpr (Mode != OneZeroMode::LowPass) {
            highpassState = (signal + highpassState - previousInput) * (1.0f - gain);
            previousInput = signal;
            signal = highpassState;
        }
        if constexpr (Mode != OneZeroMode::HighPass) {
            signal = lowpassState = blend(lowpassState, signal, gain);
        }
        return signal;
    }

private:
    /// Past this the gain nears 2, where both stages lose their damping: a full-scale input at half the sample rate
    /// would leave the band-pass more than 80 dB louder, and from a gain of 2 on every mode runs away.
    static constexpr float kHighestRatio = 1.7012f;

    float gain = 0.0f;
    Sample previousInput{};
    Sample lowpassState{};
    Sample highpassState{};
};

} // namespace Fendrel::Dsp
