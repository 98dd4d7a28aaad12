#pragma once

// Gives each new "Value" for a moment, and 0 in between.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnValuePulse final : public MvnModulator {
public:
    enum : int { kValue = kFirstModulatorParameter, kParameterCount };

    explicit MvnValuePulse(const ModuleContext& context);

    void controlRateTick() override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
