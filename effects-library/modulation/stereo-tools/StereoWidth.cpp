/*
 * The stereo signal is turned into a sum and a side, the side is split by two one-pole filters and
 * put together again with a gain for each band, and the result is turned back into left and right.
 * The right channel then passes through a delay line, and both get a trim. Parameter writes set
 * targets only; processBlock glides the gains and the delay towards them and skips that work once
 * everything has arrived.
 */
#include "effects-library/modulation/stereo-tools/StereoWidth.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeSquared kDelayType(0.0f, 8.0f, "ms", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Width", .type = &kvTypePercent200, .defaultValue = 0.5f},
    {.id = "Low", .type = &kvTypePercent200, .defaultValue = 0.5f},
    {.id = "Mid", .type = &kvTypePercent200, .defaultValue = 0.5f},
    {.id = "High", .type = &kvTypePercent200, .defaultValue = 0.5f},
    {.id = "Delay", .type = &kDelayType, .defaultValue = 0.0f},
    {.id = "LevelTrim", .name = "Level Trim", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "PanTrim", .name = "Pan Trim", .type = &kvTypePan, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == StereoWidth::kParameterCount);

// Longer than the 8 ms the delay can be set to, which leaves room for the interpolated read.
constexpr double kLineSeconds = 0.01;
constexpr float kHighSplitHz = 3600.0f;
constexpr float kLowSplitHz = 280.0f;
constexpr float kDelayGlideSpeed = 0.3f;
// The glide covers a share of the remaining distance in each frame, so it needs a threshold at
// which it counts as arrived.
constexpr double kDelayArrivalFrames = 0.01;
/// Panned fully to one side, that side is 3 dB louder, not 6.
constexpr float kPanCompensation = 0.5858f;

} // namespace

StereoWidth::StereoWidth(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void StereoWidth::prepare() {
    // The targets written here hold an ended tail for the first block, as any later write does.
    rightLine.resize(static_cast<int>(kLineSeconds * sampleRate));
    belowHighSplit = belowLowSplit = 0.0f;
    highSplitCoefficient = onePoleCoefficientOverRate(kHighSplitHz);
    lowSplitCoefficient = onePoleCoefficientOverRate(kLowSplitHz);
    reapplyParameters();
    // Has to follow the reapplied parameters, which set delayTarget; otherwise the first block
    // would glide from an old delay.
    delayFrames = delayTarget;
    snapRamps(lowGain, midGain, highGain, trimLeft, trimRight);
    rampedInLastBlock = false;
}

void StereoWidth::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    armRamps();
    switch (index) {
    case kWidth:
    case kLow:
    case kMid:
    case kHigh:
        // The width is a factor of all three gains, so a write to any of these four rows refreshes
        // them all. With the defaults each is 4 * 0.5 * 0.5 = 1.
        lowGain.target = bandGain(kLow);
        midGain.target = bandGain(kMid);
        highGain.target = bandGain(kHigh);
        break;
    case kDelay:
        // Rounded down to whole frames, so that a delay at rest reads exact samples and
        // interpolation does not dull the treble. At 48 kHz, 1.51 ms is 72.48 frames and becomes
        // 72.
        delayTarget = std::floor(kDelayType.toPlain(value) * 0.001 * sampleRate);
        break;
    case kLevelTrim:
    case kPanTrim: {
        const float level = getParameter(kLevelTrim);
        const float pan = getParameter(kPanTrim);
        // At the centre each side gets half the gain, which undoes the doubling in sum + side. At
        // a pan of 1 the right side gets 1 - 0.5 * 0.5858 = 0.707 of it.
        const float gain = (1.0f - std::abs(pan - 0.5f) * kPanCompensation) * 4.0f * (level * level);
        trimLeft.target = (1.0f - pan) * gain;
        trimRight.target = pan * gain;
        break;
    }
    }
}

bool StereoWidth::isRamping() const {
    return delayFrames != delayTarget || anyMoving(lowGain, midGain, highGain, trimLeft, trimRight);
}

// The second filter runs on the output of the first, so the three bands are differences that add
// up to the side exactly. With equal gains the split leaves no trace in the sound.
inline float StereoWidth::scaleSide(float side) {
    belowHighSplit += (side + kAntiDenormal - belowHighSplit) * highSplitCoefficient;
    belowLowSplit += (belowHighSplit - belowLowSplit) * lowSplitCoefficient;
    return (belowHighSplit - belowLowSplit) * midGain.current + belowLowSplit * lowGain.current +
           (side - belowHighSplit) * highGain.current;
}

void StereoWidth::processBlock(const StereoBlock& block) {
    const bool held = rampsHoldTail(rampedInLastBlock);
    if (tailHasEnded(block) && !held)
        return;

    // isRamping compares the delays exactly, so this must come before it, or the ramp would go on
    // long after the glide is done.
    if (std::abs(delayFrames - delayTarget) < kDelayArrivalFrames)
        delayFrames = delayTarget;
    // The result is not used, since it leaves out the delay, which is no RampedValue.
    beginRamps(lowGain, midGain, highGain, trimLeft, trimRight);
    const bool ramping = isRamping();
    rampedInLastBlock = ramping;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping) {
            advanceRamps(lowGain, midGain, highGain, trimLeft, trimRight);
            delayFrames += (delayTarget - delayFrames) * (rampFactor * kDelayGlideSpeed);
        }
        const float sum = block.inLeft[frame] + block.inRight[frame];
        const float side = scaleSide(block.inLeft[frame] - block.inRight[frame]);
        rightLine.push(sum - side);
        block.outLeft[frame] = (sum + side) * trimLeft.current;
        block.outRight[frame] = rightLine.readLinear(static_cast<float>(delayFrames)) * trimRight.current;
    }
}

} // namespace Nimb::T7M
