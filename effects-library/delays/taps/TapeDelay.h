// A tape echo: a saturating record head and four playback heads on a mono loop whose speed wows and flutters.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class TapeDelay final : public T7Effect {
public:
    static constexpr int kHeads = 4;

    enum HeadParameter { kHeadOn, kHeadDelay, kHeadMix, kHeadPan, kHeadFeedback, kHeadParameters };
    enum Parameter {
        kSync,
        kTime,
        kSpeed,
        kInput,
        kOutput,
        kFeedback,
        kLowCut,
        kHighCut,
        kFlutterRate,
        kFlutterDepth,
        kWowRate,
        kWowDepth,
        kMix,
        kFirstHead,
        kPreset = kFirstHead + kHeads * kHeadParameters,
        kParameterCount,
    };

    /// Without `levelsInDecibels`, the heads' levels are linear and shown in percent.
    TapeDelay(kvDSP_Parent* parent, const T7HostInfo* host, bool levelsInDecibels);

    void hostChanged(int flags, double value) override;
    void processBlock(const StereoBlock& block) override;
    /// `kTameTailCommand`: tames the feedback.
    bool handleCommand(int code, const void* data, int size) override;
    /// `kPreset`: the values of the heads' parameters in the chosen preset. Applying them is up to the editor.
    kvData getData(int code) override;

private:
    /// The loop, and the record head that it moves past.
    class Tape {
    public:
        void resize(int length);
        int length() const { return loop.length(); }
        /// `distance` is in samples of the tape, behind the record head.
        float read(float distance) const { return loop.readLinear(distance + phase); }
        /// Moves the tape on by `travel` of its samples, and records on those that pass the head.
        void record(float sample, float travel);

    private:
        Ring loop;
        float phase = 0.0f;
        /// Newest first.
        std::array<float, 3> history{};
    };

    /// The unsteadiness of the motor.
    struct Transport {
        /// Around 1.
        float nextSpeedFactor();

        float wowPhase = 0.0f;
        float wowIncrement = 0.0f;
        float wowDepth = 0.0f;
        float flutter = 1.0f;
        float flutterAmplitude = 0.0f;
        float flutterCoefficient = 0.0f;
    };

    struct Head {
        RampedValue distance;
        RampedValue level;
        RampedValue pan;
        RampedValue feedback;
    };

    struct Playback {
        float left = 0.0f;
        float right = 0.0f;
        float feedback = 0.0f;
    };

    /// The band that the tape passes.
    struct Band {
        float process(float input, float lowCutCoefficient);

        kvAllpassSplitter highCut;
        float lowCutState = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyHeadParameter(int parameter);
    float headValue(int head, HeadParameter parameter) const;
    void updateDistances();
    void updateLevels();
    void updateFeedback();
    void snapAllRamps();
    void beginBlock();
    Playback playHeads();

    const bool levelsInDecibels;
    /// Samples of tape a second, at full speed.
    float tapeRate = 0.0f;
    Tape tape;
    Transport transport;
    std::array<Head, kHeads> heads;
    /// Samples of tape a frame.
    RampedValue speed;
    RampedValue inputGain;
    RampedValue dryGain;

    Band leftBand;
    Band rightBand;
    Band recordBand;
    kvAllpassSplitter feedbackHighCut;
    float lowCutCoefficient = 0.0f;
    /// Both as a share of the Nyquist frequency.
    float highCutAtFullSpeed = 0.0f;
    float appliedHighCut = -1.0f;
};

} // namespace Nimb::T7M
