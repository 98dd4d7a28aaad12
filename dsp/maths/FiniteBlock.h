// Finds samples that are not numbers, or are infinite, in a block, and puts silence in their place. Such a sample in
// a filter or a feedback loop would stay there for good. Any thread.
#pragma once

namespace Fendrel::Dsp {

/// Whether every one of `count` samples is finite. One pass, without a branch for each sample.
bool allFinite(const float* samples, int count);

/// Copies `count` samples, each one that is not finite as 0. `to` may be `from`.
void copyFinite(const float* from, float* to, int count);

/// Puts 0 in place of each sample that is not finite, and says whether there was one. Finite blocks are only read.
inline bool makeFinite(float* samples, int count) {
    if (allFinite(samples, count))
        return false;
    copyFinite(samples, samples, count);
    return true;
}

} // namespace Fendrel::Dsp
