#pragma once

// The engine's own algorithmic reverb. Each voice has a whole network.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class RuzozEdirizEffect final : public MvnEffect {
public:
    enum : int {
        kPreDelay = kFirstEffectParameter,
        kDensity,
        kSize,
        kDecayTime,
        kDamping,
        kLowCut,
        kHiCut,
        kParameterCount
    };

    explicit RuzozEdirizEffect(const ModuleContext& context);

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
