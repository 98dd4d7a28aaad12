#include "dsp/maths/FiniteBlock.h"

#include <bit>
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

/// The raw bits of four samples.
__m128i bitsAt(const float* samples) {
    return _mm_castps_si128(_mm_loadu_ps(samples));
}

/// The lanes that are not usable, over the first `count` samples of both blocks; `count` is a multiple of four.
int unusableInPairs(const float* first, const float* second, int count) {
    const __m128 limit = _mm_set1_ps(kLoudestUsableSample);
    __m128 inFirst = _mm_setzero_ps();
    __m128 inSecond = _mm_setzero_ps();
    for (int i = 0; i < count; i += kLanes) {
        inFirst = _mm_or_ps(inFirst, unusableAt(first + i, limit));
        inSecond = _mm_or_ps(inSecond, unusableAt(second + i, limit));
    }
    return _mm_movemask_ps(_mm_or_ps(inFirst, inSecond));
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
    // A sample is usable when its magnitude's bits, read as an integer, are at most the limit's: the order of such
    // bits is that of the magnitudes, and NaN and infinity come after every number. The bits of all samples OR-ed
    // together are at least those of the loudest, so when they pass, every sample does; sound below 2 always passes.
    // Only a block that fails this is looked at sample by sample.
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
    const __m128i limit = _mm_set1_epi32(std::bit_cast<int>(kLoudestUsableSample));
    __m128i inFirst = _mm_setzero_si128();
    __m128i inSecond = _mm_setzero_si128();
    int whole = 0;
    for (; whole + 2 * kLanes <= count; whole += 2 * kLanes) {
        inFirst = _mm_or_si128(inFirst, _mm_or_si128(bitsAt(first + whole), bitsAt(first + whole + kLanes)));
        inSecond = _mm_or_si128(inSecond, _mm_or_si128(bitsAt(second + whole), bitsAt(second + whole + kLanes)));
    }
    const __m128i loudest = _mm_and_si128(_mm_or_si128(inFirst, inSecond), magnitude);
    const bool wholePass = _mm_movemask_epi8(_mm_cmpgt_epi32(loudest, limit)) == 0;
    return (wholePass || unusableInPairs(first, second, whole) == 0) &&
           (unusableInTail(first, whole, count, kLoudestUsableSample) |
            unusableInTail(second, whole, count, kLoudestUsableSample)) == 0;
}

void copyUsable(const float* from, float* to, int count) {
    // NaN fails the comparison.
    for (int i = 0; i < count; ++i)
        to[i] = std::abs(from[i]) <= kLoudestUsableSample ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
