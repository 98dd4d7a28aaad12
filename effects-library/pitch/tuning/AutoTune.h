// Pitch correction: it pulls a sung line, summed to mono, to the nearest note of a scale. Audio thread.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/tuning/AutoTuneVoice.h"
#include "effects-library/pitch/tuning/Tuning.h"

namespace Nimb::T7M {

class AutoTune final : public T7Effect, private AutoTuneVoiceUser {
public:
    enum Parameter { kRetuneTime, kDetection, kRange, kKey, kScale, kReference, kParameterCount };

    AutoTune(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void idle() override {}
    /// `kNoteNameQuery`: the name of the note aimed at, or "-", without a terminator. `kTuningQuery`: the correction,
    /// up to a semitone.
    kvData getData(int code) override;

private:
    struct Aim {
        int note = 0;
        float correction = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float correctPitch(int voiceIndex, bool voiced, float frequencyHz, float elapsedMs) override;
    Aim chooseAim(float sungNote) const;

    VoiceHistory history;
    AutoTuneVoice voice;
    kvBiquad outputShelf;
    Tonality tonality;
    RetuneGlide glide;
    /// Nothing while there is no pitch.
    std::optional<Aim> aim;
};

} // namespace Nimb::T7M
