#pragma once

// Picks, by its "Value", one of a list of values that its settings give.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnDiscreteValueMapper final : public MvnModulator {
public:
    enum : int { kValue = kFirstModulatorParameter, kParameterCount };

    explicit MvnDiscreteValueMapper(const ModuleContext& context);

    bool hasCustomOutputNames() const override { return true; }
    float outputAt(int output, float value) const;

private:
    struct Options;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
