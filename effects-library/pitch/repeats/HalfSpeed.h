// Plays the input slowed down, and catches up with it at every loop boundary of the host's beat grid.
#pragma once

#include "effects-library/blocks/filters/EqualizerBand.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/AveragedMix.h"

namespace Nimb::T7M {

class HalfSpeed final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kOn,
        kLoopLength,
        kMode,
        kFadeInTime,
        kFadeOutTime,
        kSmooth,
        kHighpass,
        kLowpass,
        kBand,
        kMix,
        kParameterCount
    };

    HalfSpeed(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;

private:
    /// One signal's share of a block.
    struct Scratch {
        void resize(int frames);
        void store(int frame, Stereo sample);
        Stereo at(int frame) const { return {left[frame], right[frame]}; }
        kvEqualizerBand::StereoPass through(kvEqualizerBand& band) { return {&band, left.samples(), right.samples()}; }

        kvSampleBuffer left;
        kvSampleBuffer right;
    };

    /// One edge of the slowed band. What lies beyond it, the rest, can pass live.
    struct BandEdge {
        void prepare(float sampleRate, int frames);
        void setFrequency(float frequency, kvEqualizerBand::Type wetType, kvEqualizerBand::Type restType);

        kvEqualizerBand wetFilter;
        kvEqualizerBand restFilter;
        Scratch rest;
        RampedValue restMix;
    };

    /// How much of the effect is heard, as the On switch fades it in and out.
    struct SwitchFade {
        void set(bool newOn);
        float next();

        bool on = false;
        float position = 0.0f;
        float step = 0.0f;
        float fadeInStep = 0.0f;
        float fadeOutStep = 0.0f;
    };

    /// The playback and, while it fades out after a restart, the one before. Ages are in frames.
    struct Playback {
        float age = 0.0f;
        float previousAge = 0.0f;
        float crossfade = 1.0f;
        float crossfadeStep = 0.0f;
        int framesToRestart = 0;
        /// A boundary came while the last restart was still fading.
        bool restartDeferred = false;
        bool justRestarted = false;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateTempo();
    void updateFadeSteps();
    void updateRestMixes();
    float fadeFrames(float choice) const;
    int framesToBoundary(int frame);
    Stereo readPlayback();
    void advancePlayback(int frame);

    AveragingRing<Stereo> recording;
    int recordingLength = 0;
    Playback playback;
    /// The frames by which the playback falls behind in each frame.
    float lag = 0.0f;
    double loopBeats = 1.0;
    float loopFadeStep = 0.0f;
    bool restartRequested = false;

    /// The grid runs at the host's tempo times a power of two, so that its longest loop fits the recording.
    double tempoMultiplier = 1.0;
    /// Kept in single precision.
    float gridSamplesPerBeat = 1.0f;

    Scratch wet;
    BandEdge lowEdge;
    BandEdge highEdge;
    SwitchFade switchFade;
    AveragedMix mix;
};

} // namespace Nimb::T7M
