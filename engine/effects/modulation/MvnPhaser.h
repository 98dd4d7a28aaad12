#pragma once

// A six-stage phaser with feedback and saturation. The sweeps of its two channels are in quadrature.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class MvnPhaser final : public MvnEffect {
public:
    enum : int { kSpeed = kFirstEffectParameter, kDepth, kFeedback, kDirt, kParameterCount };

    explicit MvnPhaser(const ModuleContext& context);

private:
    struct PhaserEffectSettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    float sweepHzAt(float value) const;

    const PhaserEffectSettings& options;
};

} // namespace Mvn
