// The plate reverb with a granular pitch layer before the tank and, if asked for, a second one inside its feedback.
#pragma once

#include "effects-library/reverbs/plates/GrainShifter.h"
#include "effects-library/reverbs/plates/PlateReverb.h"

namespace Nimb::T7M {

class ModReverb final : public PlateReverb {
public:
    enum Parameter {
        kGranularMix = kNetworkParameterCount,
        kGranularMode,
        kGranularFeedback,
        kModulationSpeed,
        kModulationAmount,
        kStereoWidth,
        kMix,
        kGrainLength,
        kGrainPitch,
        kGrainShape,
        kGrainSkew,
        kParameterCount,
    };

    ModReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;

    GrainShifter inputLayer;
    GrainShifter tankLayer;
};

} // namespace Nimb::T7M
