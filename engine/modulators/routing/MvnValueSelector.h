#pragma once

// Lights, by its "Value", one of its outputs, or fades between two neighbours.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnValueSelector final : public MvnModulator {
public:
    enum : int { kValue = kFirstModulatorParameter, kParameterCount };

    explicit MvnValueSelector(const ModuleContext& context);

    int getNumModulationOutputs() const override;
    std::string getDefaultOutputName(int output) const override;
    bool hasCustomOutputNames() const override { return true; }
    float outputAt(int output, float value) const;

private:
    struct Options;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::string valueText(float value) const;

    const Options& options;
};

} // namespace Mvn
