#include "effects-library/eq/GraphicEQ.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeCutBoost kBandType(-12.0f, 12.0f);

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Band31", .name = "31 Hz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band63", .name = "63 Hz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band125", .name = "125 Hz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band250", .name = "250 Hz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band500", .name = "500 Hz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band1k", .name = "1 kHz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band2k", .name = "2 kHz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band4k", .name = "4 kHz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band8k", .name = "8 kHz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Band16k", .name = "16 kHz", .type = &kBandType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == GraphicEQ::kParameterCount);

/// Factors that keep the two highest bands in place near the Nyquist frequency.
struct TopCorrection {
    float damping[2];
    float angle[2];
    float highestWeight;
};

TopCorrection topCorrectionAt(float sampleRate) {
    if (sampleRate <= 65000.0f)
        return {{0.86f, 0.78f}, {1.27f, 0.91f}, 1.8f};
    if (sampleRate <= 130000.0f)
        return {{0.98f, 0.9f}, {0.96f, 0.93f}, 2.5f};
    return {{1.0f, 1.0f}, {1.0f, sampleRate <= 184000.0f ? 0.93f : 0.91f}, 2.5f};
}

constexpr float kGlideRateHz = 625.0f;
/// The output knob's exponent: within a thousandth of a decibel of its scale at the ends.
constexpr float kOutputNepersPerUnit = 4.605f;
constexpr float kFlatOutputWeight = 0.318f;
/// At rates too low for the highest bands, a damping of 2 or more would put their poles on or outside the unit circle,
/// where they ring without end; such a band takes this damping instead.
constexpr float kUnstableDamping = 2.0f;
constexpr float kFallbackDamping = 1.5f;

/// The lowest band's angle in radians per second (about 25 Hz); each band lies an octave above the one before.
constexpr float kLowestBandRadians = 156.25f;
/// The flat weights fall off a little with the angle.
constexpr float kWeightDroop = 0.33f;
/// The low path runs at a fifth of the lowest band's rate, and adds the lows four times over, inverted; a cut of the
/// lowest band scales it down.
constexpr float kLowPathRate = 31.25f;
constexpr float kLowPathScale = -4.0f;
/// A band's slider spans e^3.7 (about 32 dB) from end to end, before its neighbours' give: beside a cut it yields,
/// most in its middle.
constexpr float kBandNepersPerUnit = 3.7f;
constexpr float kYieldRise = 1.4f;
constexpr float kYieldFall = 0.6f;
/// Keeps the resonators out of the denormal range.
constexpr float kFeedOffset = 1e-11f;
/// Below this the low path is cleared after each block.
constexpr float kLowPathFloor = 1e-4f;

} // namespace

GraphicEQ::GraphicEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void GraphicEQ::prepare() {
    left = right = {};
    designBank();
    reapplyParameters();
    weights = targetWeights;
    glidingWeight = kOutput;
}

void GraphicEQ::designBank() {
    const TopCorrection correction = topCorrectionAt(sampleRate);
    float angle = kLowestBandRadians / sampleRate;
    float damping = angle / 2.0f;
    for (int band = 0; band < kBands; ++band, angle *= 2.0f, damping *= 2.0f) {
        if (const int topBand = band - (kBands - 2); topBand >= 0) {
            damping *= correction.damping[topBand];
            angle *= correction.angle[topBand];
        }
        const float radius = 1.0f - (damping < kUnstableDamping ? damping : kFallbackDamping);
        secondFeedback[band] = -radius * radius;
        firstFeedback[band] = std::cos(angle) * 4.0f * secondFeedback[band] / (secondFeedback[band] - 1.0f);
        flatWeights[band] = (1.0f - kWeightDroop * angle) * angle;
    }
    flatWeights[kBands - 1] *= correction.highestWeight;
    flatWeights[kOutput] = kFlatOutputWeight;
    lowPathCoefficient = kLowPathRate * inverseSampleRate;
}

/// The bands overlap, so a band gives way beside one that is cut.
float GraphicEQ::sliderGain(int index) const {
    const float slider = getParameter(index);
    if (index == kOutput)
        return std::exp((slider - 0.5f) * kOutputNepersPerUnit);
    const float below = index > 0 ? getParameter(index - 1) : 0.5f;
    const float above = index < kBands - 1 ? getParameter(index + 1) : 0.5f;
    const float neighbourCut = std::min({below, above, 0.5f}) - 0.5f;
    const float yielding = slider < 0.5f ? kYieldRise * slider : 1.0f - kYieldFall * slider;
    return std::exp((slider - 0.5f + neighbourCut * yielding) * kBandNepersPerUnit);
}

void GraphicEQ::applyParameter(int index, float /*value*/) {
    for (int affected = std::max(index - 1, 0); affected <= std::min(index + 1, kOutput); ++affected) {
        const float gain = sliderGain(affected);
        targetWeights[affected] = gain * flatWeights[affected];
        if (affected == 0)
            lowPathGain = kLowPathScale * std::min(gain, 1.0f);
    }
}

inline float GraphicEQ::filter(Channel& channel, float input) const {
    // The difference over two frames gives each resonator its zeros, at 0 Hz and at the Nyquist frequency.
    const float feed = input + kFeedOffset - channel.inputBeforeThat;
    channel.inputBeforeThat = channel.previousInput;
    channel.previousInput = input;
    channel.lowPath += (input * lowPathGain - channel.lowPath) * lowPathCoefficient;

    float sum = 0.0f;
    for (int band = 0; band < kBands; ++band) {
        const float output =
            firstFeedback[band] * channel.outputs[band] + secondFeedback[band] * channel.previousOutputs[band] + feed;
        channel.previousOutputs[band] = channel.outputs[band];
        channel.outputs[band] = output;
        sum += weights[band] * output;
    }
    return weights[kOutput] * (sum + channel.lowPath);
}

void GraphicEQ::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        weights = targetWeights;
        return;
    }

    const float glideCoefficient = kGlideRateHz * inverseSampleRate;
    for (int frame = 0; frame < block.frames; ++frame) {
        block.outLeft[frame] = filter(left, block.inLeft[frame]);
        block.outRight[frame] = filter(right, block.inRight[frame]);
        weights[glidingWeight] += (targetWeights[glidingWeight] - weights[glidingWeight]) * glideCoefficient;
        glidingWeight = glidingWeight > 0 ? glidingWeight - 1 : kOutput;
    }
    for (Channel* channel : {&left, &right}) {
        if (std::abs(channel->lowPath) < kLowPathFloor)
            channel->lowPath = 0.0f;
    }
}

} // namespace Nimb::T7M
