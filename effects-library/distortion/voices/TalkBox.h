// Gives the signal the colour of a vowel, which an LFO and the input's level can move round a cycle of vowels.
#pragma once

#include "effects-library/blocks/filters/Lpc.h"
#include "effects-library/blocks/generators/ControlLfo.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/distortion/voices/VowelShapes.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class TalkBox final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kVowel,
        kFormant,
        kLfoSync,
        kLfoRate,
        kLfoWave,
        kLfoDepth,
        kEnvThreshold,
        kEnvAttack,
        kEnvRelease,
        kEnvDepth,
        kMix,
        kParameterCount
    };

    /// Answered with the modulated vowel, a float from 0 to 1.
    static constexpr int kVowelPositionQuery = 12;

    TalkBox(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    kvData getData(int code) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyLfoSettings();
    void moveVowel();
    const VowelShape& ditheredShape();
    void glideTowards(const VowelShape& target);

    ControlTicker ticker;
    ControlLfo lfo;
    float lfoDepth = 0.0f;

    float peak = 0.0f;
    float envelopeOffset = 0.0f;
    float envelopeDepth = 0.0f;
    float threshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;

    float vowel = 0.0f;
    float vowelPosition = 0.0f;
    /// Whether the rate is 48 kHz or a multiple of it, where the lattice runs faster than its shapes are meant for.
    bool highRate = false;
    float formantScale = 1.0f;
    kvNoise dither;
    /// Both filters read it.
    VowelShape shape;
    kvLpc leftFilter;
    kvLpc rightFilter;
    RampedValue mix;
};

} // namespace Nimb::T7M
