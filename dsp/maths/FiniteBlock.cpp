#include "dsp/maths/FiniteBlock.h"

#include <cmath>
#include <emmintrin.h>

namespace Fendrel::Dsp {

namespace {

constexpr int kLanes = 4;

/// The lanes of four samples from `samples` that are not usable. NaN fails the comparison, which is kept as "not at
/// most".
__m128 unusableAt(const float* samples, __m128 limit) {
    return _mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_loadu_ps(samples)), limit);
}

int unusableInTail(const float* samples, int from, int count, float loudest) {
    int any = 0;
    for (int i = from; i < count; ++i)
        any |= static_cast<int>(!(std::abs(samples[i]) <= loudest));
    return any;
}

} // namespace

bool allUsable(const float* samples, int count, float loudest) {
    // Two masks keep the steps independent of each other, so that they run side by side.
    const __m128 limit = _mm_set1_ps(loudest);
    __m128 first = _mm_setzero_ps();
    __m128 second = _mm_setzero_ps();
    int i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        first = _mm_or_ps(first, unusableAt(samples + i, limit));
        second = _mm_or_ps(second, unusableAt(samples + i + kLanes, limit));
    }
    return (_mm_movemask_ps(_mm_or_ps(first, second)) | unusableInTail(samples, i, count, loudest)) == 0;
}

bool allUsable(const float* first, const float* second, int count) {
    const __m128 limit = _mm_set1_ps(kLoudestUsableSample);
    __m128 inFirst = _mm_setzero_ps();
    __m128 inSecond = _mm_setzero_ps();
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        inFirst = _mm_or_ps(inFirst, unusableAt(first + i, limit));
        inSecond = _mm_or_ps(inSecond, unusableAt(second + i, limit));
    }
    return (_mm_movemask_ps(_mm_or_ps(inFirst, inSecond)) | unusableInTail(first, i, count, kLoudestUsableSample) |
            unusableInTail(second, i, count, kLoudestUsableSample)) == 0;
}

void copyUsable(const float* from, float* to, int count) {
    // NaN fails the comparison.
    for (int i = 0; i < count; ++i)
        to[i] = std::abs(from[i]) <= kLoudestUsableSample ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
