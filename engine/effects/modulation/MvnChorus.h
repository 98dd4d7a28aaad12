#pragma once

// A stereo chorus: one triangle sweeps two delays in opposite directions, and each side takes away a share of the
// other, which has passed the feedback plug-in and a notch.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class MvnChorus final : public MvnEffect {
public:
    enum : int { kSpeed = kFirstEffectParameter, kIntensity, kDepth, kTone, kCrossMix, kToneQ, kParameterCount };

    explicit MvnChorus(const ModuleContext& context);

private:
    struct ChorusSettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const ChorusSettings& options;
};

} // namespace Mvn
