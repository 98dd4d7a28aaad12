// Finds samples that are not numbers, are infinite or are far too loud to be sound, in a block, and puts silence in
// their place. Such a sample in a filter or a feedback loop would stay there for good: one that is merely huge becomes
// infinite in the first square or the first gain above 1. Any thread.
#pragma once

#include <bit>
#include <cstdint>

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

inline constexpr std::uint32_t kUsableBits = std::bit_cast<std::uint32_t>(kLoudestUsableSample);

/// Puts 0 in place of each sample that is not usable, and says whether there was one. Usable blocks are only read.
inline bool makeUsable(float* samples, int count) {
    if (allUsable(samples, count))
        return false;
    copyUsable(samples, samples, count);
    return true;
}

} // namespace Fendrel::Dsp
