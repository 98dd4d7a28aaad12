// A stereo-linked downward expander: below the threshold, the gain is a power of the level.
#pragma once

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/blocks/Meters.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Expander final : public T7Effect {
public:
    enum Parameter { kThreshold, kRatio, kRange, kAttack, kRelease, kOutput, kParameterCount };

    Expander(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// The peak meters and `kGainReductionQuery`.
    kvData getData(int code) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void comeToRest();
    float nextGain(float left, float right, float floorLevel);
    float floorLevelOfBlock() const;

    Follower envelope;
    RampedValue threshold;
    RampedValue exponent;
    RampedValue lowestGain;
    RampedValue outputGain;
    PeakMeters meters;
    GainHold gainMeter;
};

} // namespace Nimb::T7M
