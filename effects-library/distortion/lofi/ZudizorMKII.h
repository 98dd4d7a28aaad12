// The lo-fi chain: six effects in series under one intensity, then gain, filters and width. Its parameter list runs on
// through the primary parameters of each stage. Audio thread.
#pragma once

#include "effects-library/blocks/Meters.h"
#include "effects-library/distortion/lofi/DigitalDistortion.h"
#include "effects-library/distortion/lofi/VolumeMods.h"
#include "effects-library/distortion/lofi/profiled/ProfiledDistortion.h"
#include "effects-library/distortion/lofi/profiled/ProfiledEQ.h"
#include "effects-library/distortion/lofi/vinyl/VinylNoise.h"
#include "effects-library/modulation/choruses/DoubleVibrato.h"

namespace Nimb::T7M {

class ZudizorMKII final : public T7Effect {
public:
    enum Parameter {
        kVibratoOn,
        kDistortionOn,
        kDigitalOn,
        kNoiseOn,
        kVolumeOn,
        kTimbreOn,
        kIntensity,
        kGain,
        kHighpass,
        kLowpass,
        kWidth,
        kFirstStageParameter,
    };

    ZudizorMKII(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kInputLeftQuery`, `kInputRightQuery`, `kOutputLeftQuery`, `kOutputRightQuery`: the peak meters.
    kvData getData(int code) override;
    void idle() override;

    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    /// Resets the stages alone.
    void resetParameters() override;
    int getParameterCount(bool all) const override;
    std::optional<kvParameterDescriptor> getParameterInfo(int index) const override;

private:
    /// A stage with its switch.
    struct Slot {
        T7Effect& effect;
        int depthOffsetParameter = 0;
        bool isRequested = false;
        bool isOn = false;
        float mix = 0.0f;
    };

    /// Where a parameter of the chain's list lives. `effect` is null for an index that no stage has.
    struct StageParameter {
        T7Effect* effect = nullptr;
        int index = 0;
    };

    /// Follows its frequency by fading, every 10 ms, to a filter that starts afresh.
    struct FadingHighpass {
        void prepare(float sampleRate);
        Stereo process(Stereo input, float sampleRate);

        float frequencyHz = 0.0f;
        kvBiquad outgoing;
        kvBiquad incoming;
        float fade = 0.0f;
        float fadeStep = 0.0f;
    };

    struct GlidingLowpass {
        void prepare(float sampleRate);
        Stereo process(Stereo input, float sampleRate);

        RampedValue frequencyHz;
        kvBiquad filter;
        Countdown retune;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    StageParameter locate(int index) const;
    void processSlot(Slot& slot, const StereoBlock& block);
    void crossfadeSlot(Slot& slot, const StereoBlock& block);
    void processOutput(const StereoBlock& block);

    DoubleVibrato vibrato;
    ProfiledDistortion distortion;
    DigitalDistortion digital;
    VinylNoise noise;
    VolumeMods volume;
    ProfiledEQ timbre;
    /// In the order of processing, of the switches and of the parameter list.
    std::array<Slot, 6> slots{{
        {vibrato, DoubleVibrato::kDepthOffset},
        {distortion, ProfiledDistortion::kDepthOffset},
        {digital, DigitalDistortion::kDepthOffset},
        {noise, VinylNoise::kDepthOffset},
        {volume, VolumeMods::kDepthOffset},
        {timbre, ProfiledEQ::kDepthOffset},
    }};
    kvSampleBuffer scratchLeft;
    kvSampleBuffer scratchRight;

    RampedValue gain;
    FadingHighpass highpass;
    RampedValue highpassMix;
    GlidingLowpass lowpass;
    RampedValue lowpassMix;
    RampedValue width;
    PeakMeters meters;
};

} // namespace Nimb::T7M
