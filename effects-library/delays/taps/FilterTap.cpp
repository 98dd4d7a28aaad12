#include "effects-library/delays/taps/FilterTap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Nimb::T7M {
namespace {

constexpr float kSilentLevel = 1e-8f;
constexpr float kModeChangeLevel = 0.01f;

/// The cutoff stops at this share of the sample rate.
constexpr float kHighestCutoffShare = 0.4f;
/// The lowpass and the bandpass hear the sum of two samples, twice the input; the highpass loses a little level as its
/// coefficient grows.
constexpr float kSummedInputGain = 0.5f;
constexpr float kHighpassLevelDrop = 0.2f;
/// A resonant filter rings louder: its level falls with the damping, down to this floor when undamped.
constexpr float kLevelFloor = 0.2f;
constexpr float kLevelPerDamping = 0.8f;
/// The largest coefficient that keeps the filter stable, lower the more it is damped.
constexpr float kMostStableCoefficient = 1.9f;
constexpr float kStableCoefficientPerDamping = 0.8f;

} // namespace

bool FadingDelay::beginBlock(float rampFactor) {
    if (!fade.isMoving() && newFrames != targetFrames) {
        oldFrames = newFrames;
        newFrames = targetFrames;
        fade.current = 0.0f;
    }
    return fade.beginBlock(rampFactor);
}

template <FilterTap::Mode Type>
inline float FilterTap::Filter::process(float input) {
    if constexpr (Type == Mode::off)
        return input;
    float drive = input;
    if constexpr (Type != Mode::highpass) {
        // The sum of two samples closes the top of the spectrum, which this form of filter leaves open.
        drive += previousInput;
        previousInput = input;
    }
    const float high = Type == Mode::highpass ? drive - (damping * band + low) : drive - low - damping * band;
    band += coefficient * high;
    low += coefficient * band;
    return Type == Mode::highpass ? high : Type == Mode::lowpass ? low : band;
}

void FilterTap::restart() {
    needsRestart = false;
    activeMode = mode;
    delay.snap();
    pan.snap();
    gain = {};
    filter.low = filter.band = filter.previousInput = 0.0f;
}

void FilterTap::tune(float frequency, float newDamping) {
    filter.damping = newDamping;
    const float versine = 1.0f - std::cos(2.0f * std::numbers::pi_v<float> * std::min(frequency, kHighestCutoffShare));
    const float correction = newDamping * 0.5f * versine;
    cutoffCoefficient = std::sqrt(correction * correction + 2.0f * versine) - correction;
}

float FilterTap::compensatedLevel() const {
    if (activeMode == Mode::off)
        return level;
    const float forType = activeMode == Mode::highpass
                              ? 1.0f - kHighpassLevelDrop * (filter.coefficient * filter.coefficient)
                              : kSummedInputGain;
    return level * (kLevelPerDamping * filter.damping + kLevelFloor) * forType;
}

void FilterTap::clearIdleStates() {
    for (float* state : {&filter.low, &filter.band})
        if (activeMode == Mode::off || std::abs(*state) < kSilentLevel)
            *state = 0.0f;
    if (activeMode == Mode::off || activeMode == Mode::highpass)
        filter.previousInput = 0.0f;
}

template <bool Ramping, FilterTap::Mode Type>
void FilterTap::render(const Ring& line, const StereoBlock& block) {
    // Writing the output cannot touch a local, so the filter stays in registers.
    Filter running = filter;
    for (int frame = 0; frame < block.frames; ++frame) {
        const float sample = running.process<Type>(delay.read<Ramping>(line, block.frames - frame)) * gain.current;
        const float right = sample * pan.current;
        block.outLeft[frame] += sample - right;
        block.outRight[frame] += right;
        if constexpr (Ramping)
            advanceRamps(gain, pan);
    }
    filter = running;
}

template <bool Ramping>
void FilterTap::renderActiveMode(const Ring& line, const StereoBlock& block) {
    switch (activeMode) {
    case Mode::off:
        return render<Ramping, Mode::off>(line, block);
    case Mode::lowpass:
        return render<Ramping, Mode::lowpass>(line, block);
    case Mode::bandpass:
        return render<Ramping, Mode::bandpass>(line, block);
    case Mode::highpass:
        return render<Ramping, Mode::highpass>(line, block);
    }
}

void FilterTap::process(const Ring& line, const StereoBlock& block, float cutoffScale, float rampFactor) {
    if (std::abs(gain.current) + std::abs(level) < kSilentLevel) {
        needsRestart = true;
        return;
    }
    if (needsRestart)
        restart();
    if (std::abs(gain.current) < kModeChangeLevel)
        activeMode = mode;

    const float highestStableCoefficient = kMostStableCoefficient - kStableCoefficientPerDamping * filter.damping;
    filter.coefficient = std::min(cutoffScale * cutoffCoefficient, highestStableCoefficient);
    gain.target = activeMode == mode ? compensatedLevel() : 0.0f;

    bool ramping = delay.beginBlock(rampFactor);
    ramping |= gain.beginBlock(rampFactor);
    ramping |= pan.beginBlock(rampFactor);
    if (ramping)
        renderActiveMode<true>(line, block);
    else
        renderActiveMode<false>(line, block);
    clearIdleStates();
}

} // namespace Nimb::T7M
