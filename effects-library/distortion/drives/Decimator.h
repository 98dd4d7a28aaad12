// Lowers the sample rate, moved by an LFO and the envelope, and the bit depth; with or without aliasing.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/Ballistics.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/blocks/generators/ControlLfo.h"
#include "effects-library/distortion/drives/BandLimitedSteps.h"
#include "effects-library/distortion/drives/HoldAndQuantise.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

// One hold clock and one held stereo sample serve both channels, so left and right share their
// timing. The filters and the DC blocker carry stereo state too, while the band-limited steps are
// kept separately for left and right.
class Decimator final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    // applyParameter takes its index as a plain int, so the order here matters. kParameterCount
    // has to stay last: counting from 0, it comes out at 17, the number of parameters before it.
    enum Parameter {
        kBitDepth,
        kClip,
        kRectify,
        kNoise,
        kSampleRate,
        kAntiAlias,
        kPreFilter,
        kPostFilter,
        kLfoSync,
        kLfoRate,
        kLfoWave,
        kLfoDepth,
        kEnvAttack,
        kEnvRelease,
        kEnvDepth,
        kMix,
        kDcBias,
        kParameterCount
    };

    Decimator(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Four poles, with a gain of 2.
    struct SteepLowpass {
        // The coefficient arrives with the call and the struct stores none, so one type can serve
        // the pre-filter and the post-filter at different tunings.
        Stereo process(Stereo input, float coefficient);

        ChamberlinFilter<Stereo> first;
        ChamberlinFilter<Stereo> second;
    };
    struct AntiAliasState {
        SteepLowpass preFilter;
        SteepLowpass postFilter;
        Stereo previousFiltered;
        Stereo previousCrushed;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyLfoSettings();
    void tuneFilters();
    void followLevel(Stereo input);
    void modulateRate();
    // Being const, it can read the ramps but not move them on; that has to happen outside it.
    Stereo crush(Stereo sample, float inputGain) const;
    Stereo holdWithAliasing(Stereo input);
    Stereo holdBandLimited(Stereo input);
    template <bool AntiAlias>
    void render(const StereoBlock& block, bool ramping);

    ControlTicker ticker;
    ControlLfo lfo;
    Follower envelope;
    float peak = 0.0f;
    float lfoDepth = 0.0f;
    float envelopeDepth = 0.0f;
    // In logarithms a sum is a ratio: adding 0.693 doubles the period, whatever it was.
    float logHoldPeriod = 0.0f;
    HoldClock holdClock;
    Stereo held;

    RampedValue mix;
    RampedValue clipGain;
    RampedValue clipScale;
    RampedValue rectify;
    RampedValue bitScale;
    float noiseAmount = 0.0f;
    float biasSteps = 0.0f;
    bool clipStageOn = false;

    bool antiAlias = false;
    float preScale = 0.0f;
    float postScale = 0.0f;
    float preCoefficient = 0.0f;
    float postCoefficient = 0.0f;
    AntiAliasState antiAliasState;
    BandLimitedSteps leftSteps;
    BandLimitedSteps rightSteps;

    OnePoleState<Stereo> dcBlocker;
    float dcCoefficient = 0.0f;
};

} // namespace Nimb::T7M
