#pragma once

// The first-order filter: low-pass, high-pass or both in series, without resonance.

#include "engine/filters/common/MvnFilter.h"

namespace Mvn {

class OneZeroLowpassEffect final : public MvnFilter {
public:
    enum : int { kMode = kCutoff + 1, kParameterCount };

    explicit OneZeroLowpassEffect(const ModuleContext& context);

    void computeImpulseResponse(std::span<float> out) const override;

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    float cutoffRatio(float value) const;

    const Options& options;
};

} // namespace Mvn
