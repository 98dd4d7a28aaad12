#include "effects-library/modulation/choruses/Chorus.h"

#include "effects-library/framework/SharedTypes.h"
#include "effects-library/modulation/choruses/ChorusSweep.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kWaveType("Tri|Sine");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypeChorusTime, .defaultValue = 0.25f},
    {.id = "PreDelay", .name = "Pre-Delay", .type = &kvTypeChorusTime, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "LfoWave", .name = "LFO Wave", .type = &kWaveType, .defaultValue = 1.0f},
    {.id = "LfoPhase", .name = "Offset", .type = &kvTypePhase, .defaultValue = 0.75f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Chorus::kParameterCount);

constexpr double kLineSeconds = 0.05;
/// The treble emphasis's factor: above 1, so that it gives back what the double taps lose.
constexpr float kEmphasis = 1.46f;
/// Four taps are fed back, so the loop gain stays just below 1.
constexpr float kLargestFeedback = 0.245f;
/// A moving delay bends the pitch, so the delays ramp more slowly than the gains.
constexpr float kDepthRampSpeed = 0.5f;
constexpr float kPreDelayRampSpeed = 0.25f;
/// Below this Mix nothing is fed back.
constexpr float kLeastFeedingMix = 0.01f;
/// The send into the line runs along 0.5 v - 0.25 v^2, to 0.25 at full Mix.
constexpr float kSendScale = 0.5f;
constexpr float kSendBend = 0.25f;

} // namespace

Chorus::Chorus(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Chorus::prepare() {
    reapplyParameters();
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    snapRamps(dry, depthFrames, preDelayFrames, phaseOffset);
    send.current = feedback.current = 0.0f;
    phase = leftPhase = 0.0f;
    wetLeft = wetRight = {};
    rampedInLastBlock = false;
}

void Chorus::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kRate)
        armRamps();
    switch (index) {
    case kRate:
        phaseIncrement = kvTypeLfoRate.toPlain(value) * 2.0f * inverseSampleRate;
        break;
    case kDepth:
        depthFrames.target = chorusTimeFrames(value, sampleRate);
        break;
    case kPreDelay:
        preDelayFrames.target = chorusTimeFrames(value, sampleRate);
        break;
    case kFeedback:
        // The mix sets the level into the line, not out of it, so only this silences a ringing loop.
        feedback.target = getParameter(kMix) < kLeastFeedingMix ? 0.0f : value * kLargestFeedback;
        break;
    case kLfoWave:
        sineShape = kWaveType.toStep(value) != 0;
        break;
    case kLfoPhase:
        phaseOffset.target = 2.0f * value + 1.0f;
        break;
    case kMix:
        dry.target = 1.0f - value * value;
        send.target = kSendScale * value - kSendBend * (value * value);
        reapplyParameter(kFeedback);
        break;
    }
}

kvData Chorus::getData(int code) {
    return code == kSweepFallingQuery ? answer(leftPhase > 1.0f ? 1.0f : 0.0f) : kvData{};
}

bool Chorus::isRamping() const {
    return anyMoving(dry, send, feedback, phaseOffset) || isAudiblyOffTarget(depthFrames) ||
           isAudiblyOffTarget(preDelayFrames);
}

bool Chorus::beginBlockRamps() {
    beginRamps(dry, send, feedback, phaseOffset, depthFrames, preDelayFrames);
    depthFrames.step *= kDepthRampSpeed;
    preDelayFrames.step *= kPreDelayRampSpeed;
    return isRamping();
}

inline float Chorus::readVoice(float voicePhase) const {
    const float triangle = triangleAt(voicePhase);
    const float sweep = sineShape ? roundCorners(triangle) : triangle;
    return readTapPair(line, depthFrames.current * sweep + preDelayFrames.current);
}

void Chorus::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block, rampsHoldTail(rampedInLastBlock)))
        return;

    const bool ramping = beginBlockRamps();
    rampedInLastBlock = ramping;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(dry, send, feedback, phaseOffset, depthFrames, preDelayFrames);
        // The left phase is taken from the advanced phase before that wraps.
        const float advanced = phase + phaseIncrement;
        leftPhase = wrapPhase(advanced + phaseOffset.current, 2.0f);
        phase = wrapPhase(advanced, 2.0f);
        const float voiceLeft = readVoice(leftPhase);
        const float voiceRight = readVoice(wrapPhase(leftPhase + phaseOffset.current, 2.0f));

        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        block.outLeft[frame] = left * dry.current + wetLeft.process(voiceLeft, kEmphasis);
        block.outRight[frame] = right * dry.current + wetRight.process(voiceRight, kEmphasis);
        line.push((left + right) * send.current + (voiceLeft + voiceRight) * feedback.current + kAntiDenormal);
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
