// Adds four harmony voices to a sung line, each with its own interval, formant, delay, level and pan. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/tuning/AutoTuneVoice.h"
#include "effects-library/pitch/tuning/HeldNotes.h"
#include "effects-library/pitch/tuning/Tuning.h"

namespace Nimb::T7M {

class VocalHarmonizer final : public T7Effect, private AutoTuneVoiceUser {
public:
    static constexpr int kVoices = 4;

    /// `kOn` to `kDelay` are the first of one row for each voice.
    enum Parameter {
        kRange,
        kKey,
        kScale,
        kTimeHumanize,
        kTuneHumanize,
        kSmooth,
        kReference,
        kSync,
        kRootSplit,
        kLeadVolume,
        kHarmonyVolume,
        kOn,
        kMode = kOn + kVoices,
        kNote = kMode + kVoices,
        kVolume = kNote + kVoices,
        kPan = kVolume + kVoices,
        kFormant = kPan + kVoices,
        kDelay = kFormant + kVoices,
        kEqOn = kDelay + kVoices,
        kEqHigh,
        kEqHighFrequency,
        kEqMid,
        kEqMidFrequency,
        kEqLow,
        kEqLowFrequency,
        kParameterCount,
    };

    VocalHarmonizer(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    void idle() override {}
    /// Notes only name a chord; they do not change the sound.
    bool handleMidiMessage(const std::uint8_t* bytes) override;
    /// `kChordNameQuery`: the chord's name, in 16 bytes. `kTuningQuery`: how far a voice is from its interval, 1 at
    /// half a semitone.
    kvData getData(int code) override;

private:
    enum class Mode { scale, chroma, fixed };

    /// It takes up a new delay whenever its running crossfade comes round.
    class VoiceDelay {
    public:
        void reset(float sampleRate);
        float process(float input);

        int requestedFrames = 0;

    private:
        Ring line;
        int previousFrames = 0;
        int currentFrames = 0;
        float fade = 0.0f;
        float fadeStep = 0.0f;
    };

    struct Voice {
        AutoTuneVoice singer;
        VoiceDelay delay;
        RetuneGlide glide;
        Mode mode = Mode::scale;
        /// In semitones: from the sung note, or in the fixed mode from A1.
        int interval = 0;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
    };

    struct EqBand {
        void design(float sampleRate, bool loadNow);

        RampedValue gain;
        RampedValue frequencyHz;
        kvBiquad filter;
    };

    static const kvParameterType& noteTypeFor(Mode mode);

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyVoiceParameter(int row, int voiceIndex, float value);
    void applyEqParameter(int index, float value);
    void updateGains(int voiceIndex);
    void updateDelay(int voiceIndex);
    void glideEq();
    float shiftFor(const Voice& voice, float frequencyHz) const;
    float correctPitch(int voiceIndex, bool voiced, float frequencyHz, float elapsedMs) override;

    VoiceHistory history;
    Voice voices[kVoices];
    Tonality tonality;
    bool delaySync = false;
    float shownCorrection = 0.0f;
    EqBand eqBands[3];
    int eqInterval = 1;
    int eqCountdown = 1;
    RampedValue eqMix;
    RampedValue leadGain;
    RampedValue harmonyGain;
    CurrentOrLastTriad triad;
    CurrentOrLastTriad::Name chordText{};
};

} // namespace Nimb::T7M
