// A ping-pong echo, or one with two times, whose repeats pass a damping filter, a resonance and a limiter.
// Audio thread.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/delays/EchoLine.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class FinalDelay final : public T7Effect {
public:
    enum Parameter {
        kTime,
        kSync,
        kRatio,
        kFeedback,
        kDamping,
        kResonance,
        kResonanceFrequency,
        kLowCut,
        kWidth,
        kMix,
        kParameterCount,
    };

    /// Silences the echoes at the next block, as MIDI's All Sound Off does.
    static constexpr int kClearCommand = 11;

    FinalDelay(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    bool handleCommand(int code, const void* data, int size) override;
    bool handleMidiMessage(const std::uint8_t* threeBytes) override;
    void reset(bool reinitialise) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    struct Lowpass {
        Stereo process(Stereo input) { return state += (input - state) * coefficient; }

        float coefficient = 0.0f;
        Stereo state;
    };

    /// Keeps the loop bounded at any resonance.
    struct Limiter {
        void prepare(float sampleRate);
        Stereo process(Stereo input);

        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float envelope = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applySync(bool newSynced);
    void updateTaps();
    void updateBalance();
    void updateResonance(bool loadNow);
    float resonancePeakGain() const;
    void updateFeedback();
    Stereo colour(Stereo echo);
    template <bool PingPong, bool Fading>
    void render(const StereoBlock& block);

    EchoLine line;
    bool synced = true;
    bool clearRequested = false;
    Lowpass damping;
    kvBiquad resonance;
    Limiter limiter;
    /// What the wet signal's high-pass takes away.
    Lowpass rumble;
    Stereo balance = 1.0f;
    RampedValue inputFade{.target = 1.0f};
    RampedValue feedback;
    RampedValue narrowing;
    RampedValue dry;
    RampedValue wet;
};

} // namespace Nimb::T7M
