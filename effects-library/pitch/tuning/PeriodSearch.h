// Finds the period of a voice by the mean difference between the signal and its own past. Audio thread.
#pragma once

#include "effects-library/pitch/tuning/VoiceHistory.h"

#include <array>

namespace Nimb::T7M {

/// Its interface counts in frames of the full rate. Inside, lags are those of the decimated history.
class PeriodSearch {
public:
    static constexpr float kLowestHz = 55.0f;

    struct Estimate {
        /// Not positive when there is none.
        int period = 0;
        /// Up to 1 at the top of the range, and up to 2 at its bottom.
        float confidence = 0.0f;
    };
    struct Refinement {
        /// Negative when there is none.
        int period = -1;
        /// The whole period over the exact one.
        float factor = 1.0f;
    };

    /// Allocates only for a new rate.
    void reset(float newSampleRate);
    void setRange(float lowestHz, float highestHz);
    float longestPeriod() const { return maxLag * VoiceHistory::kDecimation; }

    /// Searches the history from `age` backwards. Periods near a positive `expectedPeriod` are preferred, and coarse
    /// peaks must score above `peakThreshold`.
    Estimate search(const UnwrappedRing& decimated, float age, int expectedPeriod, float peakThreshold,
                    bool interpolate);
    static Refinement refine(const UnwrappedRing& full, float age, int period);

    /// The window of the search closes in on a held pitch by and by, and opens again in a pause.
    void narrowTo(float period);
    void widen() { moveWindow(minLag, maxLag); }

private:
    struct Candidate {
        int lag = -1;
        float score = 0.0f;
    };

    /// The coarse pass starts up to a step below the window.
    static constexpr int kLargestCoarseStep = 8;

    float& scoreAt(int lag) { return scores[lag + kLargestCoarseStep]; }
    int coarseStepFor(int span) const;
    int strideFor(int lag) const;
    float periodScore(const float* samples, int lag, int expectedLag) const;
    Candidate bestPeak(const float* samples, int expectedLag, float peakThreshold);
    Candidate preferShorter(Candidate best);
    void moveWindow(float shortest, float longest);

    float sampleRate = 0.0f;
    kvSampleBuffer scores;
    /// From long to short: the lags above which the search takes bigger steps.
    std::array<int, 5> lagSteps{};
    float minLag = 0.0f;
    float maxLag = 0.0f;
    float searchMin = 0.0f;
    float searchMax = 0.0f;
};

} // namespace Nimb::T7M
