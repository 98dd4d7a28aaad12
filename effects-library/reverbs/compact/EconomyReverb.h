// A reverb at the least cost: six allpasses and a pre-delay in one ring, then a tank of four lines.
#pragma once

#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/reverbs/compact/CompactReverb.h"
#include "effects-library/reverbs/compact/FourLineTank.h"

namespace Nimb::T7M {

class EconomyReverb final : public CompactReverb {
public:
    enum Parameter { kPreDelay, kTime, kLowCut, kHighCut, kDamping, kSize, kWidth, kMix, kParameterCount };

    EconomyReverb(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    static constexpr std::size_t kDiffusers = 6;

    void prepare() override;
    void applyParameter(int index, float value) override;
    void setTime(float time);
    int lineLength() const;
    void layOut();
    float diffuseAndDelay(float input);
    Stereo readTaps() const;

    kvBandFilter inputFilter;
    Ring ring;
    /// The ages in the ring between which the diffusers lie. The pre-delay starts at the last.
    std::array<int, kDiffusers + 1> diffuserBounds{};
    std::array<float, kDiffusers> diffusion{};
    int preDelayEnd = 0;

    FourLineTank tank;
    float feedback = 0.0f;
    int leftTapAge = 0;
    int rightTapAge = 0;

    JumpDetector preDelayJumps;
    JumpDetector sizeJumps;
};

} // namespace Nimb::T7M
