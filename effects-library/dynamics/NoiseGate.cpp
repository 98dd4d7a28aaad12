/*
 * Turns both sides of a stereo signal down by one shared gain while its level stays low. Parameter
 * changes become thresholds, a hold length and a step or factor per frame, from which nextGain
 * moves the gain frame by frame. processBlock applies that gain, optionally runs the result
 * through the denoise filter, and feeds the meters that getData reads. Once the tail has ended,
 * the state returns to rest instead.
 */
#include "effects-library/dynamics/NoiseGate.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kThresholdType(-120.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeExp kAttackType(0.01f, 1000.0f, "ms", "%.2f");
const kvParameterTypeFloat kHoldType(0.0f, 1000.0f, "ms", "%.0f");
const kvParameterTypeExp kReleaseType(1.0f, 3000.0f, "ms", "%.2f");
const kvParameterTypeFloat kDepthType(0.0f, -120.0f, "dB", "%.0f");

// The rows stand in the order of Parameter. The assertion below checks only their number, so two
// swapped rows would still compile.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Thresh", .name = "Threshold", .type = &kThresholdType, .defaultValue = 0.6f},
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.25f},
    {.id = "Hold", .type = &kHoldType, .defaultValue = 0.25f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.25f},
    {.id = "Depth", .type = &kDepthType, .defaultValue = 1.0f},
    {.id = "DenoiseFilter", .name = "Denoise Filter", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DenoiseFilterThresh", .name = "Denoise Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == NoiseGate::kParameterCount);

// With the threshold at -48 dB, the gate opens above -48 dB, and a level above -54 dB then keeps
// it open.
constexpr float kHysteresisDb = 6.0f;
/// Over the release time the gain falls to a tenth (-20 dB).
constexpr float kLeftAfterRelease = 0.1f;

} // namespace

NoiseGate::NoiseGate(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void NoiseGate::prepare() {
    // Must come before comeToRest, which copies closeThreshold.
    reapplyParameters();
    denoiseFilter.prepare(sampleRate);
    comeToRest();
}

void NoiseGate::comeToRest() {
    // Rest is an open gate at full gain, so a sound that follows silence starts without a fade-in.
    activeThreshold = closeThreshold;
    holdCounter = 0;
    gain = 1.0f;
    denoiseFilter.openFully();
    wasDenoising = false;
    meters.reset();
    gainMeter.reset();
}

void NoiseGate::applyParameter(int index, float value) {
    const auto framesOf = [&](const kvParameterType& time) { return time.toPlain(value) * 0.001f * sampleRate; };
    switch (index) {
    case kThreshold:
        openThreshold = decibelsOverTwentyToLevel(kThresholdType.toPlain(value));
        closeThreshold = decibelsOverTwentyToLevel(kThresholdType.toPlain(value) - kHysteresisDb);
        break;
    case kAttack:
        // 10 ms at 48 kHz is 480 frames, so the gain climbs by 1/480 in each.
        attackStep = 1.0f / std::max(framesOf(kAttackType), 1.0f);
        break;
    case kHold:
        // The whole frames of the product as the time and the rate are held, in single precision.
        holdLength = static_cast<int>(framesOf(kHoldType));
        break;
    case kRelease:
        releaseFactor = std::pow(kLeftAfterRelease, 1.0f / framesOf(kReleaseType));
        break;
    case kDepth:
        lowestGain = decibelsOverTwentyToLevel(kDepthType.toPlain(value));
        break;
    case kDenoiseFilter:
        denoising = value > 0.5f;
        break;
    case kDenoiseThreshold:
        denoiseFilter.setThreshold(decibelsOverTwentyToLevel(kThresholdType.toPlain(value)));
        break;
    }
}

inline float NoiseGate::nextGain(float level) {
    // With a holdLength of 2, the gate stays open for the last loud frame and two quiet ones, then
    // closes.
    if (level > activeThreshold)
        holdCounter = holdLength;
    const bool open = holdCounter >= 0;
    activeThreshold = open ? closeThreshold : openThreshold;
    // A closed gate stops counting, so that the counter cannot run round into an open one.
    if (open)
        --holdCounter;
    // The gain rises in equal steps but falls in equal ratios, until it meets 1 or the depth's
    // floor.
    gain = std::clamp(open ? gain + attackStep : gain * releaseFactor, lowestGain, 1.0f);
    gainMeter.trackLowest(gain);
    return gain;
}

void NoiseGate::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    if (denoising && !wasDenoising)
        denoiseFilter.clear();
    wasDenoising = denoising;

    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        meters.input.track(left, right);
        // The level is the mean of both magnitudes, so a sound on one side alone counts half.
        auto output = Fendrel::Dsp::Stereo(left, right) * nextGain((std::abs(left) + std::abs(right)) * 0.5f);
        // The second argument is mixed from the ungated input, so the gate's gain does not affect
        // it.
        if (denoising)
            output = denoiseFilter.process(output, (left + right) * 0.5f);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        meters.output.track(output.left(), output.right());
    }
}

kvData NoiseGate::getData(int code) {
    const auto meter = code == kGateGainQuery ? gainMeter.read() : meters.read(code);
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
