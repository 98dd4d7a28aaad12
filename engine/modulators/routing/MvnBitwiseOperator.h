#pragma once

// Reads four switches as the bits of a number, "Bit4" the lowest, and offers that number in twenty forms.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnBitwiseOperator final : public MvnModulator {
public:
    enum : int { kFirstBit = kFirstModulatorParameter, kLastBit = kFirstBit + 3, kParameterCount };

    explicit MvnBitwiseOperator(const ModuleContext& context);

    /// In radio mode, a counted bit that is switched on switches the others off.
    void setParameter(int index, float value) override;

    int getNumModulationOutputs() const override;
    std::string getDefaultOutputName(int output) const override;
    bool hasCustomOutputNames() const override { return true; }

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

} // namespace Mvn
