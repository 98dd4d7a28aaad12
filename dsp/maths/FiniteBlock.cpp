#include "dsp/maths/FiniteBlock.h"

#include <array>
#include <cmath>

namespace Fendrel::Dsp {

bool allFinite(const float* samples, int count) {
    // x - x is 0 for a finite x and NaN for any other, and a NaN stays in a sum. Several sums keep the additions
    // independent of each other, so that they run side by side.
    constexpr int kLanes = 8;
    std::array<float, kLanes> sums{};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane)
            sums[lane] += samples[i + lane] - samples[i + lane];
    }
    for (; i < count; ++i)
        sums[0] += samples[i] - samples[i];
    float total = 0.0f;
    for (const float sum : sums)
        total += sum;
    return total == 0.0f;
}

void copyFinite(const float* from, float* to, int count) {
    for (int i = 0; i < count; ++i)
        to[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
