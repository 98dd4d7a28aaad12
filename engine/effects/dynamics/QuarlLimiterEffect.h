#pragma once

// A small feed-forward limiter that follows the peaks of the mean of both channels.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class QuarlLimiterEffect final : public MvnEffect {
public:
    enum : int { kAttack = kFirstEffectParameter, kRelease, kThreshold, kParameterCount };

    explicit QuarlLimiterEffect(const ModuleContext& context);

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
