#pragma once

// The saturating multimode filter: low-pass, high-pass or band-pass, at 12 or 24 dB an octave.

#include "engine/filters/common/MvnFilter.h"

namespace Mvn::Filter {

class MvnOtaFilter final : public MvnFilter {
public:
    enum : int { kRez = kCutoff + 1, kTwelveDb, kMode, kParameterCount };

    explicit MvnOtaFilter(const ModuleContext& context);

    /// Always at four steps a frame, and with the resonance of the 12 dB slope.
    void computeImpulseResponse(std::span<float> out) const override;

private:
    struct MvnOtaFilterSettings;
    template <int Oversampling>
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    float cutoffRatio(float value) const;

    const MvnOtaFilterSettings& options;
};

} // namespace Mvn::Filter
