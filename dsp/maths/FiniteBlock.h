// Finds samples that are not numbers, are infinite or are far too loud to be sound, in a block, and puts silence in
// their place. Such a sample in a filter or a feedback loop would stay there for good: one that is merely huge becomes
// infinite in the first square or the first gain above 1. Any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <emmintrin.h>

namespace Fendrel::Dsp {

/// 300 dB above full scale. Nothing that is meant as sound comes near it, and every type stays finite well above it;
/// the squares of samples not much louder overflow.
inline constexpr float kLoudestUsableSample = 1e15f;

/// Whether every one of `count` samples is finite and at most `loudest` either way. One pass, without a branch for
/// each sample.
bool allUsable(const float* samples, int count, float loudest = kLoudestUsableSample);

/// `allUsable` of two blocks of `count` samples each, in one pass.
bool allUsable(const float* first, const float* second, int count);

/// Copies `count` samples, each one that is not usable as 0. `to` may be `from`.
void copyUsable(const float* from, float* to, int count);

/// The bits of the magnitudes of `count` samples, OR-ed together. Each magnitude's bits are at most these, and such
/// bits are ordered as the magnitudes are, with infinity and NaN after every number: so when they are at most
/// `kUsableBits`, every one of the samples is usable. Usable samples may still fail this, so the test that settles it
/// is `allUsable`.
std::uint32_t magnitudeBits(const float* samples, int count);
/// The same for the products `from[i] * gain`, which are written to `to`.
std::uint32_t scaleWithMagnitudeBits(const float* from, float* to, int count, float gain);

/// Writes `from[i] + 0` to `to[i]` for both channels of a pair, each `to` either apart from both `from`s or the same
/// as its own, and gives the magnitude bits of what it wrote, as `magnitudeBits` does. Each frame of both channels is
/// read before it is written.
inline std::uint32_t addZeroToPairWithMagnitudeBits(const float* fromLeft, const float* fromRight, float* toLeft,
                                                    float* toRight, int count) {
    // Eight frames of both channels at a time, in four independent lanes, each read from memory before any is written.
    constexpr int kQuad = 4;
    const __m128 zero = _mm_setzero_ps();
    __m128 lanes[4] = {zero, zero, zero, zero};
    int i = 0;
    for (; i + 2 * kQuad <= count; i += 2 * kQuad) {
        const __m128 left0 = _mm_add_ps(_mm_loadu_ps(fromLeft + i), zero);
        const __m128 left1 = _mm_add_ps(_mm_loadu_ps(fromLeft + i + kQuad), zero);
        const __m128 right0 = _mm_add_ps(_mm_loadu_ps(fromRight + i), zero);
        const __m128 right1 = _mm_add_ps(_mm_loadu_ps(fromRight + i + kQuad), zero);
        _mm_storeu_ps(toLeft + i, left0);
        _mm_storeu_ps(toLeft + i + kQuad, left1);
        _mm_storeu_ps(toRight + i, right0);
        _mm_storeu_ps(toRight + i + kQuad, right1);
        lanes[0] = _mm_or_ps(lanes[0], left0);
        lanes[1] = _mm_or_ps(lanes[1], left1);
        lanes[2] = _mm_or_ps(lanes[2], right0);
        lanes[3] = _mm_or_ps(lanes[3], right1);
    }
    for (; i + kQuad <= count; i += kQuad) {
        const __m128 left = _mm_add_ps(_mm_loadu_ps(fromLeft + i), zero);
        const __m128 right = _mm_add_ps(_mm_loadu_ps(fromRight + i), zero);
        _mm_storeu_ps(toLeft + i, left);
        _mm_storeu_ps(toRight + i, right);
        lanes[0] = _mm_or_ps(lanes[0], left);
        lanes[1] = _mm_or_ps(lanes[1], right);
    }
    __m128i all = _mm_castps_si128(_mm_or_ps(_mm_or_ps(lanes[0], lanes[1]), _mm_or_ps(lanes[2], lanes[3])));
    all = _mm_or_si128(all, _mm_shuffle_epi32(all, _MM_SHUFFLE(1, 0, 3, 2)));
    all = _mm_or_si128(all, _mm_shuffle_epi32(all, _MM_SHUFFLE(2, 3, 0, 1)));
    auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(all));
    for (; i < count; ++i) {
        const float left = fromLeft[i] + 0.0f;
        const float right = fromRight[i] + 0.0f;
        toLeft[i] = left;
        toRight[i] = right;
        bits |= std::bit_cast<std::uint32_t>(left) | std::bit_cast<std::uint32_t>(right);
    }
    constexpr std::uint32_t kMagnitude = 0x7fffffff;
    return bits & kMagnitude;
}

/// The bits of the magnitude of an infinity: magnitude bits below them are those of finite samples only.
inline constexpr std::uint32_t kInfiniteBits = 0x7f800000;

inline constexpr std::uint32_t kUsableBits = std::bit_cast<std::uint32_t>(kLoudestUsableSample);

/// Puts 0 in place of each sample that is not usable, and says whether there was one. Usable blocks are only read.
inline bool makeUsable(float* samples, int count) {
    if (allUsable(samples, count))
        return false;
    copyUsable(samples, samples, count);
    return true;
}

} // namespace Fendrel::Dsp
