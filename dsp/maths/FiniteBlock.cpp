#include "dsp/maths/FiniteBlock.h"

#include <cmath>
#include <emmintrin.h>

namespace Fendrel::Dsp {

bool allUsable(const float* samples, int count, float loudest) {
    // NaN fails the comparison, which is kept as "not at most" in each lane. Two masks keep the steps independent of
    // each other, so that they run side by side.
    constexpr int kLanes = 4;
    const __m128 limit = _mm_set1_ps(loudest);
    const __m128 signs = _mm_set1_ps(-0.0f);
    const auto unusable = [&](int frame) {
        return _mm_cmpnle_ps(_mm_andnot_ps(signs, _mm_loadu_ps(samples + frame)), limit);
    };
    __m128 first = _mm_setzero_ps();
    __m128 second = _mm_setzero_ps();
    int i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        first = _mm_or_ps(first, unusable(i));
        second = _mm_or_ps(second, unusable(i + kLanes));
    }
    int any = _mm_movemask_ps(_mm_or_ps(first, second));
    for (; i < count; ++i)
        any |= static_cast<int>(!(std::abs(samples[i]) <= loudest));
    return any == 0;
}

void copyUsable(const float* from, float* to, int count) {
    // NaN fails the comparison.
    for (int i = 0; i < count; ++i)
        to[i] = std::abs(from[i]) <= kLoudestUsableSample ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
