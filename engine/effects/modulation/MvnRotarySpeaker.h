#pragma once

// A rotating loudspeaker: the input is split into a low band and a horn band, and a rotor for each moves its level and
// its delay on both sides.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class MvnRotarySpeaker final : public MvnEffect {
public:
    enum : int {
        kBottomSpeed = kFirstEffectParameter,
        kTopSpeed,
        kSplitFrequency,
        kSplitRez,
        kHornFrequency,
        kHornRez,
        kParameterCount
    };

    explicit MvnRotarySpeaker(const ModuleContext& context);

private:
    struct RotarySpeakerSettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const RotarySpeakerSettings& options;
};

} // namespace Mvn
