/*
 * Turns the louder side of a key signal into one gain that multiplies both channels. The key is
 * the input itself or a filtered copy of it, and the gain glides towards an open or a closed
 * value, with a hold in between. Blocks that need no rendering take a shortcut that advances the
 * hold and the release in one calculation, so the state carries over to the next sound.
 */
#include "effects-library/dynamics/Gate.h"

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kThresholdType(-60.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeExp kAttackType(0.00001f, 1.0f, "s");
const kvParameterTypeExp kTimeType(0.001f, 10.0f, "s");
const kvParameterTypeExp kFrequencyType(20.0f, 20000.0f, "Hz");
// The steps stand in the order of KeyMode, because the step index is cast straight to that enum.
const kvParameterTypeString kKeyModeType("Out|In|Listen");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Thresh", .name = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.0f},
    {.id = "Hold", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "Release", .type = &kTimeType, .defaultValue = 0.25f},
    {.id = "Range", .type = &kvTypeBiPercent, .defaultValue = 1.0f},
    {.id = "Highpass", .type = &kFrequencyType, .defaultValue = 0.0f},
    {.id = "Lowpass", .type = &kFrequencyType, .defaultValue = 1.0f},
    {.id = "KeyFilter", .name = "Key Filter", .type = &kKeyModeType, .defaultValue = 0.0f},
};
// Checks the count only; the rows must also follow the order of the Parameter enum.
static_assert(std::size(kParameters) == Gate::kParameterCount);

constexpr float kLowestGain = 1e-8f;
/// The bottom of Attack opens at once; the top of Lowpass leaves the key unfiltered.
constexpr float kOpensAtOnceBelow = 0.001f;
constexpr float kLowpassOpenAbove = 0.999f;
/// The key filter runs away from this coefficient on, sqrt(5) - 1.
constexpr float kLargestKeyFilterCoefficient = 1.2360679f;

} // namespace

// With a coefficient of 1, band becomes input minus low, and low then lands on the input, so the
// low-pass passes the key straight through. That relies on low using the band just updated.
inline float Gate::KeyFilter::process(float input, float lowpassCoefficient) {
    band += (input + kAntiDenormal - band - low) * lowpassCoefficient;
    low += lowpassCoefficient * band;
    return splitter.tick(low).high;
}

void Gate::KeyFilter::drain() {
    band = low = 0.0f;
    splitter.tick(0.0f);
}

Gate::Gate(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Gate::prepare() {
    // Clearing comes first, since reapplying the parameters sets the splitters' frequency inside
    // these structs. The ramps snap afterwards, once Range has set their targets.
    leftKey = rightKey = {};
    reapplyParameters();
    snapRamps(openGain, closedGain);
    gain = 0.0f;
    holdCounter = 0;
    indicator = Indicator::closed;
}

void Gate::applyParameter(int index, float value) {
    switch (index) {
    case kThreshold:
        threshold = decibelsOverTwentyToLevel(kThresholdType.toPlain(value));
        break;
    case kAttack:
        attackCoefficient =
            value < kOpensAtOnceBelow ? 1.0f : coefficientForTime(kAttackType.toPlain(value), sampleRate);
        break;
    // At 44.1 kHz, 0.001 s gives 44.1 and so holds for 44 frames.
    case kHold:
        // The whole frames of the product as the time and the rate are held, in single precision.
        holdLength = static_cast<int>(kTimeType.toPlain(value) * sampleRate);
        break;
    case kRelease:
        releaseCoefficient = coefficientForTime(kTimeType.toPlain(value), sampleRate);
        break;
    case kRange:
        applyRange(2.0f * value - 1.0f);
        break;
    case kHighpass:
        // The cutoff is a fraction of half the sample rate: 12 kHz at 48 kHz gives 0.5.
        for (KeyFilter* key : {&leftKey, &rightKey})
            key->splitter.setFrequency(2.0f * kFrequencyType.toPlain(value) / sampleRate);
        break;
    case kLowpass:
        // At low sample rates the top of the range would take the key filter past the coefficient where it runs away.
        lowpassCoefficient =
            value > kLowpassOpenAbove
                ? 1.0f
                : std::min(onePoleCoefficientOverRate(kFrequencyType.toPlain(value)), kLargestKeyFilterCoefficient);
        break;
    case kKeyFilter:
        keyMode = static_cast<KeyMode>(kKeyModeType.toStep(value));
        break;
    }
}

/// A positive range attenuates while the gate is closed, a negative one while it is open.
void Gate::applyRange(float range) {
    // Position 0.75 arrives as 0.5, so the remainder is 0.5 and the closed gain 0.25. Position
    // 0.25 swaps the two gains, and the centre makes both 1.
    const float remainder = 1.0f - std::abs(range);
    const float attenuated = std::max(remainder * remainder, kLowestGain);
    openGain.target = range > 0.0f ? 1.0f : attenuated;
    closedGain.target = range > 0.0f ? attenuated : 1.0f;
}

inline void Gate::followKey(float keyLevel, float gainWhileOpen) {
    if (keyLevel > threshold) {
        holdCounter = holdLength;
        indicator = Indicator::open;
    } else if (holdCounter > 0) {
        // A held frame still falls through to the attack below, so a short peak can go on opening
        // the gate after it has passed.
        --holdCounter;
    } else {
        gain += (closedGain.current - gain) * releaseCoefficient;
        return;
    }
    gain += (gainWhileOpen - gain) * attackCoefficient;
}

/// Lets the hold and the release run on through a block that is not rendered.
void Gate::skipSilence(int frames) {
    snapRamps(openGain, closedGain);
    const int heldFrames = std::min(holdCounter, frames);
    holdCounter -= heldFrames;
    if (heldFrames == frames)
        return;
    const float coefficient = closedGain.current > gain ? attackCoefficient : releaseCoefficient;
    // Each step leaves 1 - coefficient of the distance, so n steps leave that to the power n: with
    // 0.5 and three frames, an eighth remains.
    const float excess =
        (gain - closedGain.current) * std::pow(1.0f - coefficient, static_cast<float>(frames - heldFrames));
    gain = closedGain.current + (excess < kLowestGain ? 0.0f : excess);
}

void Gate::processBlock(const StereoBlock& block) {
    // A shortened Hold also cuts a hold already running.
    holdCounter = std::min(holdCounter, holdLength);
    if (tailHasEnded(block)) {
        skipSilence(block.frames);
        return;
    }

    beginRamps(openGain, closedGain);
    const bool filtered = keyMode != KeyMode::out;
    const bool listening = keyMode == KeyMode::listen;
    // One frame above the threshold marks the whole block open.
    indicator = Indicator::closed;
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float keyLeft = filtered ? leftKey.process(left, lowpassCoefficient) : left;
        const float keyRight = filtered ? rightKey.process(right, lowpassCoefficient) : right;
        followKey(std::max(std::abs(keyLeft), std::abs(keyRight)), filtered ? openGain.target : openGain.current);
        openGain.next();
        closedGain.next();
        // Listening replaces the output with the ungated key, while the gain keeps following
        // underneath.
        block.outLeft[frame] = listening ? keyLeft : left * gain;
        block.outRight[frame] = listening ? keyRight : right * gain;
    }
    if (!filtered) {
        leftKey.drain();
        rightKey.drain();
    }
    if (indicator == Indicator::closed && holdCounter > 0)
        indicator = Indicator::holding;
}

kvData Gate::getData(int code) {
    return code == kIndicatorQuery ? kvData::of(indicator) : kvData{};
}

} // namespace Nimb::T7M
