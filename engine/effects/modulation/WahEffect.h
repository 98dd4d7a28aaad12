#pragma once

// A wah pedal: a resonant band-pass that widens as it rises. It has no sweep of its own; "Frequency" is the pedal.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class WahEffect final : public MvnEffect {
public:
    enum : int { kFrequency = kFirstEffectParameter, kLowMix, kLowFrequency, kHighFrequency, kRez, kParameterCount };

    explicit WahEffect(const ModuleContext& context);

private:
    struct WahSettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const WahSettings& options;
};

} // namespace Mvn
