#pragma once

// Publishes the running RMS level of its input, scaled so that a sine reads as its amplitude. It writes no audio.

#include "engine/effects/analysis/AnalyserEffect.h"

namespace Mvn {

class RmsEstimationEffect final : public AnalyserEffect {
public:
    enum : int { kWindow = kFirstEffectParameter, kParameterCount };

    explicit RmsEstimationEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
