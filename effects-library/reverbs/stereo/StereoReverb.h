// An algorithmic reverb with the early reflections of a room, and a tail whose lows and highs have times of their own.
#pragma once

#include "effects-library/blocks/filters/StateVariableFilter.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/reverbs/MixDefault.h"
#include "effects-library/reverbs/stereo/EarlyReflections.h"
#include "effects-library/reverbs/stereo/Tail.h"

namespace Nimb::T7M {

class StereoReverb final : public T7Effect {
public:
    enum Parameter {
        kLowCut,
        kPreDelay,
        kReflectionsMix,
        kRoomSize,
        kTime,
        kTimeHigh,
        kFreqHigh,
        kHighCut,
        kMix,
        kInputWidth,
        kReflectionsType,
        kReflectionsLength,
        kReverbDelay,
        kDensity,
        kAmbience,
        kTimeLow,
        kFreqLow,
        kOutputWidth,
        kParameterCount,
    };

    static inline MixDefault mixDefault{kMix};

    /// Runs from mono at 0 through unchanged at 0.5 to wider than the source at 1.
    class WidthMatrix {
    public:
        void setWidth(float width);
        Stereo process(Stereo input) const { return same * input + cross * input.swapped(); }

    private:
        float same = 1.0f;
        float cross = 0.0f;
    };

    StereoReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// 19: silences the reverb. `kTameTailCommand`: cuts a long decay short. `kSendSettingCommand`: fully wet, now and
    /// by default.
    bool handleCommand(int code, const void* data, int size) override;
    std::optional<kvParameterDescriptor> getParameterInfo(int index) const override;

private:
    /// A high-pass whose cutoff glides in steps of a millisecond.
    class LowCut {
    public:
        void prepare(float sampleRate);
        Stereo process(float left, float right);

        /// A fraction of the sample rate.
        RampedValue cutoff;

    private:
        void glide();

        kvStateVariableFilter filter;
        int periodFrames = 1;
        int countdown = 1;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void limitDecay();
    void clear();
    void render(const StereoBlock& block);
    void balance(StereoSpan wet, StereoSpan early, bool withReflections);
    void writeOutput(StereoSpan wet, const StereoBlock& block);

    StereoBuffer wetBuffer;
    StereoBuffer reflectionsBuffer;
    LowCut lowCut;
    WidthMatrix inputWidth;
    StereoReverbEngine::EarlyReflections reflections;
    StereoReverbEngine::Tail tail;
    FirstOrderFilter<Stereo, FirstOrderResponse::lowpass> highCut;
    WidthMatrix outputWidth;
    RampedValue reflectionsGain;
    RampedValue tailGain;
    RampedValue dryGain;
    RampedValue wetGain;
    bool clearRequested = false;
};

} // namespace Nimb::T7M
