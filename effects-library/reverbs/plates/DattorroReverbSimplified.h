// The plate reverb without a pitch layer.
#pragma once

#include "effects-library/reverbs/plates/PlateReverb.h"

namespace Nimb::T7M {

class DattorroReverbSimplified final : public PlateReverb {
public:
    enum Parameter {
        // With no layer rows after the network's, this index and those below are three lower than
        // in the plates that have a layer.
        kModulationSpeed = kNetworkParameterCount,
        kModulationAmount,
        kStereoWidth,
        kMix,
        kParameterCount
    };

    DattorroReverbSimplified(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
};

} // namespace Nimb::T7M
