// Finds the fundamental of one block of a monophonic signal. It belongs to one thread.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace Fendrel::Dsp {

/// Goes down the approximations of a Haar wavelet transform, each with fewer overtones and less noise than the one
/// before, until one of them swings evenly and repeats itself at that distance. Nothing carries over between blocks.
class WaveletPitchTracker {
public:
    /// Allocates. `track` looks at no more than this many samples of a block.
    void setMaxLength(int frames);

    /// In hertz. None for silence, for noise, and for a block that holds less than two periods.
    std::optional<float> track(std::span<const float> samples, float sampleRate);

private:
    /// In samples of `signal`, whose mean is 0.
    std::optional<float> findPeriod(std::span<const float> signal);
    /// The distances between the starts of the signal's full swings from trough to crest.
    std::span<float> measureSwings(std::span<const float> signal);

    std::vector<float> approximation;
    std::vector<float> distances;
};

} // namespace Fendrel::Dsp
