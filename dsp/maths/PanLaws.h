// The laws by which a pan position, 0 at the left to 1 at the right, shares a signal between two channels. Any thread.
#pragma once

#include "dsp/maths/FastSine.h"

namespace Fendrel::Dsp {

struct PanGains {
    float left = 0.0f;
    float right = 0.0f;
};

/// Equal power, by the engine's sine, with both gains scaled by `compensation`.
inline PanGains sinePanGains(float pan, float compensation) {
    return {Mvn::fastSinHalfPi(1.0f - pan) * compensation, Mvn::fastSinHalfPi(pan) * compensation};
}

/// Straight lines, with both gains scaled by `compensation`.
inline PanGains linearPanGains(float pan, float compensation) {
    return {(1.0f - pan) * compensation, pan * compensation};
}

} // namespace Fendrel::Dsp
