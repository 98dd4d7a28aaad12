/*
 * Keeps a decimated history of the signal and correlates its newest stretch with older ones to
 * find the lag at which it repeats. Every decimation-th sample reaches addPoint, which stores it
 * and, when an analysis is due, runs correlate and then findBestPeak on the result. prepare must
 * come first, as it sizes both buffers.
 */
#include "effects-library/eq/PeriodTracker.h"

#include "dsp/maths/Units.h"

#include <algorithm>
#include <array>

namespace Nimb::T7M {
namespace {

constexpr float kAnalysisRateHz = 7200.0f;
constexpr float kLowestPitchHz = 95.0f;
constexpr int kWindowPoints = 85;
constexpr int kShortestLag = 3;
constexpr int kShortestAnalysisGap = 43;
constexpr float kLowestConfidence = 0.1f;
/// A later peak counts only above this share of the best so far, and must beat it by a handicap that grows with the
/// logarithm of its lag over the best one's.
constexpr float kLeastShareOfBest = 0.7f;
constexpr float kHandicapPerLogLag = 0.15f;

// Counting from 1 over 86 keeps both end points above 0; the middle one, point 42, gets exactly 1.
const auto kWindow = [] {
    std::array<float, kWindowPoints> window{};
    for (int point = 0; point < kWindowPoints; ++point)
        window[point] =
            0.5f - 0.5f * std::cos(Fendrel::Dsp::kTwoPi * static_cast<float>(point + 1) / (kWindowPoints + 1));
    return window;
}();

} // namespace

void PeriodTracker::prepare(float sampleRate) {
    decimation = std::max(static_cast<int>(sampleRate / kAnalysisRateHz), 1);
    // At 48 kHz the decimation is 6 and there are 84 lags, so the history holds 169 points and the
    // correlation 83 lags.
    const auto lags = static_cast<int>(sampleRate / (static_cast<float>(decimation) * kLowestPitchHz));
    points.resize(kWindowPoints + lags, kWindowPoints + lags);
    correlation.resize(std::max(lags - 1, kShortestLag));
    framesToNextPoint = pointsToNextAnalysis = 1;
}

std::optional<float> PeriodTracker::addPoint(float sample) {
    framesToNextPoint = decimation;
    // Moves backwards, so that higher indices are older points. The second copy, one length
    // further on, spares correlate any wrapping.
    points.position = (points.position > 0 ? points.position : points.length()) - 1;
    points[points.position] = points[points.position + points.length()] = sample;
    if (--pointsToNextAnalysis > 0)
        return std::nullopt;

    correlate();
    const Peak peak = findBestPeak();
    pointsToNextAnalysis = kShortestAnalysisGap;
    // Written as a negation so that a height that is not a number is refused too.
    if (!(peak.height > kLowestConfidence))
        return std::nullopt;
    // A long period puts the next analysis off by its own length: a lag of 60 waits 60 points, not
    // 43.
    pointsToNextAnalysis = std::max(static_cast<int>(peak.lag), kShortestAnalysisGap);
    return peak.lag * static_cast<float>(decimation);
}

void PeriodTracker::correlate() {
    const float* newest = points.samples() + points.position;
    float* sums = correlation.samples();
    const int lags = correlation.length();
    correlation.clear();
    float energy = 0.0f;
    for (int point = 0; point < kWindowPoints; ++point) {
        const float weighted = kWindow[point] * newest[point];
        energy += weighted * newest[point];
        for (int lag = kShortestLag; lag < lags; ++lag)
            sums[lag] += weighted * newest[point + lag];
    }
    // Divides by the energy at lag 0, so a perfect repeat comes out near 1. Silence has no energy
    // and keeps its zeros.
    const float scale = energy > 0.0f ? 1.0f / energy : energy;
    for (int lag = kShortestLag; lag < lags; ++lag)
        sums[lag] *= scale;
}

/// A longer lag must be clearly better, or every multiple of the period would qualify.
PeriodTracker::Peak PeriodTracker::findBestPeak() const {
    Peak best;
    // Correlation is high near lag 0, so peaks count only after it has first gone below 0.
    bool pastFirstDip = false;
    for (int lag = kShortestLag + 1; lag < correlation.length(); ++lag) {
        const float before = correlation[lag - 2];
        const float top = correlation[lag - 1];
        const float after = correlation[lag];
        if (pastFirstDip && top > before && top > after && top > kLeastShareOfBest * best.height) {
            // The vertex of the parabola through the three values.
            const float curvature = 2.0f * top - after - before;
            // For 0.6, 0.8 and 0.7 the curvature is 0.3 and the rise 0.1, which moves the peak by
            // 0.17 of a lag. The peak test keeps the curvature positive.
            const float rise = after - before;
            const Peak peak{static_cast<float>(lag - 1) + rise / (2.0f * curvature),
                            std::min(1.0f, top + rise * rise / (8.0f * curvature))};
            // At twice the best lag the factor is about 0.9, so the later peak must be some 12
            // percent higher. The first peak has no lag to compare with.
            const float handicap =
                best.height > 0.0f ? 1.0f - kHandicapPerLogLag * std::log(peak.lag / best.lag) : 1.0f;
            if (peak.height * handicap > best.height)
                best = peak;
        }
        pastFirstDip = pastFirstDip || after < 0.0f;
    }
    return best;
}

} // namespace Nimb::T7M
