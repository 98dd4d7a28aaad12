// A diode ladder: four one-poles that load one another, inside a resonance loop. It belongs to one thread.
#pragma once

#include "dsp/filters/quarl/Kit.h"

#include <algorithm>
#include <array>

namespace Quarl {

class DiodeLadderFilter : public LadderOutputs {
public:
    /// How much of the low end that resonance takes away is made up for, from 0 to 1.
    float bassComp = 0.0f;

    void updateCoefficients(const Tuning& tuning) {
        const float g = tuning.integratorGain();
        k = (tuning.resonance - 1.0f) * kLoopGainPerResonance;
        alpha = g / (1.0f + g);

        // Each stage's gain depends on the load of the next, so they are worked out from the last one backwards.
        std::array<float, kNumStages> gains{};
        float nextGain = 0.0f;
        for (int index = kNumStages - 1; index >= 0; --index) {
            DiodeStage& stage = stages[index];
            const float inputGain = kInputGains[index] * g;
            const float load = 1.0f + g - inputGain * nextGain;
            stage.beta = 1.0f / load;
            gains[index] = inputGain / load;
            stage.gamma = 1.0f + gains[index] * nextGain;
            stage.epsilon = nextGain;
            nextGain = gains[index];
        }
        // Each stage's share of the loop is the product of the gains after it, taken from the first of them on.
        float gainProduct = 1.0f;
        for (int index = 0; index < kNumStages; ++index) {
            float weight = 1.0f;
            for (int later = index + 1; later < kNumStages; ++later)
                weight *= gains[later];
            stages[index].feedbackWeight = weight;
            gainProduct *= gains[index];
        }
        inputScale = 1.0f / (gainProduct * k + 1.0f);
    }

    template <int Output>
    Stereo process(Stereo input) {
        std::array<Stereo, kNumStages + 1> feedback{}; // Nothing loads the last stage.
        Stereo sigma;
#pragma GCC unroll 4
        for (int index = 0; index < kNumStages; ++index) {
            feedback[index] = stages[index].beta * stages[index].pole.state;
            sigma += stages[index].feedbackWeight * feedback[index];
        }

        Stereo signal = ((1.0f + k * bassComp) * input - k * sigma) * inputScale;
        Stereo heard;
#pragma GCC unroll 4
        for (int index = 0; index < kNumStages; ++index) {
            DiodeStage& stage = stages[index];
            const Stereo loaded = stage.gamma * signal + feedback[index + 1] + stage.epsilon * feedback[index];
            const Stereo lowpass = stage.pole.lowpass(kInputGains[index] * loaded, alpha);
            signal = isAnalogMatched(Output) ? analogMatched(loaded, lowpass, alpha) : lowpass;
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
            probe.stages[index].pole.state = Stereo(from[index], 0.0f);
        probe.template process<kNumStages>(Stereo(0.0f));
        std::array<float, kNumStages> next{};
        for (int index = 0; index < kNumStages; ++index)
            next[index] = probe.stages[index].pole.state.left();
        return next;
    }

    bool isFinite() const {
        return std::ranges::all_of(stages, [](const DiodeStage& stage) { return stage.pole.isFinite(); });
    }

private:
    struct DiodeStage {
        OnePoleStage pole;
        /// From the state to the stage's feedback output.
        float beta = 0.0f;
        /// The gains of the previous stage's output, and of this stage's own feedback output, at its input.
        float gamma = 1.0f;
        float epsilon = 0.0f;
        /// The share of the feedback output in the resonance loop.
        float feedbackWeight = 1.0f;
    };

    /// The loop gain climbs from 0 at the lowest resonance to 17 at the highest, where the loaded ladder just
    /// oscillates.
    static constexpr float kLoopGainPerResonance = 17.0f / 9.0f;
    static constexpr float kInputGains[kNumStages] = {1.0f, 0.5f, 0.5f, 0.5f};

    std::array<DiodeStage, kNumStages> stages{};
    float alpha = 0.0f;
    /// The resonance feedback, from 0 to 17.
    float k = 0.0f;
    float inputScale = 1.0f;
};

} // namespace Quarl
