// A reverb for sound design: pitch shifters in front of a modulated network, rhythmic animation behind it, and an echo
// and a compressor that can move along the chain.
#pragma once

#include "effects-library/reverbs/animated/AnimatedReverbEngine.h"
#include "effects-library/reverbs/animated/Animator.h"
#include "effects-library/reverbs/animated/Delays.h"
#include "effects-library/reverbs/animated/Dynamics.h"
#include "effects-library/reverbs/animated/PitchSection.h"
#include "effects-library/reverbs/animated/WetEqualizer.h"

namespace Nimb::T7M {

class AnimatedReverb final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kPitchOn,
        kPitchAlgorithm,
        kPitchMode,
        kPitchDepth,
        kSpaceMode,
        kSpaceDamp,
        kSpaceTime,
        kSpacePreDelay,
        kEqLow,
        kEqHigh,
        kHighPass,
        kLowPass,
        kModOn,
        kModRate,
        kModDepth,
        kModStages,
        kDelayOn,
        kDelayTime,
        kDelayFeedback,
        kDelayMix,
        kDelaySync,
        kDelayInput,
        kDelayCross,
        kAnimationOn,
        kAnimationMode,
        kAnimationInv,
        kAnimationRate,
        kAnimationSync,
        kAnimationDepth,
        kAnimationColour,
        kAnimationBalance,
        kAnimationSmooth,
        kLfoOn,
        kLfoTarget1,
        kLfoTarget2,
        kLfoDepth1,
        kLfoDepth2,
        kLfoInv1,
        kLfoInv2,
        kLfoRate,
        kLfoNotes,
        kLfoTrigger,
        kLfoThreshold,
        kCompOn,
        kCompAttack,
        kCompRelease,
        kCompDepth,
        kCompRouting,
        kMix,
        kWidth,
        kOutput,
        kParameterCount,
    };

    AnimatedReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    void idle() override;
    /// `kOutputLeftQuery`, `kOutputRightQuery`: the output meters. `kPluckQuery`: the strength of the input's
    /// transients. `kTriggerQuery`: the trigger light.
    kvData getData(int code) override;

private:
    using Dynamics = AnimatedReverbSections::Dynamics;
    using Echo = AnimatedReverbSections::Echo;
    using Lfo = AnimatedReverbSections::Lfo;
    using Timing = AnimatedReverbSections::Timing;

    // From the parameters to the sections, in AnimatedReverbParameters.cpp.
    void applyParameter(int index, float value) override;
    void applyToSpace(int index, float value);
    void applyToEcho(int index, float value);
    void applyToAnimation(int index, float value);
    void applyToLfo(int index, float value);
    void applyToOutput(int index, float value);
    void updateEchoLength();
    /// Takes the tempo of the host record, and the beat's length at this rate.
    void takeHostTiming();
    /// Hands the six targets of the LFO their values for a block.
    void updateControls();
    /// As above once, on the way through `init`.
    void prepareControls();
    // The targets, each the base value of its parameter moved by the LFO.
    float modulated(Lfo::Target target, Parameter base, Parameter section, float whileOff) const;
    void controlAnimationDepth();
    void controlAnimationRate();
    void controlAnimationBalance();
    void controlSway();
    void controlPitch();
    bool isOn(Parameter toggle) const { return getParameter(toggle) > 0.5f; }
    /// The value of an amount, or 0 while its section is off.
    float amountOf(Parameter amount, Parameter toggle) const { return isOn(toggle) ? getParameter(amount) : 0.0f; }

    // The signal chain, in AnimatedReverb.cpp.
    void prepare() override;
    void snapSections();
    void render(const StereoBlock& block, const Timing& timing);
    void runEchoAt(Echo::Routing point, StereoSpan signal, StereoSpan repeats);
    void applyWidthAndWetLevel(StereoSpan wet);
    void applyOutputGain(StereoSpan output);

    /// As of `init` or the last change of tempo.
    Timing hostTiming;
    StereoBuffer wetBuffer;
    /// The repeats of an echo in front of the network, which go round it.
    StereoBuffer bypassBuffer;
    AnimatedReverbSections::TransientDetector detector;
    Lfo lfo;
    AnimatedReverbSections::PitchSection pitch;
    AnimatedReverbEngine network;
    AnimatedReverbSections::PreDelay preDelay;
    AnimatedReverbSections::WetEqualizer equalizer;
    AnimatedReverbSections::Animator animator;
    Echo echo;
    Dynamics dynamics;
    RampedValue mix;
    RampedValue width;
    RampedValue outputGain;
    StereoPeakHold outputPeaks;
};

} // namespace Nimb::T7M
