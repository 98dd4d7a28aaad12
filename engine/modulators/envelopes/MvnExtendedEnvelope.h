#pragma once

// An envelope with two decays and a curve for each segment, whose whole length can be scaled or fitted to the tempo.

#include "engine/modulators/envelopes/EnvelopeModulator.h"

namespace Mvn {

class MvnExtendedEnvelope final : public EnvelopeModulator {
public:
    enum : int {
        kDelay = kFirstModulatorParameter,
        kAttack,
        kDecay1,
        kDecay2,
        kDecay1Level,
        kSustain,
        kRelease,
        kAttackCurve,
        kDecay1Curve,
        kDecay2Curve,
        kReleaseCurve,
        kTimescale,
        kRetrigger,
        kMode,
        kSync,
        kLegatoRetrigger,
        kParameterCount,
    };

    explicit MvnExtendedEnvelope(const ModuleContext& context);

    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using EnvelopeModulator::setProgramState;

private:
    struct Options;
    class Voice;
    class Curve;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
    /// Gives the module the project's divisions, whatever a state brought, and after them one that turns "Sync" off.
    void offerOffDivision();
    std::string syncText(float value) const;

    const Options& options;
};

} // namespace Mvn
