// A first-order low-pass or high-pass by the bilinear transform, on every lane of a vector.
#pragma once

#include "dsp/maths/Clamp.h"
#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/filters/BiquadDesign.h"

namespace Nimb::T7M {

enum class FirstOrderResponse { lowpass, highpass };

template <typename Sample, FirstOrderResponse Response>
class FirstOrderFilter {
public:
    /// The corners that keep the pole strictly between -1 and 1, as fractions of half the rate.
    static constexpr float kLowestCorner = 0.0004f;
    static constexpr float kHighestCorner = 0.999f;
    /// Below this the state flushes to 0, far above the denormal range.
    static constexpr float kResidueFloor = 1e-15f;

    /// `corner` is a fraction of half the sample rate.
    void setCorner(float corner) {
        // The corner becomes an angle in single precision, by a quarter turn rounded to a float.
        constexpr float kQuarterTurn = 1.5707964f;
        const float halfAngle = Fendrel::Dsp::clampTo(corner, kLowestCorner, kHighestCorner) * kQuarterTurn;
        const auto newPole = static_cast<float>(firstOrderPole(2.0 * halfAngle));
        pole = newPole;
        inputGain = 0.5f * (kLowpass ? 1.0f - newPole : 1.0f + newPole);
    }
    void reset() { previousInput = output = 0.0f; }

    Sample process(Sample input) {
        output = (kLowpass ? input + previousInput : input - previousInput) * inputGain + pole * output;
        previousInput = input;
        return output;
    }
    /// Once a block is often enough to keep the state out of the denormal range.
    void flushResidue() { output = selectIfLess(abs(output), kResidueFloor, 0.0f, output); }

private:
    static constexpr bool kLowpass = Response == FirstOrderResponse::lowpass;

    Sample pole = 0.0f;
    Sample inputGain = 0.0f;
    Sample previousInput = 0.0f;
    Sample output = 0.0f;
};

} // namespace Nimb::T7M
