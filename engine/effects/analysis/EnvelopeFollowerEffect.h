#pragma once

// Publishes the amplitude envelope of its input. It writes no audio.

#include "engine/effects/analysis/AnalyserEffect.h"

namespace Mvn {

class EnvelopeFollowerEffect final : public AnalyserEffect {
public:
    enum : int { kAttack = kFirstEffectParameter, kRelease, kPreGain, kParameterCount };

    explicit EnvelopeFollowerEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
