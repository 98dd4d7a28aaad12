// Runs one band of the input through up to three saturators. Each of its nine models is a set of values for the hidden
// parameters. Audio thread.
#pragma once

#include "effects-library/distortion/lofi/Countdown.h"
#include "effects-library/distortion/lofi/profiled/SaturationStage.h"

namespace Nimb::T7M {

class ProfiledDistortion final : public T7Effect {
public:
    /// The parameters of a stage, counted from its first. The third stage has its threshold elsewhere.
    enum StageParameter { kOn, kDrive, kSoft, kBias, kCompensation, kLowpass, kVolume, kThreshold };
    /// Likewise those of a shelf.
    enum ShelfParameter { kShelfFrequency, kShelfGain, kShelfQ, kShelfParameterCount };

    enum Parameter {
        kDepth,
        kVary,
        kModel,
        kMix,
        kInputHighpass,
        kInputLowpass,
        kSmooth,
        kDepthOffset,
        kStage1,
        kStage2 = 17,
        kStage3 = 26,
        kPreLowShelf = 33,
        kPreHighShelf = 36,
        kPostLowShelf = 39,
        kPostHighShelf = 42,
        kStage3Threshold = 45,
        kStage3Mode,
        kSineStereo,
        kLowShelfLink,
        kDifferentiatorFrequency,
        kOutputGain = 55,
        kDcFrequency,
        kLowpassQ,
        kAddedLowsFrequency,
        kAddedLowsGain,
        kIntegratorLeak,
        kOversample,
        kWriteAction = 71,
        kParameterCount,
    };

    ProfiledDistortion(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Character = SaturationStage::Character;

    /// A saturator and the filters that clean up after it.
    struct Stage {
        Stereo soften(Stereo input) { return hasLowpass ? filterFrame(lowpass, input) : input; }

        SaturationStage saturator;
        OnePoleState<Stereo> dcFilter;
        kvBiquad lowpass;
        bool hasLowpass = false;
    };

    struct Shelf {
        void tuneAsLow(float share, float sampleRate, bool loadNow);
        void tuneAsHigh(float sampleRate, bool loadNow);

        float frequencyHz = 1000.0f;
        float gainDb = 0.0f;
        float q = 1.0f;
        kvBiquad filter;
    };

    /// Adds a square wave that follows the signal's sign and envelope.
    struct Diodes {
        void reset(float sampleRate);
        Stereo process(Stereo input);

        kvBiquad highpass;
        Stereo envelope;
        Stereo envelopeCoefficients;
        OnePoleState<Stereo> fundamental;
        float fundamentalCoefficient = 0.0f;
        OnePoleState<Stereo> lowCut;
        float lowCutCoefficient = 0.0f;
        OnePoleState<Stereo> highCut;
        float highCutCoefficient = 0.0f;
    };

    /// A change of model fades out, rests for a few blocks, loads, and fades in.
    enum class SwitchState { running, fadingOut, resting, fadingIn };

    void prepare() override;
    void resetFilters();
    void applyParameter(int index, float value) override;
    /// The one-pole coefficient of a profile's corner. At low sample rates a corner past half the rate is held at 1,
    /// where the smoother and the low cuts would start to lift the highs and the integrator's leak would turn negative.
    float profileCoefficient(float frequencyHz) const;
    void applyStageParameter(Stage& stage, int parameter, float value, float plain);
    void applyShelfParameter(int index, float plain);
    void tuneStageLowpasses(bool loadNow);
    void tuneLowShelves(float share, bool loadNow);
    void aimGains();
    void updateCoefficients(float driveTarget);
    void skipSilence();

    void loadActiveModel();
    void startFade(SwitchState state, float seconds);
    void advanceFade();

    void advanceControls();
    template <Character character>
    Stereo saturate(Stereo input);
    template <Character character>
    Stereo processLastStage(Stereo input, float blockDrive);
    template <Character character>
    void render(const StereoBlock& block);

    Stage& lastStage() { return stages.back(); }

    kvBiquad inputHighpass;
    RampedValue inputHighpassHz;
    RampedValue highpassBypass;
    kvBiquad inputLowpass;
    RampedValue inputLowpassHz;

    std::array<Stage, 3> stages;
    float dcCoefficient = 0.0f;
    Shelf preLowShelf;
    Shelf preHighShelf;
    Shelf postLowShelf;
    Shelf postHighShelf;
    Diodes diodes;
    bool modelAllowsOversampling = false;
    bool isOversampling = false;

    OnePoleState<Stereo> smoother;
    RampedValue smootherCoefficient;
    float outputGain = 0.0f;
    OnePoleState<Stereo> addedLows;
    float addedLowsCoefficient = 0.0f;
    float addedLowsGain = 0.0f;
    float mix = 0.0f;

    RampedValue depth;
    /// Glides to `drivingDepth`.
    RampedValue drive;
    /// The depth times `varyFactor` as they stood at the end of the last frame.
    float drivingDepth = 0.0f;
    float varyAmount = 0.0f;
    float varyFactor = 1.0f;
    int framesToNextVariation = 1;

    Countdown controlTick;
    float controlGlide = 0.0f;
    float gainGlide = 0.0f;
    bool lowShelvesAreStale = false;
    bool gainsAreStale = false;

    int requestedModel = 0;
    int activeModel = 0;
    SwitchState switchState = SwitchState::running;
    int restingBlocks = 0;
    float fadeGain = 0.0f;
    float fadeStep = 0.0f;
};

} // namespace Nimb::T7M
