#include "dsp/smoothing/TimeConstants.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"

#include <limits>

namespace Fendrel::Dsp {

float smoothingCoefficient(float timeMs, float sampleRate) {
    const float frames = timeMs * 0.001f * sampleRate;
    return frames > 0.0f ? std::exp(-kTwoPi / frames) : 0.0f;
}

float seriesTimeCoefficient(float timeMs, float sampleRate) {
    const int frames = truncateTo(timeMs * sampleRate * 0.001f, 1, std::numeric_limits<int>::max());
    const float e = -1.0f / static_cast<float>(frames);
    // 1 + e + e^2/2 + e^3/6 + e^4/24, nested in the order that the effects were voiced with, since other orders round
    // differently in the last bit.
    return e * (((e + 4.0f) * e + 12.0f) * (e / 24.0f) + 1.0f) + 1.0f;
}

} // namespace Fendrel::Dsp
