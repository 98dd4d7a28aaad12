// The coefficients and the integrator step of a trapezoidal state-variable filter. Any thread.
#pragma once

#include "dsp/maths/Units.h"
#include "dsp/maths/VSimd.h"

namespace Fendrel::Dsp {

/// Nothing is clamped here. `Oversampling` is the number of steps that the filter takes for each frame.
struct SvfCoefficients {
    float a2 = 0.0f;
    float a1MinusOne = 0.0f;
    float a3 = 0.0f;
    float damping = 2.0f;

    template <int Oversampling>
    static SvfCoefficients computeExact(float cutoffRatio, float resonance) {
        const float angle = cutoffRatio * (1.0f / Oversampling) * kPi;
        return fromAngle(std::sin(angle), std::cos(angle), resonance);
    }

    /// Without calls or branches, for use on every frame. It holds up to half the oversampled rate.
    template <int Oversampling>
    static SvfCoefficients computeApproximate(float cutoffRatio, float resonance) {
        const float ratio = cutoffRatio * (1.0f / Oversampling);
        const float square = (ratio * 4.0f) * ratio;
        const float sine = (kPi - (1.2831855f - square * 0.14159274f) * square) * ratio;
        const float cosine = 1.0f - (1.2146018f - square * 0.21460181f) * square;
        return fromAngle(sine, cosine, resonance);
    }

    template <int Oversampling, bool Approximate>
    static SvfCoefficients compute(float cutoffRatio, float resonance) {
        return Approximate ? computeApproximate<Oversampling>(cutoffRatio, resonance)
                           : computeExact<Oversampling>(cutoffRatio, resonance);
    }

private:
    /// Working from sine and cosine avoids the tangent, which has no bound at half the rate.
    static SvfCoefficients fromAngle(float sine, float cosine, float resonance) {
        const float damping = 2.0f - (resonance + resonance);
        const float bandTerm = cosine * (sine + sine);
        const float lowTerm = (sine + sine) * sine;
        const float scale = 1.0f / (damping * bandTerm + 2.0f);
        return {scale * bandTerm, (-lowTerm - damping * bandTerm) * scale, lowTerm * scale, damping};
    }
};

/// The two integrator states of one stage.
template <typename Sample>
struct SvfStage {
    struct Outputs {
        Sample band, low;
    };

    Sample band{};
    Sample low{};

    /// `difference` is the stage's input minus `low`, plus any feedback.
    Outputs step(const SvfCoefficients& coefficients, Sample difference) {
        const Sample bandChange = coefficients.a2 * difference + coefficients.a1MinusOne * band;
        const Sample lowChange = coefficients.a3 * difference + coefficients.a2 * band;
        const Outputs outputs{band + bandChange, low + lowChange};
        band += bandChange + bandChange;
        low += lowChange + lowChange;
        return outputs;
    }

    bool isFinite() const { return Dsp::isFinite(band) && Dsp::isFinite(low); }
};

} // namespace Fendrel::Dsp
