#include "effects-library/dynamics/DenoiseFilter.h"

#include "dsp/maths/Denormals.h"
#include "effects-library/framework/Levels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Nimb::T7M {
namespace {

struct BandDesign {
    float highpassHz;
    float attackMs;
    float releaseMs;
    /// Of the low-pass, while this is the highest band that sounds.
    float cutoffHz;
};

constexpr BandDesign kBands[] = {
    {8000.0f, 0.1f, 20.0f, 22000.0f}, {4000.0f, 0.25f, 30.0f, 10000.0f}, {2000.0f, 0.5f, 50.0f, 5000.0f},
    {1000.0f, 1.0f, 70.0f, 2500.0f},  {500.0f, 2.0f, 80.0f, 1250.0f},    {250.0f, 4.0f, 120.0f, 625.0f},
};
constexpr float kLowestCutoffHz = 362.0f;

/// A band's level follower has this share of its way left after its attack or release time.
constexpr float kLeftAfterTime = 0.1f;
/// The cutoff's glide coefficients per frame at the rate the presets were voiced at; the cutoff opens faster than it
/// closes.
constexpr float kVoicedRate = 44100.0f;
constexpr float kOpeningGlide = 0.02f;
constexpr float kClosingGlide = 0.0005f;
/// Hysteresis: once the cutoff opens, the bands need only half the threshold to keep it open, and twice it to open
/// again once it closes.
constexpr float kOpenThresholdScale = 0.5f;
constexpr float kClosedThresholdScale = 2.0f;
/// At half the sample rate the low-pass pole reaches -1 and the filter rings on without end. Just below it the pole
/// stays inside the unit circle (-0.99999994), so a cutoff at or above half a low rate is held to the largest ratio
/// below it.
constexpr float kHighestCutoffRatio = 0.5f - 0x1p-25f;

} // namespace

void DenoiseFilter::prepare(float newSampleRate) {
    sampleRate = newSampleRate;
    const auto retentionFor = [this](float ms) { return std::pow(kLeftAfterTime, 1.0f / (sampleRate * 0.001f * ms)); };
    for (std::size_t index = 0; index < bands.size(); ++index) {
        const BandDesign& design = kBands[index];
        bands[index].highpass.setHighpass(design.highpassHz, 1.0f, 1.0f, sampleRate, true);
        bands[index].level = {retentionFor(design.attackMs), retentionFor(design.releaseMs)};
    }
    // The glides get faster with the sample rate. Presets were voiced with that.
    openingCoefficient = std::pow(kOpeningGlide, kVoicedRate / sampleRate);
    closingCoefficient = std::pow(kClosingGlide, kVoicedRate / sampleRate);
    clear();
    openFully();
}

void DenoiseFilter::clear() {
    for (Band& band : bands) {
        band.highpass.reset(sampleRate);
        band.level.value = 0.0f;
    }
    state = 0.0f;
}

void DenoiseFilter::openFully() {
    threshold = baseThreshold;
    glideCoefficient = closingCoefficient;
    targetCutoffHz = kBands[0].cutoffHz;
    tuneTo(targetCutoffHz);
}

/// The bands below the first that sounds do not run.
inline float DenoiseFilter::cutoffFor(float key) {
    for (std::size_t index = 0; index < bands.size(); ++index) {
        Band& band = bands[index];
        const float magnitude = std::abs(band.highpass.process(key + kAntiDenormal));
        if (band.level.process(magnitude + Fendrel::Dsp::kCoarseDenormalGuard) > threshold)
            return kBands[index].cutoffHz;
    }
    return kLowestCutoffHz;
}

void DenoiseFilter::tuneTo(float newCutoffHz) {
    cutoffHz = newCutoffHz;
    // The bilinear low-pass's coefficient K, kept here as the pole -K: -sin(pi/4 - w) / sin(pi/4 + w).
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kQuarterPi = kPi / 4.0f;
    const float angle =
        cutoffHz / sampleRate > kHighestCutoffRatio ? kHighestCutoffRatio * kPi : cutoffHz * kPi / sampleRate;
    pole = std::sin(kQuarterPi - angle) / std::sin(kQuarterPi + angle);
}

DenoiseFilter::Stereo DenoiseFilter::process(Stereo input, float key) {
    if (const float wantedHz = cutoffFor(key); wantedHz != targetCutoffHz) {
        const bool opening = wantedHz > targetCutoffHz;
        glideCoefficient = opening ? openingCoefficient : closingCoefficient;
        threshold = baseThreshold * (opening ? kOpenThresholdScale : kClosedThresholdScale);
        targetCutoffHz = wantedHz;
    }
    if (const float nextHz = cutoffHz + (targetCutoffHz - cutoffHz) * glideCoefficient; nextHz != cutoffHz)
        tuneTo(nextHz);

    const Stereo previous = state;
    state = Fendrel::Dsp::flushDenormal(input + previous * pole);
    return (previous + state) * (0.5f * (1.0f - pole));
}

} // namespace Nimb::T7M
