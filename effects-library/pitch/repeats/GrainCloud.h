// Plays up to eight overlapping grains out of the last 16 seconds of the input, and feeds them back.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class GrainCloud final : public T7Effect {
public:
    enum Parameter {
        kRateSync,
        kRate,
        kLength,
        kAttack,
        kDirection,
        kProbability,
        kRandomPan,
        kPitch,
        kRandomPitch,
        kPitchQuantize,
        kDelaySync,
        kDelay,
        kRandomDelay,
        kAlternatingDelay,
        kFeedback,
        kFeedbackDelay,
        kLowCut,
        kHighCut,
        kMix,
        kParameterCount,
    };

    static constexpr std::size_t kMostGrains = 8;

    GrainCloud(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    struct Recording {
        int length() const { return left.length(); }
        Stereo at(int age) const { return {left[age], right[age]}; }
        void store(int age, Stereo sample);

        Ring left;
        Ring right;
    };

    struct Grain {
        bool isPlaying() const { return envelope > 0.0f; }
        Stereo next(const Recording& source);
        /// A read between two recorded frames: the earlier frame and the way towards the next one.
        struct Read {
            Stereo frame;
            Stereo rise;
        };
        Read readAndMove(const Recording& source);

        float envelope = 0.0f;
        float envelopeStep = 0.0f;
        float decayStep = 0.0f;
        int age = 0;
        float fraction = 0.0f;
        /// Half the pitch ratio, since a frame is the mean of two reads. Forwards is negative.
        float halfStep = 0.0f;
        Stereo pan = 1.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateClock();
    void setFeedbackDelay(int frames);
    float framesOf(float milliseconds) const { return milliseconds * 0.001f * sampleRate; }
    void record(Stereo input, Stereo feedback);
    void tick();
    Grain makeGrain() const;
    float drawPitchRatio() const;
    bool drawForwards() const;
    Stereo drawPan() const;

    Recording recording;
    std::array<Grain, kMostGrains> grains{};
    std::size_t nextSlot = 0;
    float clock = 0.0f;
    float clockStep = 0.0f;
    /// Flips at every tick of the clock.
    bool alternate = false;

    /// All in frames.
    float grainLength = 0.0f;
    float delay = 0.0f;
    float randomDelay = 0.0f;
    float alternatingDelay = 0.0f;
    int feedbackDelay = 0;

    float feedbackGain = 0.0f;
    float lowCutCoefficient = 0.0f;
    float highCutCoefficient = 0.0f;
    Stereo belowHighCut;
    Stereo belowLowCut;
    float dryGain = 0.0f;
    float wetGain = 0.0f;
};

} // namespace Nimb::T7M
