#include "effects-library/dynamics/Expander.h"

#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kThresholdType(-40.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeRatio kRatioType("1:%.1f", "1:%.0f");
const kvParameterTypeFloat kRangeType(0.0f, 40.0f, "dB", "%.1f");
const kvParameterTypeExp kAttackType(0.00001f, 0.1f, "s");
const kvParameterTypeExp kReleaseType(0.01f, 10.0f, "s");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Ratio", .type = &kRatioType, .defaultValue = 0.505f},
    {.id = "Range", .type = &kRangeType, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.25f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.25f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Expander::kParameterCount);

/// Below the threshold the gain follows the relative level to a power that Ratio raises to this, with its square.
constexpr float kMostExponent = 10.0f;
/// Output runs over a hundredfold, from -20 dB to +20 dB.
constexpr float kOutputSpan = 100.0f;

} // namespace

Expander::Expander(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Expander::prepare() {
    reapplyParameters();
    outputGain.snap();
    comeToRest();
}

void Expander::comeToRest() {
    snapRamps(threshold, exponent, lowestGain);
    envelope.value = kAntiDenormal;
    meters.reset();
    gainMeter.reset();
}

void Expander::applyParameter(int index, float value) {
    switch (index) {
    case kThreshold:
        threshold.target = decibelsToLevel(kThresholdType.toPlain(value));
        break;
    case kRatio:
        exponent.target = kMostExponent * (value * value);
        break;
    case kRange:
        lowestGain.target = decibelsToLevel(-kRangeType.toPlain(value));
        break;
    case kAttack:
        envelope.riseCoefficient = compressorAttackCoefficient(value, sampleRate);
        break;
    case kRelease:
        envelope.fallCoefficient = compressorReleaseCoefficient(value, sampleRate);
        break;
    case kOutput:
        outputGain.target = std::pow(kOutputSpan, value - 0.5f);
        break;
    }
}

// Below this relative level the power lies under the floor, so the floor is the gain, and a tail that falls towards
// silence costs no power at each sample. The bound sits a thousandth under the level whose power is the floor: far more
// than the rounding of the bound and of the power (a ratio of 1e-5 at the least exponent), so the gain is the same.
float Expander::floorLevelOfBlock() const {
    constexpr float kLeastExponent = 0.01f;
    constexpr float kMargin = 0.999f;
    if (exponent.step != 0.0f || lowestGain.step != 0.0f || !(exponent.current >= kLeastExponent))
        return 0.0f;
    return std::pow(lowestGain.current, 1.0f / exponent.current) * kMargin;
}

inline float Expander::nextGain(float left, float right, float floorLevel) {
    const float level = envelope.process(std::max(std::abs(left) + kAntiDenormal, std::abs(right)));
    const float relativeLevel = level / threshold.next();
    const float power = exponent.next();
    const float floorGain = lowestGain.next();
    if (!(level > 0.0f) || relativeLevel < floorLevel)
        return floorGain;
    return relativeLevel < 1.0f ? std::max(floorGain, std::exp(std::log(relativeLevel) * power)) : 1.0f;
}

void Expander::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    beginRamps(threshold, exponent, lowestGain);
    const float floorLevel = floorLevelOfBlock();
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        meters.input.track(left, right);
        const float gain = nextGain(left, right, floorLevel);
        gainMeter.trackLowest(gain);
        const float output = outputGain.glide(rampFactor);
        const float outLeft = left * gain * output;
        const float outRight = right * gain * output;
        block.outLeft[frame] = outLeft;
        block.outRight[frame] = outRight;
        meters.output.track(outLeft, outRight);
    }
}

kvData Expander::getData(int code) {
    const auto meter = code == kGainReductionQuery ? gainMeter.read() : meters.read(code);
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
