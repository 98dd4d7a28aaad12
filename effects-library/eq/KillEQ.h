// A three-band isolator: steep crossovers, and a gain and a kill switch for each band.
#pragma once

#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class KillEQ final : public T7Effect {
public:
    // The order must match the rows of the parameter table, which these values index; the
    // assertion beside the table checks only the count.
    enum Parameter {
        kLowKill,
        kMidKill,
        kHighKill,
        kLowGain,
        kLowFreq,
        kMidGain,
        kHighFreq,
        kHighGain,
        kFreqOffset,
        kOutput,
        kParameterCount,
    };

    KillEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    struct Channel {
        kvAllpassSplitter highSplitter;
        kvAllpassSplitter lowSplitter;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyCrossovers();
    void applyGains();
    // Reads the ramps without advancing them, so processBlock steps them once per frame before it
    // calls this for both sides.
    float filter(Channel& channel, float input) const;

    Channel left;
    Channel right;
    RampedValue lowGain;
    RampedValue midGain;
    RampedValue highGain;
};

} // namespace Nimb::T7M
