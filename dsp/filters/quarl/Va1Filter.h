// A single one-pole, with its four outputs. It belongs to one thread.
#pragma once

#include "dsp/filters/quarl/Kit.h"

namespace Quarl {

// Each frame steps the one stage once and derives the other outputs from its low-pass and the
// input.
class Va1Filter {
public:
    static constexpr const char* kOutputNames[] = {"LPF1", "HPF1", "APF1", "ANM_LPF1"};

    void updateCoefficients(const Tuning& tuning) {
        const float g = tuning.integratorGainInFloat();
        // A gain of 1 gives 0.5; resonance plays no part.
        alpha = g / (1.0f + g);
    }

    template <int Output>
    Stereo process(Stereo input) {
        const Stereo lowpass = stage.lowpass(input, alpha);
        const Stereo highpass = input - lowpass;
        // In the order of `kOutputNames`. Input 1 with low-pass 0.75 gives high-pass 0.25 and
        // all-pass 0.5.
        const Stereo outputs[] = {lowpass, highpass, lowpass - highpass, analogMatched(input, lowpass, alpha)};
        return outputs[Output];
    }

    bool isFinite() const { return stage.isFinite(); }

private:
    OnePoleStage stage;
    float alpha = 0.0f;
};

} // namespace Quarl
