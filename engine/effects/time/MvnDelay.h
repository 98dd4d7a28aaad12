#pragma once

// A stereo delay, free or in tempo. Its feedback passes the feedback plug-in, a filter, a two-by-two matrix and a
// clipper. It can also record without sounding, and loop what it holds.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class MvnDelay final : public MvnEffect {
public:
    enum : int {
        kLeftDelay = kFirstEffectParameter,
        kRightDelay,
        kLeftFeedback,
        kDamping,
        kFilterType,
        kCrossMix,
        kPostFeedbackFilter,
        kProcessMode,
        kLeftEnabled,
        kRightEnabled,
        kRightFeedback,
        kLeftToRightFeedback,
        kRightToLeftFeedback,
        kInputBalance,
        kParameterCount,
    };

    explicit MvnDelay(const ModuleContext& context);

private:
    struct DelaySettings;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    float delaySecondsAt(float value) const;
    std::string delayText(float value) const;

    const DelaySettings& options;
};

} // namespace Mvn
