#pragma once

// Records all the time and, while engaged, plays on from that moment at a lower speed.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class SlowdownEffect final : public MvnEffect {
public:
    enum : int { kSpeed = kFirstEffectParameter, kEngaged, kParameterCount };

    explicit SlowdownEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
