// Two resonant Sallen-Key filters side by side, a low-pass and a high-pass. It belongs to one thread.
#pragma once

#include "dsp/filters/quarl/Kit.h"

namespace Quarl {

class Korg35Filter {
public:
    enum : int { kLowPass, kHighPass, kAnalogMatchedLowPass };
    static constexpr const char* kOutputNames[] = {"LPF2", "HPF2", "ANM_LPF2"};

    void updateCoefficients(const Tuning& tuning) {
        const float g = tuning.integratorGain();
        k = (tuning.resonance - 1.0f) * kLoopGainPerResonance + kLowestLoopGain;
        outputGain = k != 0.0f ? 1.0f / k : 1.0f;
        alpha = g * (1.0f / (1.0f + g));
        alpha0 = 1.0f / (alpha * k * alpha + (1.0f - alpha * k));
        lowpassPath.forwardBeta = (1.0f - alpha) * k / (1.0f + g);
        lowpassPath.returnBeta = -1.0f / (1.0f + g);
        highpassPath.forwardBeta = -alpha / (1.0f + g);
        highpassPath.returnBeta = 1.0f / (1.0f + g);
        stateLimit = OnePoleStage::stateLimitFor(tuning);
    }

    /// Each output is scaled back by the loop gain, so its level does not rise with it.
    template <int Output>
    Stereo process(Stereo input) {
        const Stereo softened = analogMatched(input, lowpassPath.entry.boundedLowpass(input, alpha, stateLimit), alpha);
        const Stereo loopInput = lowpassPath.withFeedback(softened) * alpha0;
        const Stereo lowpass = lowpassPath.forward.boundedLowpass(loopInput, alpha, stateLimit);
        const Stereo driven = k * lowpass;
        lowpassPath.returning.boundedLowpass(driven, alpha, stateLimit);

        const Stereo thinned = input - highpassPath.entry.boundedLowpass(input, alpha, stateLimit);
        const Stereo highpass = highpassPath.withFeedback(thinned) * alpha0 * k;
        highpassPath.returning.boundedLowpass(
            highpass - highpassPath.forward.boundedLowpass(highpass, alpha, stateLimit), alpha, stateLimit);

        if constexpr (Output == kLowPass) {
            return outputGain * driven;
        } else if constexpr (Output == kHighPass) {
            return outputGain * highpass;
        } else {
            return outputGain * k * analogMatched(loopInput, lowpass, alpha);
        }
    }

    bool isFinite() const { return lowpassPath.isFinite() && highpassPath.isFinite(); }

private:
    /// One stage before the resonance loop, and two in it that reach its input through their states.
    struct Path {
        OnePoleStage entry;
        OnePoleStage forward;
        OnePoleStage returning;
        float forwardBeta = 0.0f;
        float returnBeta = 0.0f;

        bool isFinite() const { return entry.isFinite() && forward.isFinite() && returning.isFinite(); }

        /// The two feedback terms are added to the input one after the other.
        Stereo withFeedback(Stereo input) const {
            return input + forwardBeta * forward.state + returnBeta * returning.state;
        }
    };

    /// The loop gain climbs from the Butterworth value at the lowest resonance to 2 at the highest, where the loop
    /// just oscillates.
    static constexpr float kLowestLoopGain = 0.707f;
    static constexpr float kLoopGainPerResonance = 0.14366667f;

    Path lowpassPath;
    Path highpassPath;
    float alpha = 0.0f;
    /// The loop gain, from 0.707 to 2.
    float k = 1.0f;
    /// Solves the loop without a delay.
    float alpha0 = 1.0f;
    /// 1 / k.
    float outputGain = 1.0f;
    float stateLimit = OnePoleStage::kStateLimit;
};

} // namespace Quarl
