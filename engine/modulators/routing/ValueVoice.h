#pragma once

// The voice of a modulator whose outputs are worked out from its one parameter whenever they are read.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

/// `Module` has the parameter `kValue`, and `outputAt(index, value)` for any thread.
template <typename Module>
class ValueVoice final : public VoiceOf<Module, ModulatorVoice> {
public:
    using VoiceOf<Module, ModulatorVoice>::VoiceOf;

    void handleParameterChange(int index, float newValue) override {
        if (index == Module::kValue)
            value = newValue;
    }

    float getOutputValue(int index) const override { return this->getModule().outputAt(index, value); }

private:
    Fendrel::Relaxed<float> value = 0.0f;
};

} // namespace Mvn
