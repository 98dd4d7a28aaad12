// Models of four classic phaser circuits: three of four stages, and one of six. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/sweeps/SweepParts.h"

#include <array>

namespace Nimb::T7M {

class VintagePhaser final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kFeedback, kOffset, kOffsetType, kModel, kMix, kParameterCount };

    VintagePhaser(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    enum class Model { vibe, stone, ninety, tron };

    /// The ends of the sweep are on the scale of `phaserAngle`.
    struct Circuit {
        float top = 0.0f;
        float bottom = 0.0f;
        /// The frequency of every second stage, against that of the others.
        float stageRatio = 1.0f;
    };

    struct AllpassStage {
        Stereo process(Stereo input, Stereo pole) {
            const Stereo output = state - pole * input;
            state = input + pole * output;
            return output;
        }

        Stereo state;
    };

    static Circuit circuitFor(Model model, float depth);

    void prepare() override;
    void applyParameter(int index, float value) override;
    void settle();
    float angleAt(float phase) const;
    void stepSweep();
    Stereo processFourStages(Stereo input);
    Stereo processSixStages(Stereo input);
    template <Stereo (VintagePhaser::*processStages)(Stereo)>
    void render(const StereoBlock& block, RampedValue& feedback);

    Model model = Model::stone;
    Circuit circuit;
    /// The natural logarithms of the stages' angle, in radians per sample, at the top of the sweep and of the factor
    /// that the whole sweep takes off it.
    float sweepTopLog = 0.0f;
    float sweepDepthLog = 0.0f;
    int controlCountdown = 1;
    /// The right channel has a rate of its own, in place of a phase offset.
    bool offsetRate = false;
    float leftPhase = 0.0f;
    float rightPhase = 0.0f;
    float leftPhaseStep = 0.0f;
    float rightPhaseStep = 0.0f;
    RampedValue phaseOffset;
    SweptPole firstPole;
    SweptPole secondPole;
    std::array<AllpassStage, 6> stages;
    Stereo loopReturn;
    Stereo highPassState;
    float highPassCoefficient = 0.0f;
    /// The four-stage feedback before a model narrows its range.
    float fullFeedback = 0.0f;
    RampedValue fourStageFeedback;
    RampedValue sixStageFeedback;
    NotchMix mix;
};

} // namespace Nimb::T7M
