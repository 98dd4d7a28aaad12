#include "effects-library/pitch/tuning/PeriodSearch.h"

#include "dsp/maths/Shapers.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

constexpr int kDecimation = VoiceHistory::kDecimation;
constexpr std::array kLagStepsAt48kHz{100, 75, 50, 25, 15};
constexpr std::array kStrides{12, 9, 6, 3, 2};
constexpr float kSilentLevel = 5e-5f;
constexpr float kLargestPenalty = 1.5f;
/// A fraction of the best lag wins when it scores at least this share of it.
constexpr float kSubMultipleShare = 0.8f;
constexpr float kWindowGlide = 0.02f;
/// A locked search glides towards periods from two thirds to one and a half times the one it found.
constexpr float kNarrowShortestShare = 0.67f;
constexpr float kNarrowLongestShare = 1.5f;

/// Where the tip of a triangle through three neighbours lies, from the middle one.
float peakOffset(float before, float centre, float after) {
    const float lower = std::min(before, after);
    return centre > lower ? hardClip(0.5f * (after - before) / (centre - lower)) : 0.0f;
}

/// The interpolation reads its values on this base: a score above it, and a difference below it as a likeness.
constexpr float kPeakBase = 10.0f;

} // namespace

void PeriodSearch::reset(float newSampleRate) {
    sampleRate = newSampleRate;
    scores.resize(static_cast<int>(sampleRate / (kLowestHz * kDecimation)) + 4 * kLargestCoarseStep);
    for (std::size_t index = 0; index < lagSteps.size(); ++index)
        lagSteps[index] = static_cast<int>(kLagStepsAt48kHz[index] * (sampleRate / 48000.0));
}

void PeriodSearch::setRange(float lowestHz, float highestHz) {
    searchMax = maxLag = sampleRate / std::max(lowestHz, kLowestHz) / kDecimation;
    searchMin = minLag = sampleRate / highestHz / kDecimation;
}

void PeriodSearch::narrowTo(float period) {
    moveWindow(kNarrowShortestShare * period / kDecimation, kNarrowLongestShare * period / kDecimation);
}

void PeriodSearch::moveWindow(float shortest, float longest) {
    searchMin = std::max(blend(searchMin, shortest, kWindowGlide), minLag);
    searchMax = std::min(blend(searchMax, longest, kWindowGlide), maxLag);
}

int PeriodSearch::coarseStepFor(int span) const {
    return span > lagSteps[0] ? kLargestCoarseStep : span > lagSteps[1] ? 6 : span > lagSteps[2] ? 4 : 2;
}

int PeriodSearch::strideFor(int lag) const {
    for (std::size_t index = 0; index < lagSteps.size(); ++index) {
        if (lag > lagSteps[index])
            return kStrides[index];
    }
    return 1;
}

/// 1 for a signal that repeats exactly after `lag`, 0 for silence.
float PeriodSearch::periodScore(const float* samples, int lag, int expectedLag) const {
    const int stride = strideFor(lag);
    float difference = 0.0f;
    float level = 0.0f;
    for (int age = 0; age < lag; age += stride) {
        difference += std::abs(samples[age] - samples[age + lag]);
        level += std::abs(samples[age]) + std::abs(samples[age + lag]);
    }
    const int terms = lag / stride;
    if (terms < 1 || !(level > kSilentLevel * static_cast<float>(2 * terms)))
        return 0.0f;

    const float likeness = std::max(1.0f - difference / level, 0.0f);
    if (expectedLag <= 0)
        return likeness;
    const float leap = static_cast<float>(std::max(lag, expectedLag)) / static_cast<float>(std::min(lag, expectedLag));
    return likeness / std::min(std::sqrt(leap), kLargestPenalty);
}

/// Scores a coarse grid of lags, and then every lag around the grid's peaks.
PeriodSearch::Candidate PeriodSearch::bestPeak(const float* samples, int expectedLag, float peakThreshold) {
    const auto shortest = static_cast<int>(searchMin);
    const auto longest = static_cast<int>(searchMax);
    const int step = coarseStepFor(longest - shortest);
    if (expectedLag <= shortest || expectedLag >= longest)
        expectedLag = 0;

    scores.clear();
    for (int lag = shortest - step; lag < longest + step; lag += step)
        scoreAt(lag) = periodScore(samples, lag, expectedLag);

    Candidate best;
    for (int peak = shortest; peak < longest; peak += step) {
        if (scoreAt(peak) <= std::max({scoreAt(peak - step), scoreAt(peak + step), peakThreshold}))
            continue;
        for (int lag = peak - step + 1; lag < peak + step; ++lag) {
            scoreAt(lag) = periodScore(samples, lag, expectedLag);
            if (scoreAt(lag) > best.score)
                best = {lag, scoreAt(lag)};
        }
    }
    return best;
}

/// A signal repeats after two, three or four periods as well as after one.
PeriodSearch::Candidate PeriodSearch::preferShorter(Candidate best) {
    for (const int divisor : {4, 3, 2}) {
        const int centre = best.lag / divisor;
        if (static_cast<float>(centre) <= searchMin)
            continue;
        Candidate shorter;
        for (int lag = centre - 1; lag <= centre + 1; ++lag) {
            if (scoreAt(lag) > shorter.score)
                shorter = {lag, scoreAt(lag)};
        }
        if (shorter.score > kSubMultipleShare * best.score)
            return shorter;
    }
    return best;
}

PeriodSearch::Estimate PeriodSearch::search(const UnwrappedRing& decimated, float age, int expectedPeriod,
                                            float peakThreshold, bool interpolate) {
    const float* const samples = decimated.from(static_cast<int>(std::lround(age / kDecimation)));
    const auto [lag, score] = preferShorter(bestPeak(samples, expectedPeriod / kDecimation, peakThreshold));
    if (lag < 0)
        return {};
    const auto wholeLag = static_cast<float>(lag);
    const float offset =
        interpolate ? peakOffset(scoreAt(lag - 1) + kPeakBase, score + kPeakBase, scoreAt(lag + 1) + kPeakBase) : 0.0f;
    return {.period = static_cast<int>(std::lround(wholeLag + offset)) * kDecimation,
            .confidence = ((wholeLag - minLag) / (maxLag - minLag) + 1.0f) * score};
}

PeriodSearch::Refinement PeriodSearch::refine(const UnwrappedRing& full, float age, int period) {
    constexpr float kNoMatch = 10.0f;
    const float* const samples = full.from(static_cast<int>(std::lround(age)));
    const auto meanDifference = [samples](int lag) {
        float sum = 0.0f;
        for (int index = 0; index < lag; ++index)
            sum += std::abs(samples[index] - samples[index + lag]);
        return lag > 0 ? sum / static_cast<float>(lag) : kNoMatch;
    };

    // The first dip of the difference wins, even where a deeper one follows, and a difference that falls all the way
    // has none. The last lag is only the neighbour of the one before it.
    float before = kNoMatch;
    float centre = meanDifference(period - kDecimation);
    for (int lag = period - kDecimation; lag < period + kDecimation; ++lag) {
        const float after = meanDifference(lag + 1);
        if (centre < before && centre < after) {
            const float offset = peakOffset(kPeakBase - before, kPeakBase - centre, kPeakBase - after);
            return {lag, static_cast<float>(lag) / (static_cast<float>(lag) + offset)};
        }
        before = centre;
        centre = after;
    }
    return {};
}

} // namespace Nimb::T7M
