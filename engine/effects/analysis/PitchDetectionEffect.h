#pragma once

// Publishes the pitch of its input as a MIDI note over 127, once for each block of analysis. Its wet signal is silence,
// so outside a chain it lets audio pass only as far as "Dry/Wet" is turned down.

#include "engine/effects/analysis/AnalyserEffect.h"

namespace Mvn {

class PitchDetectionEffect final : public AnalyserEffect {
public:
    explicit PitchDetectionEffect(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
