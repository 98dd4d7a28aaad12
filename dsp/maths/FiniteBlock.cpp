#include "dsp/maths/FiniteBlock.h"

#include <array>
#include <cmath>

namespace Fendrel::Dsp {

bool allUsable(const float* samples, int count) {
    // NaN fails the comparison. Several flags keep the steps independent of each other, so that they run side by
    // side.
    constexpr int kLanes = 8;
    std::array<int, kLanes> unusable{};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane)
            unusable[lane] |= static_cast<int>(!(std::abs(samples[i + lane]) <= kLoudestUsableSample));
    }
    for (; i < count; ++i)
        unusable[0] |= static_cast<int>(!(std::abs(samples[i]) <= kLoudestUsableSample));
    int any = 0;
    for (const int flag : unusable)
        any |= flag;
    return any == 0;
}

void copyUsable(const float* from, float* to, int count) {
    // NaN fails the comparison.
    for (int i = 0; i < count; ++i)
        to[i] = std::abs(from[i]) <= kLoudestUsableSample ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
