// A two-by-two mixer: each input has a level, a pan, and a polarity for each output. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class StereoPanTrim final : public T7Effect {
public:
    enum Parameter { kLevelL, kPanL, kPhaseLL, kPhaseLR, kLevelR, kPanR, kPhaseRL, kPhaseRR, kParameterCount };

    StereoPanTrim(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    struct Sends {
        RampedValue toLeft;
        RampedValue toRight;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;

    Sends left;
    Sends right;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
