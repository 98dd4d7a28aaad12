/*
 * Holds the gain, muting and high-cut logic that the compact reverbs build on. A request for a
 * change sends a path's gain towards zero at the next beginBlock; takeChange grants it at a later
 * block, once the gain is low enough, and the gain then returns to its level.
 */
#include "effects-library/reverbs/compact/CompactReverb.h"

#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {

const kvParameterTypeSquared kCompactPreDelayType(0.0f, 250.0f, "ms", "%.0f");

bool CompactReverb::MutableGain::takeChange(float quietGain) {
    if (!changePending || gain.current >= quietGain)
        return false;
    changePending = false;
    return true;
}

void CompactReverb::MutableGain::snap() {
    changePending = false;
    holdFrames = 0;
    gain.target = level;
    gain.snap();
}

void CompactReverb::MutableGain::beginBlock(int frames, float rampFactor) {
    if (holdFrames > 0)
        holdFrames -= frames;
    // The hold outlasts the granted change: the path stays muted until its frames have run out as
    // well.
    gain.target = changePending || holdFrames > 0 ? 0.0f : level;
    gain.beginBlock(rampFactor);
}

bool CompactReverb::JumpDetector::jumpsTo(float value) {
    constexpr float kLargestCreep = 0.001f;
    const float distance = std::abs(value - previous);
    previous = value;
    return distance > kLargestCreep;
}

void CompactReverb::setMix(float mix, float fullWetGain) {
    dry.level = 1.0f - mix * mix;
    // The two curves meet at a mix of 0.5, where the wet level is half of fullWetGain and the dry
    // level 0.75.
    wet.level = fullWetGain * (mix < 0.5f ? 2.0f * mix * mix : mix);
}

namespace {

constexpr float kHighCutOpenAbove = 0.99f;

} // namespace

// The high cut sits in the reverb's loop: past half the rate its coefficient is held where it would start to lift the
// treble of that loop.
float CompactReverb::highCutCoefficientOverRate(float value) const {
    return value > kHighCutOpenAbove
               ? 1.0f
               : std::min(onePoleCoefficientOverRate(kvTypeFreqHigh.toPlain(value)), kLargestUnityGainOnePole);
}

float CompactReverb::highCutCoefficientTimesPeriod(float value) const {
    return value > kHighCutOpenAbove
               ? 1.0f
               : std::min(onePoleCoefficientTimesPeriod(kvTypeFreqHigh.toPlain(value)), kLargestUnityGainOnePole);
}

void CompactReverb::snapOutput() {
    dry.snap();
    wet.snap();
    narrowing.snap();
}

bool CompactReverb::canSkip(const StereoBlock& block) {
    // The tail check stands first so that it runs on every call, even while a change is pending.
    return tailHasEnded(block) && !dry.isChangePending() && !wet.isChangePending();
}

void CompactReverb::beginOutputRamps(int frames) {
    dry.beginBlock(frames, rampFactor);
    wet.beginBlock(frames, rampFactor);
    narrowing.beginBlock(rampFactor);
}

} // namespace Nimb::T7M
