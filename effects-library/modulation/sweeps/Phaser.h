// A stereo phaser of 2 to 8 allpass stages, with feedback through a low cut and tempo sync. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/sweeps/SweepParts.h"

#include <array>

namespace Nimb::T7M {

class Phaser final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kSync,
        kRate,
        kDepth,
        kFeedback,
        kLowCut,
        kCentre,
        kPoles,
        kLfoWave,
        kOffset,
        kMix,
        kParameterCount
    };

    Phaser(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    /// First-order allpass stages in series, all with the same pole.
    class AllpassChain {
    public:
        template <int Stages>
        Stereo process(Stereo input, Stereo pole);
        void clearBeyond(int stages);

    private:
        /// The last input of each stage, which is also the last output of the one before.
        std::array<Stereo, 9> history;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateRate();
    float lockedPhase() const;
    float angleAt(float phase) const;
    void stepSweep(float phaseStep);
    template <int Stages>
    void render(const StereoBlock& block, float phaseStep);

    SyncableLfo lfo;
    /// The LFO's step at each control update; `lfo` keeps the step of a frame for the blocks that are skipped.
    float controlIncrement = 0.0f;
    int controlInterval = 1;
    int controlCountdown = 1;
    int stages = 0;
    float shape = 0.0f;
    /// The natural logarithms of the sweep's span and of the angle at its bottom, in radians per sample.
    float depthLog = 0.0f;
    float logOffset = 0.0f;
    SweptPole pole;
    /// With 2 and 4 stages the input is phased once more before the loop, which deepens the few notches.
    AllpassChain leadChain;
    AllpassChain loopChain;
    Stereo loopReturn;
    Stereo lowCutState;
    float lowCutCoefficient = 0.0f;
    NotchMix mix;
    RampedValue leadMix;
    RampedValue feedback;
    RampedValue phaseOffset;
};

} // namespace Nimb::T7M
