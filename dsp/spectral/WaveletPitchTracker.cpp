#include "dsp/spectral/WaveletPitchTracker.h"

#include "dsp/maths/Shapers.h"

#include <algorithm>
#include <numeric>

namespace Fendrel::Dsp {
namespace {

/// Each level after the first halves the rate, so the last reads periods 64 times longer; a level shorter than
/// eight samples holds too few swings to measure.
constexpr int kNumLevels = 7;
constexpr std::size_t kShortestLevel = 8;
/// A signal whose crest and trough both stay within this of zero is taken as silence.
constexpr float kSilence = 1e-6f;

/// A swing must reach this share of the deepest trough and of the highest crest. Most ripple of overtones does not.
constexpr float kSwingShare = 0.6f;
/// How far a distance may lie from the median, as a share of it and beyond one sample.
constexpr float kDistanceTolerance = 0.05f;
/// The share of the distances that must lie near the median for it to count as the period.
constexpr float kLeastEvenShare = 0.6f;
/// How closely the signal must match itself one period later: twice their product over their energies, 1 for a
/// perfect repeat.
constexpr float kLeastSimilarity = 0.8f;

/// One step of the transform, in place. The detail is not needed.
std::span<float> halve(std::span<float> signal) {
    const std::size_t length = signal.size() / 2;
    for (std::size_t i = 0; i < length; ++i) {
        signal[i] = 0.5f * (signal[2 * i] + signal[2 * i + 1]);
    }
    return signal.first(length);
}

/// The mean of the distances near the median, when most are.
std::optional<float> commonDistance(std::span<float> distances) {
    if (distances.empty()) {
        return std::nullopt;
    }
    const auto middle = distances.begin() + std::ssize(distances) / 2;
    std::ranges::nth_element(distances, middle);
    const float median = *middle;

    float sum = 0.0f;
    float count = 0.0f;
    for (const float distance : distances) {
        if (std::abs(distance - median) <= median * kDistanceTolerance + 1.0f) {
            sum += distance;
            count += 1.0f;
        }
    }
    return count >= kLeastEvenShare * static_cast<float>(distances.size()) ? std::optional(sum / count) : std::nullopt;
}

bool repeatsAfter(std::span<const float> signal, float period) {
    const auto whole = static_cast<std::size_t>(period);
    const float fraction = period - static_cast<float>(whole);
    float product = 0.0f;
    float energy = 0.0f;
    for (std::size_t i = 0; i + whole + 1 < signal.size(); ++i) {
        const float later = blend(signal[i + whole], signal[i + whole + 1], fraction);
        product += signal[i] * later;
        energy += signal[i] * signal[i] + later * later;
    }
    return 2.0f * product > kLeastSimilarity * energy;
}

} // namespace

void WaveletPitchTracker::setMaxLength(int frames) {
    approximation.resize(static_cast<std::size_t>(std::max(frames, 0)));
    distances.resize(approximation.size() / 2); // A swing takes at least two samples.
}

std::optional<float> WaveletPitchTracker::track(std::span<const float> samples, float sampleRate) {
    samples = samples.first(std::min(samples.size(), approximation.size()));
    const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
    if (samples.empty() || !std::isfinite(sum)) {
        return std::nullopt;
    }
    const auto mean = static_cast<float>(sum / static_cast<double>(samples.size()));
    std::span<float> signal(approximation.data(), samples.size());
    std::ranges::transform(samples, signal.begin(), [=](float sample) { return sample - mean; });

    for (int level = 0; level < kNumLevels && signal.size() >= kShortestLevel; ++level) {
        if (const auto period = findPeriod(signal)) {
            return sampleRate / std::ldexp(*period, level);
        }
        signal = halve(signal);
    }
    return std::nullopt;
}

std::optional<float> WaveletPitchTracker::findPeriod(std::span<const float> signal) {
    const auto period = commonDistance(measureSwings(signal));
    const bool fitsTwice = period && 2.0f * *period <= static_cast<float>(signal.size());
    return fitsTwice && repeatsAfter(signal, *period) ? period : std::nullopt;
}

std::span<float> WaveletPitchTracker::measureSwings(std::span<const float> signal) {
    const auto [trough, crest] = std::ranges::minmax(signal);
    if (!(crest > kSilence && trough < -kSilence && std::isfinite(crest - trough))) {
        return {};
    }

    // A swing starts where it crosses zero, which does not move with the level as the crossing of a threshold would.
    std::size_t count = 0;
    bool wasInTrough = false;
    float crossing = 0.0f;
    float previousStart = -1.0f;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        const float before = signal[i - 1];
        const float now = signal[i];
        wasInTrough = wasInTrough || before < kSwingShare * trough;
        if (before < 0.0f && now >= 0.0f) {
            crossing = static_cast<float>(i) - now / (now - before);
        }
        if (wasInTrough && now > kSwingShare * crest) {
            if (previousStart >= 0.0f) {
                distances[count++] = crossing - previousStart;
            }
            previousStart = crossing;
            wasInTrough = false;
        }
    }
    return std::span(distances).first(count);
}

} // namespace Fendrel::Dsp
