/*
 * Declares a modulator whose settings and voices are private nested types, so a change to either
 * leaves the code that includes this header untouched.
 */
#pragma once

// Follows its "Amount" with a glide.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnSmoother final : public MvnModulator {
public:
    enum : int { kTime = kFirstModulatorParameter, kAmount, kParameterCount };

    explicit MvnSmoother(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::string amountText(float amount) const;

    const Options& options;
};

} // namespace Mvn
