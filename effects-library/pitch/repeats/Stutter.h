// Cuts the input into intervals and repeats the first step of each, with a pitch sweep, a gate and a freeze.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/AveragedMix.h"

namespace Nimb::T7M {

class Stutter final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kInterval,
        kSync,
        kSteps,
        kWidth,
        kLength,
        kSweep,
        kFreeze,
        kDecay,
        kFreezeVolume,
        kMix,
        kParameterCount
    };

    Stutter(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    void idle() override {}

private:
    /// Plays one step.
    struct Voice {
        /// Opens the gate, changes sides, and plans to fade out if the voice would overtake the recording.
        void begin(float lifetimeFrames);
        void fade();
        float window() const;
        bool hasOverrun() const { return !ended && age < 0.0f; }

        /// In frames behind the write position.
        float age = 0.0f;
        /// The pitch ratio less 1.
        float shift = 0.0f;
        float gate = 1.0f;
        float fadeGain = 1.0f;
        float fadeStep = 0.0f;
        float decayGain = 1.0f;
        float freezeGain = 1.0f;
        Stereo pan = 1.0f;
        bool frozen = false;
        bool ended = false;
    };

    /// Lengths are in frames.
    struct Timing {
        float interval = 0.0f;
        float step = 0.0f;
        float fade = 0.0f;
        /// How long before the end of a step the gate starts to close.
        float releasePoint = 0.0f;
        float releaseStep = 0.0f;
        float decayPerStep = 1.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    bool followsGrid() const;
    float intervalFramesAt(int frame) const;
    float halveToFit(float frames) const;
    void updateTiming(int frame);
    void record(Stereo input);
    void handOver();
    void startInterval(int frame);
    void startStep();
    void advanceFades();
    Stereo read(const Voice& voice, float window) const;
    Stereo playVoices(float currentWindow, float oldWindow);
    Stereo removeRumble(Stereo input);

    AveragingRing<Stereo> recording;
    /// The same, except that it stands still while a frozen voice plays it.
    AveragingRing<Stereo> freezeRecording;

    bool synced = false;
    double intervalBeats = 0.0;
    int steps = 2;
    float sweep = 0.0f;
    float freezeVolume = 1.0f;

    Timing timing;
    bool timingDirty = false;
    float intervalCountdown = 0.0f;
    float stepCountdown = 0.0f;
    int stepCounter = 0;

    Voice current;
    Voice old;
    float crossfade = 1.0f;
    float crossfadeStep = 0.0f;

    float rumbleCoefficient = 0.0f;
    Stereo rumble1;
    Stereo rumble2;
    AveragedMix mix;
};

} // namespace Nimb::T7M
