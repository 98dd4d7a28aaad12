// The plain stereo echo, and its twin whose repeats follow the level of the input. Audio thread.
#pragma once

#include "effects-library/delays/echoes/EchoEffect.h"

namespace Nimb::T7M {

/// All that the two have in common. Every change of a parameter takes effect through a crossfade of the line.
class StereoEcho : public EchoEffect {
public:
    enum Parameter { kMode, kSync, kTime, kFeedback, kRatio, kWidth, kLowCut, kHighCut };

protected:
    using EchoEffect::EchoEffect;

    void prepare() override;
    void applyParameter(int index, float value) override;
    void setMix(float value);
    /// `dynamics` hears every input frame, and scales the feedback and the wet level.
    template <typename Dynamics>
    void run(const StereoBlock& block, Dynamics& dynamics);

private:
    enum class Mode { mono, stereo, cross };

    void updateTaps() final;
    void updateFeedback();

    Mode mode = Mode::stereo;
};

class Delay final : public StereoEcho {
public:
    enum OwnParameter { kMix = kHighCut + 1, kParameterCount };

    Delay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void applyParameter(int index, float value) override;
};

class DynamicDelay final : public StereoEcho {
public:
    enum OwnParameter { kEnvFeedback = kHighCut + 1, kEnvMix, kEnvRate, kMix, kParameterCount };

    DynamicDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kSendSettingCommand`: switches Sync off.
    bool handleCommand(int code, const void* data, int size) override;

private:
    /// Turns the envelope into a gain: ducking below the middle of its parameter, gating above.
    struct Response {
        void set(float value);
        float gainAt(float level) const { return clampUnit(level * slope + offset); }

        float slope = 0.0f;
        float offset = 1.0f;
    };

    struct Envelope {
        void follow(Fendrel::Dsp::Stereo input);
        void reset() { peak = level = 0.0f; }
        float feedbackGain() const { return feedbackResponse.gainAt(level); }
        float wetGain() const { return wetResponse.gainAt(level); }

        Response feedbackResponse;
        Response wetResponse;
        float coefficient = 0.0f;
        float peak = 0.0f;
        float level = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;

    Envelope envelope;
};

} // namespace Nimb::T7M
