/*
 * Declares an envelope module whose enum gives the parameter indices that its voices, its display
 * curve and the base class's retrigger logic share.
 */
#pragma once

// The classic envelope: delay, attack, hold, decay, sustain and release.

#include "engine/modulators/envelopes/EnvelopeModulator.h"

namespace Mvn {

class MvnADSR final : public EnvelopeModulator {
public:
    // The constructor lists its parameters in this order. A new one goes before kParameterCount,
    // which ends the range passed to addParameters.
    enum : int {
        kAttack = kFirstModulatorParameter,
        kHold,
        kDecay,
        kSustain,
        kRelease,
        kRisingCurve,
        kFallingCurve,
        kRetrigger,
        kDelay,
        kOneShot,
        kLooped,
        kLegatoRetrigger,
        kParameterCount,
    };

    explicit MvnADSR(const ModuleContext& context);

private:
    struct Options;
    class Voice;
    class Curve;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
    bool releasesOnNoteOff() const override;

    const Options& options;
};

} // namespace Mvn
