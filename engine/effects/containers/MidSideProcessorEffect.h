#pragma once

// Runs the mid and the side signal through a chain each. Only the left output of a chain is used.

#include "engine/effects/containers/BandContainer.h"

namespace Mvn {

class MidSideProcessorEffect final : public BandContainer {
public:
    enum Band : int { kMid, kSide };

    explicit MidSideProcessorEffect(const ModuleContext& context);

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
