#pragma once

// LFOs that never repeat: they follow the course of a chaotic system, and each output is one of its variables.

#include "engine/modulators/lfos/LfoVoice.h"

namespace Mvn {

/// `System` holds the equations, and their coefficients, which are settings.
template <typename System>
class ChaoticLfo final : public MvnModulator, public LfoParameters {
public:
    enum : int { kRange = kNumLfoParameters, kParameterCount };

    explicit ChaoticLfo(const ModuleContext& context);

    int getNumModulationOutputs() const override;
    std::string getDefaultOutputName(int output) const override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    const LfoRate& rate;
    const System& system;
};

struct LorenzSystem;
struct RosslerSystem;

extern template class ChaoticLfo<LorenzSystem>;
extern template class ChaoticLfo<RosslerSystem>;

using MvnLorenzLFO = ChaoticLfo<LorenzSystem>;
using MvnRosslerLFO = ChaoticLfo<RosslerSystem>;

} // namespace Mvn
