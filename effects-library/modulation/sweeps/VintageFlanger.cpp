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
/// Beyond this, which only sample rates below about 42 kHz reach, the band-pass lifts the treble until the loop runs
/// away.
constexpr float kLargestBandCoefficient = 0.379f;
constexpr float kDecayingFeedback = 0.85f;
/// Depth takes the shortest delay from 0.8 ms, with no depth, down to 0.1 ms, and the sweep from 0.1 ms up to
/// 13.5 ms: each is a line in the square of the lack of depth.
constexpr float kDeepShortestSeconds = 0.0001f;
constexpr float kShortestSecondsPerNarrowness = 0.0007f;
constexpr float kDeepSweepSeconds = 0.0135f;
constexpr float kSweepSecondsPerNarrowness = 0.0134f;
/// Headroom sets the band's floor at -e^(2.5 v - 4.15): from about -0.016 with none to about -0.19 at full.
constexpr float kHeadroomSpanLog = 2.5f;
constexpr float kLeastHeadroomLog = 4.15f;

float extendedFeedbackGain(float value) {
    // The gain comes to about 1 at this value, and climbs faster past it, to about 1.14 at full.
    constexpr float kUnityValue = 0.91f;
    constexpr float kSlopeToUnity = 1.1f;
    constexpr float kSlopePastUnity = 1.5f;
    return value <= kUnityValue ? kSlopeToUnity * value : 1.0f + (value - kUnityValue) * kSlopePastUnity;
}

/// Leaves room for the resonance: down to a half at full feedback.
float inputGainFor(float feedbackValue) {
    // From this feedback on the input falls with the square of the excess, by a half over the last 0.4.
    constexpr float kRoomFrom = 0.6f;
    constexpr float kRoomCurve = 3.125f;
    const float excess = std::max(feedbackValue - kRoomFrom, 0.0f);
    return 1.0f - kRoomCurve * (excess * excess);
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
        shortestDelay = (kShortestSecondsPerNarrowness * narrowness + kDeepShortestSeconds) * sampleRate;
        sweepFrames = (kDeepSweepSeconds - kSweepSecondsPerNarrowness * narrowness) * sampleRate;
        break;
    }
    case kFeedback:
        feedback.gain = extendedFeedback ? extendedFeedbackGain(value) : value;
        inputGain.target = inputGainFor(value);
        break;
    case kHeadroom:
        feedback.headroomFloor = -std::exp(kHeadroomSpanLog * value - kLeastHeadroomLog);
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
