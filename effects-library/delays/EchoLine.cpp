#include "effects-library/delays/EchoLine.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

/// A tap must lie behind the write position: at a distance of 0 frames it would read the oldest frame of the line,
/// the one about to be written.
constexpr int kShortestFrames = 1;
/// The top of High Cut opens the filter fully.
constexpr float kHighCutOpenAbove = 0.99f;

/// Makes the middle of a ratio control easy to hit.
float withCentreDetent(float ratio) {
    /// The hundredth of the control around its middle gives the middle; the rest stretches by 1 / 0.99 to cover all.
    constexpr float kDetentBelow = 0.495f;
    constexpr float kDetentAbove = 0.505f;
    constexpr float kStretch = 1.010101f;
    if (ratio < kDetentBelow)
        return ratio * kStretch;
    return ratio >= kDetentAbove ? 1.0f - (1.0f - ratio) * kStretch : 0.5f;
}

} // namespace

void EchoLine::resize(int frames) {
    buffer.resize(2 * frames);
}

float EchoLine::fit(double timeFrames) const {
    // The fraction of a frame is dropped later, so it does not count.
    return static_cast<float>(halveUntilFits(timeFrames, std::nextafter(frames() + 1.0, 0.0)));
}

EchoTaps EchoLine::straightTaps(float leftFrames, float rightFrames) const {
    const auto distance = [this](float time) { return 2 * Fendrel::Dsp::truncateTo(time, kShortestFrames, frames()); };
    return {distance(leftFrames), distance(rightFrames) - 1};
}

EchoTaps EchoLine::ratioTaps(float timeFrames, float ratio) const {
    const float balance = withCentreDetent(ratio);
    return straightTaps(timeFrames * std::min(balance + 0.5f, 1.0f), timeFrames * std::min(1.5f - balance, 1.0f));
}

void EchoLine::snap() {
    taps = incoming = target;
    fadeRequested = false;
    fade = 0.0f;
}

float EchoLine::startFadeBlock(float stepPerFrame, int blockFrames) {
    if (fade == 0.0f) {
        fadeRequested = false;
        incoming = target;
    }
    const float remaining = 1.0f - fade;
    // Shortened only when the block's full steps would carry the fade past its end.
    const float frames = static_cast<float>(blockFrames);
    fadeStep = frames * stepPerFrame + fade > 1.0f ? remaining / frames : stepPerFrame;
    return remaining;
}

void setEchoLowCut(kvBandFilter& filter, float value, float inverseSampleRate) {
    filter.setLowCut(kvTypeFreqLow.toPlain(value), inverseSampleRate);
}

namespace {

/// At the top of its range the high cut opens fully; below, `tune` sets it from its frequency.
template <typename Tune>
void setEchoHighCutBy(kvBandFilter& filter, float value, Tune tune) {
    if (value > kHighCutOpenAbove)
        filter.highCutCoefficient = 1.0f;
    else
        tune(kvTypeFreqHigh.toPlain(value));
}

} // namespace

void setEchoHighCut(kvBandFilter& filter, float value, float inverseSampleRate) {
    setEchoHighCutBy(filter, value, [&](float hz) { filter.setHighCut(hz, inverseSampleRate); });
}

void setEchoLowCutOverRate(kvBandFilter& filter, float value, float sampleRate) {
    filter.setLowCutOverRate(kvTypeFreqLow.toPlain(value), sampleRate);
}

void setEchoHighCutOverRate(kvBandFilter& filter, float value, float sampleRate) {
    setEchoHighCutBy(filter, value, [&](float hz) { filter.setHighCutOverRate(hz, sampleRate); });
}

void EchoFilter::setLowCut(float value, float inverseSampleRate) {
    setEchoLowCut(tuning, value, inverseSampleRate);
}

void EchoFilter::setHighCut(float value, float inverseSampleRate) {
    setEchoHighCut(tuning, value, inverseSampleRate);
}

} // namespace Nimb::T7M
