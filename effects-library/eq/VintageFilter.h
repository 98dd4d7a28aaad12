// A resonant ladder filter whose cutoff follows the input's level and an LFO.
#pragma once

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/eq/MorphingLadder.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class VintageFilter final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kMode,
        kCutoff,
        kResonance,
        kFat,
        kEnvDepth,
        kAttack,
        kRelease,
        kLfoDepth,
        kLfoRate,
        kLfoSync,
        kOutput,
        kParameterCount,
    };

    VintageFilter(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyLfoRate();
    void snapSettings();
    float lockedLfoPhase() const;
    void skipSilence(int frames);
    float beginMorph(int frames);
    void modulateCutoff(float lfoStep);

    MorphingLadder ladder;
    MorphingLadder::Settings settings;
    int targetTap = 0;
    /// The ladder's coefficient before modulation.
    RampedValue cutoff;
    float coefficientStep = 0.0f;
    Fendrel::Dsp::Stereo offset;
    RampedValue outputGain;

    /// The modulation is computed once in each tick.
    int tickFrames = 1;
    float tickInverse = 1.0f;
    int framesToTick = 1;

    /// The envelope follows the mean square of the input without its bass.
    float keyBass = 0.0f;
    float tickEnergy = 0.0f;
    Follower envelope;
    float envelopeDepth = 0.0f;

    bool synced = false;
    float lfoUnitsPerBeat = 0.0f;
    float lfoPhase = 0.0f;
    float lfoStepPerTick = 0.0f;
    float lfoDepth = 0.0f;
};

} // namespace Nimb::T7M
