#include "effects-library/modulation/choruses/Ensemble.h"

#include "effects-library/framework/SharedTypes.h"
#include "effects-library/modulation/choruses/ChorusSweep.h"

#include <numbers>

namespace Nimb::T7M {
namespace {

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypeChorusTime, .defaultValue = 0.5f},
    {.id = "Delay", .type = &kvTypeChorusTime, .defaultValue = 0.0f},
    {.id = "Shimmer", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.75f},
};
static_assert(std::size(kParameters) == Ensemble::kParameterCount);

struct Voice {
    float phaseOffset;
    /// The cycles of the fast vibrato in one of the slow sweep.
    float shimmerCycles;
    /// The middle of the sweep, as a share of the depth.
    float centre;
    float delayFactor;
};
constexpr Voice kVoices[] = {{0.0f, 5.0f, 0.45f, 1.0f}, {0.64f, 6.0f, 0.4f, 0.9f}, {1.27f, 7.0f, 0.35f, 1.1f}};

constexpr double kLineSeconds = 0.05;
constexpr int kControlFrames = 64;
constexpr int kStartAge = 100;
constexpr float kFeedback = 0.2f;
/// Keeps the delay above zero at the bottom of its control.
constexpr float kLeastDelayFrames = 0.001f;
/// At full Shimmer the fast vibrato swings over twice this share of Depth.
constexpr float kMostShimmer = 0.1f;
/// Full Width adds the difference of the first two voices to the sides at one and a half times.
constexpr float kMostWidth = 1.5f;
/// The send into the line runs along 0.3 v - 0.15 v^2, to 0.15 at full Mix.
constexpr float kSendScale = 0.3f;
constexpr float kSendBend = 0.15f;
/// At each tick the sweep's controls cover as much of their way as the gains do in this many frames.
constexpr float kControlGlideFrames = 10.0f;

} // namespace

Ensemble::Ensemble(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Ensemble::prepare() {
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    heads.fill(TapeHead(kStartAge));
    controlCountdown = 1;
    lfoPhase = 0.0f;
    reapplyParameters();
    snapRamps(depthFrames, delayFrames, shimmer, width, dry);
    send.current = 0.0f;
    rampedInLastBlock = false;
}

void Ensemble::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kRate)
        armRamps();
    switch (index) {
    case kRate:
        lfoIncrement = kvTypeLfoRate.toPlain(value) * 2.0f * kControlFrames * inverseSampleRate;
        break;
    case kDepth:
        depthFrames.target = chorusTimeFrames(value, sampleRate);
        break;
    case kDelay:
        delayFrames.target = chorusTimeFrames(value, sampleRate) + kLeastDelayFrames;
        break;
    case kShimmer:
        shimmer.target = kMostShimmer * value;
        break;
    case kWidth:
        width.target = kMostWidth * value;
        break;
    case kMix:
        dry.target = 1.0f - value * value;
        send.target = kSendScale * value - kSendBend * (value * value);
        break;
    }
}

void Ensemble::steerHeads() {
    for (RampedValue* value : {&depthFrames, &delayFrames, &shimmer})
        value->glide(rampFactor * kControlGlideFrames);
    lfoPhase = wrapPhase(lfoPhase + lfoIncrement, 1.0f);

    for (std::size_t index = 0; index < heads.size(); ++index) {
        const Voice& voice = kVoices[index];
        const float phase = wrapPhase(lfoPhase + voice.phaseOffset, 1.0f);
        const float fast = (std::sin(voice.shimmerCycles * std::numbers::pi_v<float> * phase) + 1.0f) * shimmer.current;
        const float slow = (1.0f - std::abs(phase)) * phase;
        TapeHead& head = heads[index];
        const float targetAge =
            (fast + slow + voice.centre) * depthFrames.current + delayFrames.current * voice.delayFactor;
        head.steer(targetAge - static_cast<float>(head.whole) - head.fraction, kControlFrames);
    }
}

inline float Ensemble::play(TapeHead& head) const {
    const float newer = line[head.whole];
    const float sample = newer + (line[head.whole + 1] - newer) * head.fraction;
    head.move(line.length());
    return sample;
}

void Ensemble::processBlock(const StereoBlock& block) {
    // The block in which a ramp settles still counts as ramping.
    if (tailHasEnded(block, rampsHoldTail(rampedInLastBlock)))
        return;
    rampedInLastBlock = beginRamps(width, dry, send);

    for (int frame = 0; frame < block.frames; ++frame) {
        if (--controlCountdown == 0) {
            steerHeads();
            controlCountdown = kControlFrames;
        }
        const float first = play(heads[0]);
        const float second = play(heads[1]);
        const float sum = first + second + play(heads[2]);
        const float side = (first - second) * width.next();

        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float dryGain = dry.next();
        block.outLeft[frame] = left * dryGain + sum + side;
        block.outRight[frame] = right * dryGain + sum - side;
        line.push((left + right) * send.next() + kAntiDenormal + sum * kFeedback);
        for (TapeHead& head : heads)
            head.age(line.length());
    }
}

} // namespace Nimb::T7M
