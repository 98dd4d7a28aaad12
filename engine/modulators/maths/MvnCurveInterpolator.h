#pragma once

// Puts its "Input" through a curve of up to sixteen evenly spaced levels.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnCurveInterpolator final : public MvnModulator {
public:
    enum : int { kInput = kFirstModulatorParameter, kFirstLevel };

    explicit MvnCurveInterpolator(const ModuleContext& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::string inputText(float input) const;

    const Options& options;
};

} // namespace Mvn
