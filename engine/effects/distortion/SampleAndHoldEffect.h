#pragma once

// A sample-rate reducer whose rate is a musical pitch, so that its aliasing can follow the notes.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class SampleAndHoldEffect final : public MvnEffect {
public:
    enum : int { kSub = kFirstEffectParameter, kBase, kCoarse, kFine, kShift, kParameterCount };

    explicit SampleAndHoldEffect(const ModuleContext& context);

    void pitchBend(std::uint8_t channel, float value) override;
    /// In a layer, the smoothed bends of the layer take the place of those that MIDI brings.
    void controlRateTick() override;

private:
    struct Options;
    class Voice;

    struct Bend {
        float semitones = 0.0f;
        float ratio = 1.0f;

        void set(float newSemitones);
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
    /// One for each MIDI channel. Audio thread.
    std::array<Bend, 16> bends;
};

} // namespace Mvn
