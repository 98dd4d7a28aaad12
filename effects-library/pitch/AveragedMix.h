// The dry and wet gains of an effect whose wet signal comes from an `AveragingRing`, at twice its level.
#pragma once

#include "effects-library/framework/RampedValue.h"
#include "effects-library/pitch/AveragingRing.h"

namespace Nimb::T7M {

struct AveragedMix {
    void set(float mix) {
        dry.target = 1.0f - mix * mix;
        wet.target = mix - 0.5f * (mix * mix);
    }
    void snap() { snapRamps(dry, wet); }

    /// Mixes one frame and moves the gains on.
    Stereo process(Stereo input, Stereo doubledWet) {
        const Stereo output = input * dry.current + doubledWet * wet.current;
        dry.next();
        wet.next();
        return output;
    }

    RampedValue dry;
    RampedValue wet;
};

} // namespace Nimb::T7M
