// An early sampler on a bad day: one band of the input stutters, is held at a low rate and loses bits. Audio thread.
#pragma once

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/distortion/lofi/Countdown.h"
#include "effects-library/distortion/lofi/StereoFrames.h"

namespace Nimb::T7M {

class DigitalDistortion final : public T7Effect {
public:
    enum Parameter {
        kDepth,
        kVary,
        kBits,
        kRate,
        kGlitch,
        kGlitchLength,
        kInputHighpass,
        kInputLowpass,
        kSmooth,
        kEnvelope,
        kStereo,
        kDepthOffset,
        kParameterCount,
    };

    DigitalDistortion(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// Plays a chunk of one channel live, then repeats it, over and over.
    struct GlitchLoop {
        void prepare(float sampleRate);
        float process(float input);
        /// Ends the chunk if it is over, and answers whether that leads back to the live signal.
        bool finishChunk();
        void returnToLive();
        void jumpTo(int newAge);

        Ring history;
        int chunkFrames = 0;
        int maxRepeats = 0;
        int repeats = 0;
        int framesPlayed = 0;
        int age = 0;
        int previousAge = 0;
        float fade = 1.0f;
        float fadeStep = 0.0f;
    };

    struct Glitcher {
        void prepare(float sampleRate);
        void setLength(float length, float stereo, float sampleRate);
        Stereo process(Stereo input);

        GlitchLoop left;
        GlitchLoop right;
        bool needsResync = false;
    };

    /// Sample-and-hold into a quantiser.
    struct Crusher {
        struct Channel {
            float holdPhase = 0.5f;
            float held = 0.0f;
        };

        void setBitDepth(float bits);
        void setRate(float rateHz, float stereo, float sampleRate);
        Stereo process(Stereo input, float stereo);
        float hold(Channel& channel, float input, float positiveRounding, float negativeRounding) const;

        float stepsPerUnit = 0.0f;
        float inverseStepsPerUnit = 0.0f;
        /// Below 7 bits the steps are turned down.
        float stepGain = 1.0f;
        float holdFrames = 1.0f;
        Channel left;
        Channel right;
    };

    /// A setting, and the value that glides to random draws around it.
    struct VariedSetting {
        void set(float newSetting) { setting = value.target = newSetting; }

        float setting = 0.0f;
        RampedValue value;
        Countdown nextDraw;
    };

    struct GlidingFilter {
        RampedValue frequencyHz;
        float coefficient = 0.0f;
        OnePoleState<Stereo> pole;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateControls();
    /// The coefficient of a gliding filter's one-pole at its corner, held where it would start to lift half the rate.
    float filterCoefficient(float frequencyHz) const;
    void drawVariations();
    float nextMix(Stereo input);

    GlidingFilter inputLowpass;
    GlidingFilter inputHighpass;
    Glitcher glitcher;
    Crusher crusher;
    OnePoleState<Stereo> dcFilter;
    float dcCoefficient = 0.0f;
    GlidingFilter smoother;

    VariedSetting bits;
    VariedSetting rateHz;
    VariedSetting glitchLength;
    float varyAmount = 0.0f;
    float glitchAmount = 0.0f;
    float stereo = 0.0f;

    RampedValue depth;
    /// Makes up for the depth that the envelope takes away.
    float depthBoost = 1.0f;
    float envelopeAmount = 0.0f;
    Follower inputPeak;
    OnePoleState<float> inputEnvelope;

    Countdown controlTick;
    float filterGlide = 0.0f;
    float valueGlide = 0.0f;
};

} // namespace Nimb::T7M
