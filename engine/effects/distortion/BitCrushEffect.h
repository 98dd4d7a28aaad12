#pragma once

// Truncates the signal to a resolution of 1 to 24 bits, at the sample rate or at eight times that.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class BitCrushEffect final : public MvnEffect {
public:
    enum : int { kBits = kFirstEffectParameter, kGain, kParameterCount };

    explicit BitCrushEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
