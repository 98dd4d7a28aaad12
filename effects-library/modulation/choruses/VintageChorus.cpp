#include "effects-library/modulation/choruses/VintageChorus.h"

#include "effects-library/framework/SharedTypes.h"
#include "effects-library/modulation/ModulatedReads.h"
#include "effects-library/modulation/choruses/ChorusSweep.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kRateType(0.4f, 3.2f, "Hz", "%.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kRateType, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == VintageChorus::kParameterCount);
constexpr int kPrimaryParameters = 3;

constexpr double kLineSeconds = 0.012;
constexpr float kBaseDelaySeconds = 0.00175f;
constexpr float kLargestDepthSeconds = 0.0098f;
constexpr float kSweepSmoothingPerSecond = 200.0f;
/// The triangle sags below its line by this share of t - t^2, most in its middle.
constexpr float kSweepSag = 0.1f;
/// The delayed signal's level: this at the short end of the sweep, rising by the swing to 1 at the long end.
constexpr float kShortEndLevel = 0.91f;
constexpr float kSweepLevelSwing = 0.09f;
/// Full Mix takes this much off the dry signal.
constexpr float kFullMixDryCut = 0.29f;
/// The wet gain at full Mix, less as the feedback rises.
constexpr float kWetGain = 0.2175f;
/// Feedback bows up to this at full.
constexpr float kMostFeedback = 0.44f;

/// A Catmull-Rom spline through the four samples from `age` on, so it lies a frame further back.
float readCubic(const Ring& line, float age) {
    age = Fendrel::Dsp::clampTo(age, 0.0f, static_cast<float>(line.length() - 3));
    const auto whole = static_cast<int>(age);
    const float fraction = age - static_cast<float>(whole);
    const float before = line[whole];
    const float from = line[whole + 1];
    const float to = line[whole + 2];
    const float after = line[whole + 3];
    const float cubic = 3.0f * (from - to) - before + after;
    const float quadratic = 4.0f * to + 2.0f * before - (5.0f * from + after);
    return ((cubic * fraction + quadratic) * fraction + to - before) * fraction * 0.5f + from;
}

} // namespace

inline float VintageChorus::InputFilter::process(float input) {
    const float previous = second;
    first += (input - first) * coefficient;
    second += (first - second) * coefficient;
    band += (previous + second - band - low) * coefficient;
    return low += band * coefficient;
}

VintageChorus::VintageChorus(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void VintageChorus::prepare() {
    reapplyParameters();
    const float tuning =
        sampleRate > 64000.0f ? 33290.0f * inverseSampleRate + 0.029f : 19051.0f * inverseSampleRate + 0.24f;
    // At 1 the filter is wide open. Low sample rates would take it further, where it is unstable.
    inputFilter = {.coefficient = std::min(tuning, 1.0f)};
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    phase = smoothedSweep = 0.0f;
    snapRamps(depthFrames, feedback, dry, wet);
    disarmRamps();
    rampedInLastBlock = false;
}

void VintageChorus::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kRate)
        armRamps();
    switch (index) {
    case kRate:
        phaseIncrement = kRateType.toPlain(value) * 2.0f * inverseSampleRate;
        break;
    case kDepth:
        depthFrames.target = kLargestDepthSeconds * (value * value) * sampleRate;
        break;
    case kMix:
        dry.target = 1.0f - kFullMixDryCut * value;
        wet.target = (1.0f - feedback.target) * kWetGain * value;
        break;
    case kFeedback:
        feedback.target = (2.0f * value - value * value) * kMostFeedback;
        reapplyParameter(kMix);
        break;
    }
}

kvData VintageChorus::getData(int code) {
    return code == kSweepFallingQuery ? answer(phase > 1.0f ? 1.0f : 0.0f) : kvData{};
}

bool VintageChorus::isRamping() const {
    return anyMoving(feedback, dry, wet) || isAudiblyOffTarget(depthFrames);
}

inline float VintageChorus::nextSweep() {
    phase = wrapPhase(phase + phaseIncrement, 2.0f);
    const float triangle = triangleAt(phase);
    const float sagging = (triangle * triangle - triangle) * kSweepSag + triangle;
    return smoothedSweep += (sagging - smoothedSweep) * (kSweepSmoothingPerSecond * inverseSampleRate);
}

void VintageChorus::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block, rampsHoldTail(rampedInLastBlock))) {
        phase = std::fmod(static_cast<float>(block.frames) * phaseIncrement + phase, 2.0f);
        return;
    }

    beginRamps(depthFrames, feedback, dry, wet);
    const bool ramping = isRamping();
    rampedInLastBlock = ramping;
    const float baseFrames = kBaseDelaySeconds * sampleRate;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(depthFrames, feedback, dry, wet);
        const float sweep = nextSweep();
        const float delayed =
            readCubic(line, sweep * depthFrames.current + baseFrames) * (kSweepLevelSwing * sweep + kShortEndLevel);

        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        block.outLeft[frame] = left * dry.current + delayed * wet.current;
        block.outRight[frame] = right * dry.current + delayed * wet.current;
        line.push(inputFilter.process(delayed * feedback.current + (left + right) + kAntiDenormal));
    }
}

} // namespace Nimb::T7M
