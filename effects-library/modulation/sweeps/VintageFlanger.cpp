#include "effects-library/modulation/sweeps/VintageFlanger.h"

#include "effects-library/modulation/sweeps/SweepParts.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kRateType(0.016f, 10.0f, "Hz", "%.2f");
const kvParameterTypeFloat kHeadroomType(-20.0f, 0.0f, "dB FS", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kRateType, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Headroom", .type = &kHeadroomType, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == VintageFlanger::kParameterCount);

constexpr double kLineSeconds = 0.015;
/// Both in radians per second.
constexpr float kBandFrequency = 16000.0f;
constexpr float kSmoothingFrequency = 25.0f;
/// Beyond this, which only sample rates below 44.1 kHz reach, the band-pass lifts the treble until the loop runs away.
constexpr float kLargestBandCoefficient = kBandFrequency / 44100.0f;
constexpr float kDecayingFeedback = 0.85f;

float extendedFeedbackGain(float value) {
    constexpr float kUnityValue = 0.91f;
    return value <= kUnityValue ? 1.1f * value : 1.0f + (value - kUnityValue) * 1.5f;
}

/// Leaves room for the resonance: down to a half at full feedback.
float inputGainFor(float feedbackValue) {
    const float excess = std::max(feedbackValue - 0.6f, 0.0f);
    return 1.0f - 3.125f * excess * excess;
}

} // namespace

inline void VintageFlanger::FeedbackPath::feed(float input) {
    band = std::max(band, headroomFloor);
    band += (input + kAntiDenormal - low - 2.0f * band) * bandCoefficient;
    low += band * bandCoefficient;
}

inline float VintageFlanger::FeedbackPath::next(float highPassCoefficient) {
    const float level = band * gain;
    highPassState += (level - highPassState) * highPassCoefficient;
    return level - highPassState;
}

VintageFlanger::VintageFlanger(kvDSP_Parent* parent, const T7HostInfo* host, bool extendedFeedback)
    : T7Effect(parent, host), extendedFeedback(extendedFeedback) {
    declareParameters(kParameters);
}

void VintageFlanger::prepare() {
    feedback = {.bandCoefficient = std::min(kBandFrequency * inverseSampleRate, kLargestBandCoefficient)};
    smoothingCoefficient = kSmoothingFrequency * inverseSampleRate;
    leftLine.resize(static_cast<int>(kLineSeconds * sampleRate));
    rightLine.resize(leftLine.length());
    reapplyParameters();
    snapRamps(inputGain, mix);
    phase = 0.0f;
    delayFrames = shortestDelay;
}

void VintageFlanger::applyParameter(int index, float value) {
    switch (index) {
    case kRate:
        phaseIncrement = kRateType.toPlain(value) * inverseSampleRate;
        break;
    case kDepth: {
        const float narrowness = (1.0f - value) * (1.0f - value);
        shortestDelay = blend(0.0001f, 0.0008f, narrowness) * sampleRate;
        sweepFrames = blend(0.0135f, 0.0001f, narrowness) * sampleRate;
        break;
    }
    case kFeedback:
        feedback.gain = extendedFeedback ? extendedFeedbackGain(value) : value;
        inputGain.target = inputGainFor(value);
        break;
    case kHeadroom:
        feedback.headroomFloor = -std::exp(2.5f * value - 4.15f);
        break;
    case kMix:
        mix.target = value;
        break;
    }
}

bool VintageFlanger::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kTameTailCommand)
        return false;
    feedback.gain = std::min(feedback.gain, kDecayingFeedback);
    return true;
}

inline float VintageFlanger::sweptDelay() const {
    return halfTriangle(phase) * sweepFrames + shortestDelay;
}

void VintageFlanger::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        phase = std::fmod(phase + static_cast<float>(block.frames) * phaseIncrement, 1.0f);
        delayFrames = sweptDelay();
        snapRamps(inputGain, mix);
        return;
    }

    beginRamps(inputGain, mix);
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float fedBack = feedback.next(smoothingCoefficient);
        leftLine.push(left * inputGain.current + fedBack);
        rightLine.push(right * inputGain.current + fedBack);

        phase = wrapCycle(phase + phaseIncrement);
        delayFrames += (sweptDelay() - delayFrames) * smoothingCoefficient;
        const float wetLeft = leftLine.readLinear(delayFrames);
        const float wetRight = rightLine.readLinear(delayFrames);
        feedback.feed(wetLeft + wetRight);

        block.outLeft[frame] = blend(left, wetLeft, mix.current);
        block.outRight[frame] = blend(right, wetRight, mix.current);
        advanceRamps(inputGain, mix);
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
