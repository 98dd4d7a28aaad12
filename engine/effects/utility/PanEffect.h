#pragma once

// A balance control with an equal-power or a linear law. "Dry/Wet" scales the departure of its gains from unity.

#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class PanEffect final : public MvnEffect {
public:
    enum : int { kPan = kFirstEffectParameter, kParameterCount };

    explicit PanEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
