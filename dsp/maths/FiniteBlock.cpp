#include "dsp/maths/FiniteBlock.h"

#include <bit>
#include <cmath>
#include <cstdint>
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

/// The raw bits of all samples of both blocks, OR-ed lane by lane; `count` is a multiple of eight.
template <bool Aligned>
__m128i bitsOfPair(const float* first, const float* second, int count) {
    const auto load = [](const float* samples) {
        if constexpr (Aligned)
            return _mm_load_si128(reinterpret_cast<const __m128i*>(samples));
        else
            return bitsAt(samples);
    };
    // Four lanes of bits, each taking its samples straight from memory.
    __m128i lanes[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (int i = 0; i < count; i += 2 * kLanes) {
        lanes[0] = _mm_or_si128(lanes[0], load(first + i));
        lanes[1] = _mm_or_si128(lanes[1], load(first + i + kLanes));
        lanes[2] = _mm_or_si128(lanes[2], load(second + i));
        lanes[3] = _mm_or_si128(lanes[3], load(second + i + kLanes));
    }
    return _mm_or_si128(_mm_or_si128(lanes[0], lanes[1]), _mm_or_si128(lanes[2], lanes[3]));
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
    const int whole = count / (2 * kLanes) * (2 * kLanes);
    // Blocks that start on a whole register, as hosts' buffers do, are OR-ed straight from memory.
    const bool aligned =
        ((reinterpret_cast<std::uintptr_t>(first) | reinterpret_cast<std::uintptr_t>(second)) % sizeof(__m128i)) == 0;
    const __m128i bits = aligned ? bitsOfPair<true>(first, second, whole) : bitsOfPair<false>(first, second, whole);
    const __m128i loudest = _mm_and_si128(bits, magnitude);
    const bool wholePass = _mm_movemask_epi8(_mm_cmpgt_epi32(loudest, limit)) == 0;
    return (wholePass || unusableInPairs(first, second, whole) == 0) &&
           (unusableInTail(first, whole, count, kLoudestUsableSample) |
            unusableInTail(second, whole, count, kLoudestUsableSample)) == 0;
}

namespace {

__m128i orOfLanes(__m128i bits) {
    bits = _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
}

/// Sixteen samples at a time, in four independent lanes of four, then four at a time, then one by one. `fourAt` answers
/// the bits of the four samples from a position and `oneAt` the sample at a position, each after writing what it has
/// to.
template <typename FourAt, typename OneAt>
std::uint32_t orOfBits(int count, FourAt fourAt, OneAt oneAt) {
    __m128i lanes[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    int i = 0;
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        lanes[0] = _mm_or_si128(lanes[0], fourAt(i));
        lanes[1] = _mm_or_si128(lanes[1], fourAt(i + kLanes));
        lanes[2] = _mm_or_si128(lanes[2], fourAt(i + 2 * kLanes));
        lanes[3] = _mm_or_si128(lanes[3], fourAt(i + 3 * kLanes));
    }
    for (; i + kLanes <= count; i += kLanes)
        lanes[0] = _mm_or_si128(lanes[0], fourAt(i));
    const __m128i all = _mm_or_si128(_mm_or_si128(lanes[0], lanes[1]), _mm_or_si128(lanes[2], lanes[3]));
    auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(orOfLanes(all)));
    for (; i < count; ++i)
        bits |= std::bit_cast<std::uint32_t>(oneAt(i));
    constexpr std::uint32_t kMagnitude = 0x7fffffff;
    return bits & kMagnitude;
}

} // namespace

std::uint32_t magnitudeBits(const float* samples, int count) {
    return orOfBits(
        count, [samples](int i) { return bitsAt(samples + i); }, [samples](int i) { return samples[i]; });
}

std::uint32_t scaleWithMagnitudeBits(const float* from, float* to, int count, float gain) {
    const __m128 gains = _mm_set1_ps(gain);
    return orOfBits(
        count,
        [from, to, gains](int i) {
            const __m128 samples = _mm_mul_ps(_mm_loadu_ps(from + i), gains);
            _mm_storeu_ps(to + i, samples);
            return _mm_castps_si128(samples);
        },
        [from, to, gain](int i) { return to[i] = from[i] * gain; });
}

void copyUsable(const float* from, float* to, int count) {
    // NaN fails the comparison.
    for (int i = 0; i < count; ++i)
        to[i] = std::abs(from[i]) <= kLoudestUsableSample ? from[i] : 0.0f;
}

} // namespace Fendrel::Dsp
