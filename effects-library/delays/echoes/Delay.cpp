#include "effects-library/delays/echoes/Delay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/delays/DelayTimeType.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

constexpr float kLineSeconds = 4.0f;
constexpr float kLargestFeedback = 0.95f;
/// Below this Feedback the two sides of the stereo mode keep one feedback: there is too little tail to balance.
constexpr float kLeastBalancedFeedback = 0.05f;

/// An envelope response scales the input's level into the feedback or the wet gain with a slope of 40 times the
/// square of its distance from the middle (10 at either end). A rising one also starts lower: its gain in silence falls
/// to -0.1 at the top.
constexpr float kResponseSlopeScale = 40.0f;
constexpr float kRisingResponseDrop = 2.2f;
/// The envelope's time constant, as e^-logRate seconds: e^-5 (7 ms) at the fastest, e^-1 (370 ms) at the slowest.
constexpr float kFastestEnvLogRate = 5.0f;
constexpr float kEnvLogRateSpan = 4.0f;

const kvParameterTypeString kModeType("Mono|Stereo|Cross");
const kvParameterTypeDelayTime kFreeTimeType(kLineSeconds * 1000.0f);
const kvParameterTypeExp kEnvRateType(0.01f, 1.0f, "s");

using Row = kvParameterDescriptor;
constexpr Row kModeRow{.id = "Mode", .type = &kModeType, .defaultValue = 0.0f};
constexpr Row kSyncRow{.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f};
constexpr Row kTimeRow{
    .id = "Time", .name = "Delay", .type = &kvTypeDelayDivision, .defaultValue = 0.3532f, .dynamicType = true};
constexpr Row kFeedbackRow{.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f};
constexpr Row kWidthRow{.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f};
constexpr Row kLowCutRow{.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f};
constexpr Row kHighCutRow{.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 1.0f};
constexpr Row kMixRow{.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f};

constexpr Row ratioRow(const char* name) {
    return {.id = "Ratio",
            .name = name,
            .type = &kvTypeDelayRatio,
            .defaultValue = 0.5f,
            .description = "Balance of left and right delay times"};
}

constexpr Row kDelayParameters[] = {
    kModeRow, kSyncRow, kTimeRow, kFeedbackRow, ratioRow("L/R Ratio"), kWidthRow, kLowCutRow, kHighCutRow, kMixRow,
};
static_assert(std::size(kDelayParameters) == Delay::kParameterCount);

constexpr Row kDynamicDelayParameters[] = {
    kModeRow,
    kSyncRow,
    kTimeRow,
    kFeedbackRow,
    ratioRow("Ratio"),
    kWidthRow,
    kLowCutRow,
    kHighCutRow,
    {.id = "EnvFbk", .name = "Env > Fbk", .type = &kvTypeBiPercent, .defaultValue = 0.25f},
    {.id = "EnvMix", .name = "Env > Mix", .type = &kvTypeBiPercent, .defaultValue = 0.0f},
    {.id = "EnvRate", .name = "Env Rate", .type = &kEnvRateType, .defaultValue = 0.5f},
    kMixRow,
};
static_assert(std::size(kDynamicDelayParameters) == DynamicDelay::kParameterCount);

} // namespace

void StereoEcho::prepare() {
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    tailLength = 2 * line.frames();
    filter.reset();
    reapplyParameters();
    line.snap();
    snapRamps(feedbackLeft, feedbackRight, narrowing, dry, wet);
    writeGain.current = 0.0f;
}

void StereoEcho::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        mode = static_cast<Mode>(kModeType.toStep(value));
        updateFeedback();
        break;
    case kSync:
        synced = value >= 0.5f;
        updateTaps();
        setParameterType(kTime, typeForSync(synced, kvTypeDelayDivision, kFreeTimeType));
        break;
    case kTime:
        updateTaps();
        break;
    case kFeedback:
        updateFeedback();
        break;
    case kRatio:
        updateFeedback();
        updateTaps();
        break;
    case kWidth:
        narrowing.target = 0.5f - 0.5f * value * value;
        break;
    case kLowCut:
        filter.setLowCut(value, inverseSampleRate);
        break;
    case kHighCut:
        filter.setHighCut(value, inverseSampleRate);
        break;
    }
    line.requestFade();
}

void StereoEcho::setMix(float value) {
    dry.target = 1.0f - value * value;
    wet.target = 2.0f * value - value * value;
}

