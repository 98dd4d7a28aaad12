// Measures the period of a signal from the rising zero crossings of a band-limited copy.
#pragma once

#include "effects-library/framework/Levels.h"

namespace Nimb::T7M {

class PeriodDetector {
public:
    /// `brightness`, 0 to 1, raises the band that is listened to.
    void prepare(float sampleRate, float brightness) { start(sampleRate, tuning(brightness) / sampleRate); }
    /// As `prepare`, with the band's tuning scaled by `inverseSampleRate` rather than divided by the rate.
    void prepareByInverse(float sampleRate, float inverseSampleRate, float brightness) {
        start(sampleRate, tuning(brightness) * inverseSampleRate);
    }

    void process(float input) {
        const float highpassed = input + kAntiDenormal - band - low;
        band += coefficient * highpassed;
        low += coefficient * band;
        const float previous = smoothed;
        smoothed += (highpassed - smoothed) * coefficient;

        if (previous < 0.0f && smoothed > 0.0f && sinceCrossing > minPeriod) {
            const float crossing = previous / (previous - smoothed);
            period = sinceCrossing + crossing;
            sinceCrossing = -crossing;
        }
        sinceCrossing += 1.0f;
    }

    /// All in frames.
    float period = 500.0f;
    float sinceCrossing = 500.0f;
    float minPeriod = 0.0f;

private:
    /// The band's coefficient, times the rate: from 175 to 1400 with the brightness.
    static float tuning(float brightness) {
        constexpr float kDarkestTuning = 175.0f;
        constexpr float kBrightnessSpan = 1225.0f;
        return brightness * kBrightnessSpan + kDarkestTuning;
    }

    /// Periods shorter than 2 ms (above 500 Hz) are not taken.
    void start(float sampleRate, float bandCoefficient) {
        constexpr float kShortestPeriodSeconds = 0.002f;
        *this = {};
        coefficient = bandCoefficient;
        minPeriod = kShortestPeriodSeconds * sampleRate;
    }

    float coefficient = 0.0f;
    float band = 0.0f;
    float low = 0.0f;
    float smoothed = 0.0f;
};

} // namespace Nimb::T7M
