// The stereo reverb behind four controls and a choice of ready-made characters.
#pragma once

#include "effects-library/reverbs/stereo/StereoReverb.h"

namespace Nimb::T7M {

class StereoReverbSimplified final : public T7Effect {
public:
    /// Those before `kMode` are the inner reverb's own, with its names, types and defaults.
    enum Parameter { kLowCut, kTime, kHighCut, kMix, kMode, kSetup, kParameterCount };

    StereoReverbSimplified(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override { reverb.processBlock(block); }
    float getParameter(int index) const override;
    std::optional<kvParameterDescriptor> getParameterInfo(int index) const override;

private:
    void prepare() override { reverb.init(host); }
    void applyParameter(int index, float value) override;
    void applyPreset();

    StereoReverb reverb;
    /// Until a mode arrives, the reverb keeps its own defaults.
    std::optional<int> mode;
    int setup = 0;
};

} // namespace Nimb::T7M