void StereoEcho::updateTaps() {
    const float value = getParameter(kTime);
    const float timeFrames = synced ? line.fit(samplesPerBeat() * kvTypeDelayDivision.beats(value))
                                    : kFreeTimeType.milliseconds(value) * 0.001f * sampleRate;
    line.target = line.ratioTaps(timeFrames, getParameter(kRatio));
}

void StereoEcho::updateFeedback() {
    const float value = getParameter(kFeedback);
    feedbackLeft.target = feedbackRight.target = kLargestFeedback * value;
    if (mode != Mode::stereo || value <= kLeastBalancedFeedback)
        return;
    // The shorter side repeats more often, so it loses less each time, and both die away together.
    const float offCentre = getParameter(kRatio) - 0.5f;
    RampedValue& shorter = offCentre < 0.0f ? feedbackLeft : feedbackRight;
    shorter.target = std::exp((1.0f - std::abs(offCentre)) * std::log(shorter.target));
}

template <typename Dynamics>
void StereoEcho::run(const StereoBlock& block, Dynamics& dynamics) {
    const bool fading = line.isFading();
    if (fading) {
        // A crossfade does not count down the tail. What it hears still starts the tail over, or the echo of a sound
        // that came only within a crossfade after a long silence would be cut off at the next block.
        if (!block.isInputSilent())
            tailCounter = tailLength;
        block.flags &= ~kvProcessTailDone;
    } else if (tailHasEnded(block)) {
        writeGain.snap();
        dynamics.reset();
        return;
    }

    beginRamps(writeGain);
    if (fading)
        line.beginFadeBlock(rampFactor, block.frames, feedbackLeft, feedbackRight, narrowing, dry, wet);
    const Routing routing{.swapsRepeats = mode == Mode::cross, .offsetFadesIn = true};
    runKernel(mode == Mode::mono, fading,
              [&](auto mono, auto moving) { render<mono, moving>(block, dynamics, routing); });
    if (fading) {
        if (mode == Mode::mono)
            feedbackRight.snap();
        line.endFadeBlock(feedbackLeft, feedbackRight, narrowing, dry, wet);
    }
    watchOutput(block);
}

Delay::Delay(kvDSP_Parent* parent, const T7HostInfo* host) : StereoEcho(parent, host) {
    declareParameters(kDelayParameters);
}

void Delay::applyParameter(int index, float value) {
    if (index == kMix)
        setMix(value);
    StereoEcho::applyParameter(index, value);
}

void Delay::processBlock(const StereoBlock& block) {
    NoDynamics none;
    run(block, none);
}

void DynamicDelay::Response::set(float value) {
    const float amount = value - 0.5f;
    slope = std::abs(amount) * amount * kResponseSlopeScale;
    offset = 1.0f - kRisingResponseDrop * std::max(amount, 0.0f);
}

inline void DynamicDelay::Envelope::follow(Stereo input) {
    const float magnitude = std::max(std::abs(input.left()) + kAntiDenormal, std::abs(input.right()));
    peak = std::max(magnitude, peak + (magnitude - peak) * coefficient);
    level += (peak - level) * coefficient;
}

DynamicDelay::DynamicDelay(kvDSP_Parent* parent, const T7HostInfo* host) : StereoEcho(parent, host) {
    declareParameters(kDynamicDelayParameters);
}

void DynamicDelay::prepare() {
    StereoEcho::prepare();
    envelope.reset();
}

void DynamicDelay::applyParameter(int index, float value) {
    switch (index) {
    case kEnvFeedback:
        envelope.feedbackResponse.set(value);
        break;
    case kEnvMix:
        envelope.wetResponse.set(value);
        break;
    case kEnvRate:
        // From 7 to 370 ms. Presets rely on this law, although the text shows another.
        envelope.coefficient = coefficientForLogRate(kFastestEnvLogRate - kEnvLogRateSpan * value, sampleRate);
        break;
    case kMix:
        setMix(value);
        break;
    }
    StereoEcho::applyParameter(index, value);
}

bool DynamicDelay::handleCommand(int code, const void*, int) {
    if (code != kSendSettingCommand)
        return false;
    setParameter(kSync, 0.0f);
    return true;
}

void DynamicDelay::processBlock(const StereoBlock& block) {
    run(block, envelope);
}

} // namespace Nimb::T7M
