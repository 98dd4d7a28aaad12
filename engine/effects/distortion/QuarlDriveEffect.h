#pragma once

// Soft saturation whose output level follows the drive, oversampled up to eight times.

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/ModuleWithCurve.h"

namespace Mvn {

class QuarlDriveEffect final : public ModuleWithCurve<MvnEffect> {
public:
    enum : int { kDrive = kFirstEffectParameter, kParameterCount };

    explicit QuarlDriveEffect(const ModuleContext& context);

    std::string getWaveformName(int) const override { return getProgramName(); }

private:
    struct Options;
    template <typename Oversampler>
    class Voice;

    /// Null for an oversampling that does not exist: the signal then passes untouched.
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;

    const Options& options;
};

} // namespace Mvn
