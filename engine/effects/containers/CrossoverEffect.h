#pragma once

// Splits a signal into frequency bands, runs each through a chain of its own, and sums them.

#include "engine/effects/containers/BandContainer.h"

namespace Mvn {

template <int NumBands>
class CrossoverEffect final : public BandContainer {
public:
    static constexpr int kNumPoints = NumBands - 1;

    /// One parameter for each crossover point, lowest first.
    enum : int { kFirstPoint = kFirstEffectParameter, kSoloedBand = kFirstPoint + kNumPoints, kParameterCount };

    explicit CrossoverEffect(const ModuleContext& context);

    /// In hertz, for a value of one of the points' parameters.
    float getCrossoverFrequency(int index, float value) const;

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const Options& options;
};

extern template class CrossoverEffect<2>;
extern template class CrossoverEffect<3>;
extern template class CrossoverEffect<4>;

using Crossover2BandsEffect = CrossoverEffect<2>;
using Crossover3BandsEffect = CrossoverEffect<3>;
using Crossover4BandsEffect = CrossoverEffect<4>;

} // namespace Mvn
