#pragma once

// A short stereo delay whose time is swept by the slowest part of its own input.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class MvnFractalDelay final : public MvnEffect {
public:
    enum : int { kCutoff = kFirstEffectParameter, kDepth, kFeedback, kStereoSpread, kParameterCount };

    explicit MvnFractalDelay(const ModuleContext& context);

private:
    struct FractalDelaySettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const FractalDelaySettings& options;
};

} // namespace Mvn
