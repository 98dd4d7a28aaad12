#pragma once

// A level control whose curve the product defines by three points. "Dry/Wet" scales the gain's departure from unity.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class GainEffect final : public MvnEffect {
public:
    enum : int { kGain = kFirstEffectParameter, kParameterCount };

    explicit GainEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
