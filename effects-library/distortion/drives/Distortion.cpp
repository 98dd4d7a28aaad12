#include "effects-library/distortion/drives/Distortion.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;

const kvParameterTypeString kModeType("Hard|Soft|Wrap");
const kvParameterTypeSquared kDriveType(0.0f, 60.0f, "dB", "%.0f");
const kvParameterTypeFloat kThresholdType(-20.0f, 0.0f, "dB FS", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &kModeType},
    {.id = "PreShape", .name = "Pre-Shape", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Drive", .type = &kDriveType, .defaultValue = 0.5f},
    {.id = "Headroom", .name = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Bias", .name = "Edge", .type = &kvTypePercent, .description = "Adjust dc bias for asymetric clipping"},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 1.0f},
    {.id = "Output", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Stereo", .type = &kvTypeOnOff},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == Distortion::kParameterCount);

constexpr float kWrapFoldAmount = 220.0f;
/// Over the last quarter of High Cut the coefficient rises past 1, which lifts the treble.
constexpr float kTrebleLiftStart = 0.75f;
constexpr float kTrebleLiftCoefficient = 1.5f;

/// The corner of the band that Pre-Shape tilts against the rest.
constexpr float kPreShapeHz = 600.0f;
/// The slew follower rests at a half. Input whose change in a frame, times 0.13 ms worth of frames, lifts it past 1
/// is turned down.
constexpr float kSlewRate = 300.0f;
constexpr float kSlewScaleSeconds = 0.00013f;
constexpr float kRestingSteepness = 0.5f;
constexpr float kDcRate = 100.0f;
/// Edge biases the clipper's input by up to the clipper's threshold, a quarter.
constexpr float kMostBias = 0.25f;
/// About ln 10 and ln 1000: Threshold's 20 dB and Drive's 60 dB.
constexpr float kLogThresholdRange = 2.3f;
constexpr float kLogDriveRange = 6.9f;
/// Keeps the output gain above zero at no Output.
constexpr float kLeastOutputGain = 0.00001f;
/// A ramp this close to its target, in shares of it, ends there.
constexpr float kCloseShare = 0.001f;

void snapWhenClose(RampedValue& value) {
    if (std::abs(value.target - value.current) < kCloseShare * value.target)
        value.snap();
}

/// The last steps of a large value are lost in rounding, and it would never arrive.
void snapWhenStalled(RampedValue& value, float rampFactor) {
    if (value.current + (value.target - value.current) * rampFactor == value.current)
        value.snap();
}

} // namespace

Distortion::Distortion(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Distortion::prepare() {
    left = right = Channel();
    shapeCoefficient = onePoleCoefficientOverRate(kPreShapeHz);
    slewCoefficient = kSlewRate / sampleRate;
    slewScale = kSlewScaleSeconds * sampleRate;
    dcCoefficient = kDcRate / sampleRate;
    reapplyParameters();
    snapRamps(mix, preShape, foldAmount, outputGain, highCutCoefficient, left.drive, left.bias, right.drive,
              right.bias);
    firstBlock = true;
    rampedInLastBlock = false;
    disarmRamps();
}

void Distortion::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    armRamps();
    switch (index) {
    case kMode:
        foldAmount.target = kWrapFoldAmount * value;
        break;
    case kPreShape:
        preShape.target = value;
        break;
    case kDrive:
    case kHeadroom:
    case kOutput:
        applyGains();
        break;
    case kBias:
        left.bias.target = right.bias.target = kAntiDenormal - kMostBias * value;
        break;
    case kHighCut: {
        const float lift = std::max(0.0f, (value - kTrebleLiftStart) / (1.0f - kTrebleLiftStart));
        highCutCoefficient.target =
            blend(std::min(onePoleCoefficientOverRate(kvTypeFreqHigh.toPlain(value)), kLargestStableOnePole),
                  kTrebleLiftCoefficient, lift);
        break;
    }
    case kStereo:
        setStereo(kvTypeOnOff.toStep(value) != 0);
        break;
    case kMix:
        mix.target = value * value;
        break;
    }
}

// The clipper's threshold is fixed: a lower Threshold drives it harder and takes the same gain off afterwards.
void Distortion::applyGains() {
    const float drive = getParameter(kDrive);
    const float output = getParameter(kOutput);
    const float logThreshold = (getParameter(kHeadroom) - 1.0f) * kLogThresholdRange;
    left.drive.target = right.drive.target = std::exp(kLogDriveRange * (drive * drive) - logThreshold);
    outputGain.target = std::exp(logThreshold) * 2.0f * (output * output) + kLeastOutputGain;
}

void Distortion::setStereo(bool on) {
    if (on && !stereo) {
        right.drive.current = right.bias.current = 0.0f;
        right.shape = {};
        right.highCut = {};
    }
    stereo = on;
}

// Starts as though silence had been playing, so that the bias does not thump.
void Distortion::settleOnBias() {
    left.bias.snap();
    for (Channel* channel : {&left, &right}) {
        channel->clipper.settleAt(left.bias.target);
        channel->dcBlocker.low = fold(left.bias.target);
    }
}

void Distortion::silenceRightChannel() {
    right.shape = {};
    right.slew = {};
    right.previousDriven = 0.0f;
    right.highCut = {};
    right.dcBlocker = left.dcBlocker;
}

inline float Distortion::fold(float clipped) const {
    const float squared = clipped * clipped;
    const float folded = clipped + (0.5f * squared - 0.1f) * (squared * clipped) * foldAmount.current;
    return folded + 0.006f * folded * foldAmount.current;
}

inline float Distortion::distort(Channel& channel, float input) const {
    ChamberlinFilter<float>& shape = channel.shape;
    const float notch = input - shape.band + kAntiDenormal;
    shape.band += (notch - shape.low) * shapeCoefficient;
    shape.low += shape.band * shapeCoefficient;
    const float tilted = (shape.band + shape.low - notch) * preShape.current - 0.5f * shape.low + notch;
    float driven = tilted * channel.drive.current + channel.bias.current;

    // Steep input is turned down, which keeps the edges of the clipped wave from aliasing.
    const float steepness = channel.slew.lowpass(
        std::abs(driven - channel.previousDriven) * slewScale + kRestingSteepness, slewCoefficient);
    channel.previousDriven = driven;
    if (steepness > 1.0f)
        driven /= steepness;

    const float centred = channel.dcBlocker.highpass(fold(channel.clipper.process(driven)), dcCoefficient);
    return channel.highCut.lowpass(centred * outputGain.current, highCutCoefficient.current);
}

void Distortion::processBlock(const StereoBlock& block) {
    if (rampsHoldTail(rampedInLastBlock))
        tailCounter = tailLength;
    if (tailHasEnded(block))
        return;
    if (firstBlock)
        settleOnBias();
    firstBlock = false;

    for (RampedValue* value : {&left.drive, &right.drive})
        snapWhenClose(*value);
    snapWhenStalled(foldAmount, rampFactor);
    const bool ramping = beginRamps(mix, preShape, foldAmount, outputGain, highCutCoefficient, left.drive, left.bias,
                                    right.drive, right.bias);
    rampedInLastBlock = ramping;

    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(mix, preShape, foldAmount, outputGain, highCutCoefficient, left.drive, left.bias, right.drive,
                         right.bias);
        const float dryLeft = block.inLeft[frame];
        const float dryRight = block.inRight[frame];
        const float wetLeft = distort(left, stereo ? dryLeft : 0.5f * (dryLeft + dryRight));
        const float wetRight = stereo ? distort(right, dryRight) : wetLeft;
        block.outLeft[frame] = blend(dryLeft, wetLeft, mix.current);
        block.outRight[frame] = blend(dryRight, wetRight, mix.current);
    }
    if (!stereo)
        silenceRightChannel();
}

} // namespace Nimb::T7M
