#pragma once

// Plays bursts of short grains from a delay line, which they feed back into. "Freeze" makes the line go round a loop of
// the latest input, and a program can carry that loop.

#include "engine/effects/granular/FrozenLoop.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/ModuleWithCurve.h"

namespace Mvn {

class MvnGranulator final : public ModuleWithCurve<MvnEffect> {
public:
    enum : int {
        kRange = kFirstEffectParameter,
        kSimult,
        kShape,
        kReverse,
        kLength,
        kSteal,
        kTrigger,
        kFeedback,
        kPitch,
        kSustain,
        kSkew,
        kPan,
        kFreeze,
        kFine,
        kLevel,
        kParameterCount,
    };

    explicit MvnGranulator(const ModuleContext& context);

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnEffect::setProgramState;

    std::string getWaveformName(int) const override { return "Shape"; }

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;

    const Options& options;
    /// The loop that was read last, with which every voice starts. It changes under the edit lock.
    FrozenLoop restoredLoop;
};

} // namespace Mvn
