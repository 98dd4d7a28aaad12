#pragma once

// Publishes 1 for a block that starts above zero, and 0 for any other. It writes no audio.

#include "engine/effects/analysis/AnalyserEffect.h"

namespace Mvn {

class ZeroCrossingExtractorEffect final : public AnalyserEffect {
public:
    explicit ZeroCrossingExtractorEffect(const ModuleContext& context);

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
