/*
 * Turns milliseconds into frames, and those into a pole that nears 1 as they grow.
 */
#include "dsp/smoothing/TimeConstants.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"

#include <limits>

namespace Fendrel::Dsp {

float smoothingCoefficient(float timeMs, float sampleRate) {
    const float frames = timeMs * 0.001f * sampleRate;
    // A NaN frame count fails this comparison too and gives 0.
    return frames > 0.0f ? std::exp(-kTwoPi / frames) : 0.0f;
}

float seriesTimeCoefficient(float timeMs, float sampleRate) {
    // The floor of 1 keeps the division finite: a zero time gives 0.375.
    const int frames = truncateTo(timeMs * sampleRate * 0.001f, 1, std::numeric_limits<int>::max());
    const float exponent = -1.0f / static_cast<float>(frames);
    // 1 + e + e^2 / 2 + e^3 / 6 + e^4 / 24, in this order: two frames give 0.60677087 rather than 0.6067708.
    return (((exponent + 4.0f) * exponent + 12.0f) * (exponent * 0.041666668f) + 1.0f) * exponent + 1.0f;
}

} // namespace Fendrel::Dsp
