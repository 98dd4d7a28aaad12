#pragma once

// Raises the sound by an octave, with taps that run through a ring twice as fast as it is written.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class GranularShifterEffect final : public MvnEffect {
public:
    enum : int { kFadeRange = kFirstEffectParameter, kDelaySize, kFourTaps, kParameterCount };

    explicit GranularShifterEffect(const ModuleContext& context);

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
