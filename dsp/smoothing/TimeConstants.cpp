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
    const float exponent = -1.0f / static_cast<float>(frames);
    return 1.0f + exponent * (1.0f + exponent * (1.0f / 2.0f + exponent * (1.0f / 6.0f + exponent / 24.0f)));
}

} // namespace Fendrel::Dsp
