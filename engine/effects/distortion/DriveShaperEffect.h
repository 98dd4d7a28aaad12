#pragma once

// A soft clipper with a bias for uneven distortion, levelled so that full scale stays full scale.

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/ModuleWithCurve.h"

namespace Mvn {

class DriveShaperEffect final : public ModuleWithCurve<MvnEffect> {
public:
    enum : int { kDrive = kFirstEffectParameter, kBias, kParameterCount };

    explicit DriveShaperEffect(const ModuleContext& context);

    std::string getWaveformName(int) const override { return getProgramName(); }

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    /// One period of a sine-like wave, shaped.
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
};

} // namespace Mvn
