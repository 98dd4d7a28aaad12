#pragma once

// Once triggered, moves from "Min" to "Max" along a curve, and stays there.

#include "engine/modulators/common/ShapedRange.h"

namespace Mvn {

class MvnRamp final : public ShapedRangeModulator {
public:
    enum : int { kTime = kFirstOwnParameter, kRetrigger, kParameterCount };

    explicit MvnRamp(const ModuleContext& context);

    float valueFromText(int index, const std::string& text) const override;

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    float secondsAt(float time) const;
    std::string timeText(float time) const;
    /// Between a "Time" and the position of its name among the divisions, either way.
    float flipAsDelay(float value) const;

    const Options& options;
};

} // namespace Mvn
