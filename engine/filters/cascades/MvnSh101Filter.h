#pragma once

// The driven low-pass with clipped feedback, whose output fades from two poles to four. Resonance adds a little noise.

#include "engine/filters/common/MvnFilter.h"

namespace Mvn::Filter {

class MvnSh101Filter final : public MvnFilter {
public:
    /// The cross-fade is called "12dB", but it is at 1 that the four poles are heard.
    enum : int { kRez = kCutoff + 1, kCrossFade, kParameterCount };

    explicit MvnSh101Filter(const ModuleContext& context);

    /// Always at two steps a frame, with the resonance that the voices play and no noise.
    void computeImpulseResponse(std::span<float> out) const override;

private:
    struct MvnSh101FilterSettings;
    template <int Oversampling>
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    float cutoffRatio(float value) const;

    const MvnSh101FilterSettings& options;
};

} // namespace Mvn::Filter
