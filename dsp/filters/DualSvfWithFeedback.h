// Two state-variable stages in series, whose second band output feeds the first. The band states saturate, which bounds
// the resonance. It belongs to the thread that renders.
#pragma once

#include "dsp/filters/SvfCoefficients.h"
#include "dsp/maths/Shapers.h"

namespace Fendrel::Dsp {

enum class DualSvfMode { LowPass, HighPass, BandPass };

/// The highest cutoff at which the loop stays bounded, as a share of the oversampled rate, for any input and any
/// resonance up to 1 at 12 dB and up to 0.7 at 24 dB. Above half the rate the cosine turns negative and every mode
/// runs away, even from a faint click. The high-pass feeds its own input back, so loud input at full resonance makes it
/// run away lower down: just above these values, whatever the oversampling. The polynomials reach that point a little
/// lower than the sine and cosine.
constexpr float highestStableCutoff(DualSvfMode mode, bool twelveDb, bool approximate) {
    if (mode != DualSvfMode::HighPass)
        return 0.5f;
    if (twelveDb)
        return approximate ? 0.3575f : 0.3585f;
    return approximate ? 0.444f : 0.4445f;
}

template <typename Sample, int Oversampling>
class DualSvfWithFeedback {
public:
    void clearState() { *this = {}; }
    bool isFinite() const { return stage1.isFinite() && stage2.isFinite() && Dsp::isFinite(feedback); }

    /// One frame. The input is held for its steps and the last step is heard, with no filter on either side.
    template <DualSvfMode Mode, bool TwelveDb>
    Sample process(const SvfCoefficients& coefficients, Sample input) {
        Sample output{};
        for (int step = 0; step < Oversampling; ++step) {
            const auto first = stepStage(stage1, coefficients, (input - stage1.low) + feedback);
            const Sample twoPole = tap<Mode>(first, input, coefficients.damping);
            // At 12 dB the second stage is not heard, but it still makes the feedback.
            const auto second = stepStage(stage2, coefficients, twoPole - stage2.low);
            feedback = second.band;
            output = TwelveDb ? twoPole : tap<Mode>(second, twoPole, coefficients.damping);
        }
        return output;
    }

private:
    using Stage = SvfStage<Sample>;
    using Outputs = typename Stage::Outputs;

    static constexpr float kKneeHalfWidth = 0.25f;

    static Outputs stepStage(Stage& stage, const SvfCoefficients& coefficients, Sample difference) {
        const Outputs outputs = stage.step(coefficients, difference);
        stage.band = kneeSoftClip(stage.band, kKneeHalfWidth);
        return outputs;
    }

    /// `input` is that of the stage, without the feedback.
    template <DualSvfMode Mode>
    static Sample tap(const Outputs& outputs, Sample input, float damping) {
        if constexpr (Mode == DualSvfMode::HighPass)
            return (input - damping * outputs.band) - outputs.low;
        else
            return Mode == DualSvfMode::LowPass ? outputs.low : outputs.band;
    }

    Stage stage1;
    Stage stage2;
    Sample feedback{};
};

} // namespace Fendrel::Dsp
