// Adds the surface noise of a worn record: pops, crackle, clicks, rumble, hiss and hum. Transients of the input start
// it, and its depth, rate and tone drift at random. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/distortion/lofi/Countdown.h"
#include "effects-library/distortion/lofi/StereoFrames.h"
#include "effects-library/distortion/lofi/vinyl/SurfaceNoise.h"

namespace Nimb::T7M {

class VinylNoise final : public T7Effect {
public:
    enum Parameter {
        kDepth,
        kVary,
        kCrackles,
        kClicks,
        kRate,
        kPops,
        kRumble,
        kHiss,
        kTone,
        kStereo,
        kHum,
        kEnvelopeFollow,
        kRelease,
        kDepthOffset,
        kParameterCount,
    };

    VinylNoise(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kDesensitiseCommand` and `kDesensitiseMoreCommand`.
    bool handleCommand(int code, const void* data, int size) override;

private:
    struct TransientDetector {
        void prepare(float sampleRate);
        void process(Stereo input);

        OnePoleState<float> steadyLevel;
        float steadyCoefficient = 0.0f;
        float peak = 0.0f;
        float peakFallCoefficient = 0.0f;
        OnePoleState<float> envelope;
        RampedValue thresholdScale;
        float relaxCoefficient = 0.0f;
        bool isTriggered = false;
    };

    /// A mains-frequency triangle without its lows.
    struct Hum {
        float next();

        float phaseStep = 0.0f;
        float lowCutCoefficient = 0.0f;
        float phase = 0.0f;
        OnePoleState<float> lowCut{};
    };

    void prepare() override;
    void prepareFilters();
    void applyParameter(int index, float value) override;
    void driftDepthAndTone();
    void driftRate();
    void tuneTone(float balance, bool loadNow);
    float nextLevel();
    float followGain() const;
    float nextRumble(float noise);
    Stereo nextCrackle(float chance, float noise);
    Stereo nextClick(float chance, float level);
    Stereo nextNoise(float level);

    float depthSetting = 0.0f;
    RampedValue depth;
    float depthGlide = 0.0f;
    bool depthChanged = false;
    float varyAmount = 0.0f;
    Countdown depthDrift;
    Countdown rateDrift;

    TransientDetector detector;
    float gate = 0.0f;
    float releaseFactor = 0.0f;
    /// Above 0 the noise follows the input, below 0 it ducks.
    float followAmount = 0.0f;

    /// False at the lowest rates, where pops, crackle and clicks stop.
    bool hasEvents = false;
    PopGenerator pops;
    float popGain = 0.0f;
    float popIntervalSeconds = 0.0f;

    kvBiquad rumbleLowpass;
    OnePoleState<float> rumbleLowCut;
    float rumbleLowCutCoefficient = 0.0f;
    float rumbleGain = 0.0f;

    kvBiquad crackleLowpass;
    Ring crackleHistory;
    int crackleEchoAge = 0;
    float crackleProbability = 0.0f;
    float crackleGain = 0.0f;
    float hissGain = 0.0f;
    OnePoleState<Stereo> grainSmoother;
    float grainCoefficient = 0.0f;

    ClickScheduler clicks;
    float clickGain = 0.0f;
    /// Frequent clicks are softer.
    float clickRateScale = 0.0f;
    float blockClickGain = 0.0f;
    float clickCutoffSpread = 0.0f;
    Stereo heldClick;
    int clickHoldFrames = 0;
    int fullClickFrames = 0;
    kvBiquad clickResonator;
    kvBiquad presence;
    OnePoleState<Stereo> clickSmoother;
    float clickCoefficient = 0.0f;

    Hum hum;
    float humGain = 0.0f;
    kvBiquad lowShelf;
    kvBiquad highShelf;
    float stereo = 0.0f;
};

} // namespace Nimb::T7M
