#pragma once

// The base of every stereo effect module. Its voices write their outputs, which may or may not be their inputs, for any
// count from 1 to the control period. Threads are as for `MvnPlugin`.

#include "dsp/smoothing/CountedRamp.h"
#include "dsp/smoothing/Dezipper.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class MvnEffect : public MvnPlugin {
public:
    static constexpr ModuleKind kKind = ModuleKind::Effect;
    /// The script class from which a type of this kind derives its own, unless a class between has a script class.
    using ScriptedClass = MvnEffect;
    static constexpr int kNumChannels = 2;

    enum : int { kDryWet = kNumBaseParameters, kUnused, kFirstEffectParameter };

    explicit MvnEffect(const ModuleContext& context);

    int getNumInputs() const override { return kNumChannels; }
    int getNumOutputs() const override { return kNumChannels; }

    /// Does not clear the outputs, since they are usually the inputs.
    bool processBlock(float** inputs, float** outputs, int offset, int count) override;
    /// Takes any level, and rebuilds the voices even for the present one.
    void setProcessingLevel(int level) override;

    /// Whether "Bypass" fades the wet signal out and in. The voices of such an effect call `mixDryWet` in every block,
    /// or else `endBypassFade`: the module counts as bypassed only once they have faded it out.
    virtual bool fadesOnBypass() const { return false; }
    void setBypassed(bool shouldBeBypassed) override;
    bool isBypassRequested() const override { return bypassRequested; }

    /// Blends two channels by `amount` and the bypass fade, and moves both on by `count` frames. The pointers are to
    /// the first of those frames; `outputs` may be `dry` or `wet`. Audio thread.
    void mixDryWet(const float* const* dry, const float* const* wet, float* const* outputs, int count,
                   Fendrel::Dsp::Dezipper& amount);
    /// Jumps to the end of the bypass fade. Audio thread, or under the edit lock.
    void endBypassFade();

    bool shouldClearOnTransportStart() const override;
    bool shouldClearOnTransportStop() const override;

protected:
    /// For constructors: adds "clearOnTransportStart" and "clearOnTransportStop" to the settings, and obeys them.
    void addTransportSettings();

    void notifyStructureChanged() override;

private:
    struct TransportOptions;
    enum class FadeJump { None, ToBypassed, ToRunning };

    void followBypassRequest();
    void bypassIfFadedOut();

    const TransportOptions* transportOptions = nullptr;

    // Any thread asks for a change through the atomics; the fade itself is the audio thread's.
    std::atomic<bool> bypassRequested{false};
    std::atomic<FadeJump> fadeJump{FadeJump::None};
    Fendrel::Dsp::CountedRamp bypassFade{1.0f};
    const int bypassFadeFrames;
};

/// Adds a smoothed "Dry/Wet" to a voice. The voice gives `dryWet` its time in `prepare` or `resetDsp`, and its
/// overrides of the operations below call them.
template <typename Base = MvnVoice>
class VoiceWithDryWetDezipper : public Base {
public:
    using Base::Base;

    void handleParameterChange(int index, float value) override {
        if (index == MvnEffect::kDryWet)
            dryWet.setTarget(value);
    }

    void start() override {
        Base::start();
        dryWet.snap();
    }

    void resetDsp() override { dryWet.snapTo(this->getVoiceParameter(MvnEffect::kDryWet)); }

protected:
    Fendrel::Dsp::Dezipper dryWet;
};

} // namespace Mvn
