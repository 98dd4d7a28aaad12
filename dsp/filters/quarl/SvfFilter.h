// A two-pole state-variable filter whose integrators saturate. It belongs to one thread.
#pragma once

#include "dsp/filters/quarl/Kit.h"

namespace Quarl {

class SvfFilter {
public:
    static constexpr const char* kOutputNames[] = {"LPF2", "HPF2", "BPF2", "BSF2", "ANM_LPF2"};

    void updateCoefficients(const Tuning& tuning) {
        const float q = (tuning.resonance - 1.0f) * kQPerResonance + kLowestQ;
        const float damping = 1.0f / q;
        const float nyquistOverCutoff = (tuning.sampleRate * 0.5f) / tuning.cutoffHz;
        g = tuning.integratorGainInFloat();
        alpha0 = 1.0f / (damping * g + 1.0f + g * g);
        rho = q > kHighestDampedQ ? g : damping + g;
        sigma = 1.0f / (g * nyquistOverCutoff * nyquistOverCutoff);
    }

    /// With `SemSaturation` the saturator is a hyperbolic tangent, without it a cubic.
    template <int Output, bool SemSaturation>
    Stereo process(Stereo input) {
        const Stereo previousBandState = bandState;
        const Stereo highpass = alpha0 * (input - rho * bandState - lowState);
        const Stereo bandpass = saturate<SemSaturation>(g * highpass + bandState);
        const Stereo lowpass = saturate<SemSaturation>(g * bandpass + lowState);
        bandState = g * highpass + bandpass;
        lowState = g * bandpass + lowpass;

        const Stereo outputs[] = {lowpass, highpass, bandpass, lowpass + highpass, lowpass + sigma * previousBandState};
        return outputs[Output];
    }

    bool isFinite() const { return Fendrel::Dsp::isFinite(bandState) && Fendrel::Dsp::isFinite(lowState); }

private:
    /// Q climbs from the Butterworth value at the lowest resonance to about 25.5 at the highest.
    static constexpr float kLowestQ = 0.707f;
    static constexpr float kQPerResonance = 2.7555554f;
    /// Above it only the saturators stop the ringing.
    static constexpr float kHighestDampedQ = 24.9f;

    template <bool SemSaturation>
    static Stereo saturate(Stereo signal) {
        if constexpr (SemSaturation) {
            return {std::tanh(signal.left()), std::tanh(signal.right())};
        } else {
            return Fendrel::Dsp::cubicSoftClip(signal);
        }
    }

    Stereo bandState;
    Stereo lowState;
    /// The integrator gain.
    float g = 0.0f;
    /// The weights of the band state in the high-pass, and in the ANM output.
    float rho = 1.0f;
    float sigma = 1.0f;
    /// Solves the loop without a delay.
    float alpha0 = 1.0f;
};

} // namespace Quarl
