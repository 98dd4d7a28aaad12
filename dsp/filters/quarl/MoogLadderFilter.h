// A linear transistor ladder: four equal one-poles inside a resonance loop. It belongs to one thread.
#pragma once

#include "dsp/filters/quarl/Kit.h"

#include <algorithm>
#include <array>

namespace Quarl {

class MoogLadderFilter : public LadderOutputs {
public:
    /// How much of the low end that resonance takes away is made up for, from 0 to 1.
    float bassComp = 0.0f;

    void updateCoefficients(const Tuning& tuning) {
        const float g = tuning.integratorGain();
        k = (tuning.resonance - 1.0f) * kLoopGainPerResonance;
        alpha = g / (1.0f + g);
        alpha0 = 1.0f / (alpha * k * alpha * alpha * alpha + 1.0f);

        float beta = 1.0f / (1.0f + g);
        for (int index = kNumStages - 1; index >= 0; --index) {
            betas[index] = beta;
            beta *= alpha;
        }
        stateLimit = OnePoleStage::stateLimitFor(tuning);
    }

    template <int Output>
    Stereo process(Stereo input) {
        Stereo sigma;
#pragma GCC unroll 4
        for (int index = 0; index < kNumStages; ++index) {
            sigma += betas[index] * stages[index].state;
        }

        Stereo signal = ((1.0f + k * bassComp) * input - k * sigma) * alpha0;
        Stereo heard;
#pragma GCC unroll 4
        for (int index = 0; index < kNumStages; ++index) {
            const Stereo lowpass = stages[index].boundedLowpass(signal, alpha, stateLimit);
            signal = isAnalogMatched(Output) ? analogMatched(signal, lowpass, alpha) : lowpass;
            if (index == stageOf(Output)) {
                heard = signal;
            }
        }
        return heard;
    }

    /// The left states after one frame of the "ANM" chain without input, from the left states `from`.
    std::array<float, kNumStages> analogMatchedFrame(const std::array<float, kNumStages>& from) const {
        auto probe = *this;
        for (int index = 0; index < kNumStages; ++index)
            probe.stages[index].state = Stereo(from[index], 0.0f);
        probe.template process<kNumStages>(Stereo(0.0f));
        std::array<float, kNumStages> next{};
        for (int index = 0; index < kNumStages; ++index)
            next[index] = probe.stages[index].state.left();
        return next;
    }

    bool isFinite() const {
        return std::ranges::all_of(stages, &OnePoleStage::isFinite);
    }

private:
    /// The feedback climbs from 0 at the lowest resonance to 4 at the highest, where four equal poles just oscillate.
    static constexpr float kLoopGainPerResonance = 4.0f / 9.0f;

    std::array<OnePoleStage, kNumStages> stages{};
    /// What each state adds to the last stage's output.
    std::array<float, kNumStages> betas{};
    float alpha = 0.0f;
    /// The resonance feedback, from 0 to 4.
    float k = 0.0f;
    /// Solves the loop without a delay.
    float alpha0 = 1.0f;
    float stateLimit = OnePoleStage::kStateLimit;
};

} // namespace Quarl
