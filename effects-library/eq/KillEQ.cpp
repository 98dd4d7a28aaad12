/*
 * Splits each side at two crossovers in series, weights the three bands and adds them up again.
 * Parameter changes fall into two groups: frequencies retune the splitters at once, while gains,
 * kills and Output set targets that the bands ramp to over the following frames. prepare resets
 * the splitters before it reapplies the parameters, which puts the crossover frequencies back.
 */
#include "effects-library/eq/KillEQ.h"

#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kKillType("Thru|Kill");
const kvParameterTypeExp kLowFreqType(50.0f, 800.0f, "Hz");
const kvParameterTypeExp kHighFreqType(500.0f, 8000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Low", .type = &kKillType, .defaultValue = 0.0f},
    {.id = "Mid", .type = &kKillType, .defaultValue = 0.0f},
    {.id = "High", .type = &kKillType, .defaultValue = 0.0f},
    {.id = "LowGain", .name = "Low Gain", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "LowFreq", .name = "Low Freq", .type = &kLowFreqType, .defaultValue = 0.5f},
    {.id = "MidGain", .name = "Mid Gain", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "HighFreq", .name = "High Freq", .type = &kHighFreqType, .defaultValue = 0.5f},
    {.id = "HighGain", .name = "High Gain", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "FreqOffset", .name = "Freq Offset", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5001f},
};
static_assert(std::size(kParameters) == KillEQ::kParameterCount);

/// As a fraction of the Nyquist frequency.
constexpr float kHighestCrossover = 0.9f;
/// The bands' scale at the bottom of Output, and the natural logarithm of the hundredfold that Output raises it by.
constexpr float kOutputScaleAtZero = 0.4f;
constexpr float kOutputNepers = 4.60517f;
/// Freq Offset spans twice a knob's range each way from its middle.
constexpr float kOffsetSpan = 4.0f;
constexpr float kOffsetReach = 2.0f;

} // namespace

KillEQ::KillEQ(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void KillEQ::prepare() {
    left = right = {};
    reapplyParameters();
    snapRamps(lowGain, midGain, highGain);
}

void KillEQ::applyParameter(int index, float /*value*/) {
    // Freq Offset moves both crossovers and Output scales all three bands, so each group is
    // recomputed as a whole.
    if (index == kLowFreq || index == kHighFreq || index == kFreqOffset)
        applyCrossovers();
    else
        applyGains();
}

/// The offset moves a crossover by up to twice the range of its own knob.
void KillEQ::applyCrossovers() {
    const auto crossover = [this](const kvParameterType& type, Parameter row) {
        // An offset of 0.5 adds 4 * 0.5 - 2 = 0. With the knob at 0.5, an offset of 0.75 gives 0.5
        // + 3 - 2 = 1.5, half a range above the knob's top.
        const float frequencyHz =
            type.toPlain(getParameter(row) + kOffsetSpan * getParameter(kFreqOffset) - kOffsetReach);
        // Twice the frequency over the sample rate is the fraction of Nyquist that the splitter
        // takes; at 48000 Hz the cap holds a crossover at 21600 Hz.
        return std::min(2.0f * frequencyHz / sampleRate, kHighestCrossover);
    };
    for (Channel* channel : {&left, &right}) {
        channel->lowSplitter.setFrequency(crossover(kLowFreqType, kLowFreq));
        channel->highSplitter.setFrequency(crossover(kHighFreqType, kHighFreq));
    }
}

void KillEQ::applyGains() {
    // With Output at 0.5 the scale is 10 * 0.4 = 4, and a gain knob at 0.5 squares to 0.25, so the
    // band passes at 1.
    const float scale = std::exp(kOutputNepers * getParameter(kOutput)) * kOutputScaleAtZero;
    const auto bandGain = [&](Parameter killRow, Parameter gainRow) {
        // A kill is a target of 0, so it fades with the ramp and leaves the gain knob's setting
        // for later.
        return getParameter(killRow) > 0.5f ? 0.0f : getParameter(gainRow) * getParameter(gainRow) * scale;
    };
    lowGain.target = bandGain(kLowKill, kLowGain);
    midGain.target = bandGain(kMidKill, kMidGain);
    highGain.target = bandGain(kHighKill, kHighGain);
}

inline float KillEQ::filter(Channel& channel, float input) const {
    const auto [rest, high] = channel.highSplitter.tick(input + kAntiDenormal);
    const auto [low, mid] = channel.lowSplitter.tick(rest);
    return low * lowGain.current + mid * midGain.current + high * highGain.current;
}

void KillEQ::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // With nothing processed, the gains jump to their targets, so sound does not return in the
        // middle of an old ramp.
        snapRamps(lowGain, midGain, highGain);
        return;
    }

    beginRamps(lowGain, midGain, highGain);
    for (int frame = 0; frame < block.frames; ++frame) {
        lowGain.next();
        midGain.next();
        highGain.next();
        block.outLeft[frame] = filter(left, block.inLeft[frame]);
        block.outRight[frame] = filter(right, block.inRight[frame]);
    }
}

} // namespace Nimb::T7M
