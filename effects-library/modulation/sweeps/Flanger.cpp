#include "effects-library/modulation/sweeps/Flanger.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeSquared kTimeType(0.0f, 12.0f, "ms", "%.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Trigger", .type = &kvTypeOnOff, .defaultValue = 0.0f, .controlHint = kButtonHint},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "Depth", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "PreDelay", .name = "Delay", .type = &kTimeType, .defaultValue = 0.25f},
    {.id = "Feedback", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Invert", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "LfoWave",
     .name = "LFO Wave",
     .type = &kvTypePercent,
     .defaultValue = 0.0f,
     .description = "Adjust from triangle to sine wave modulation"},
    {.id = "LfoPhase", .name = "Offset", .type = &kvTypePhase, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Flanger::kParameterCount);

constexpr double kLineSeconds = 0.04;
constexpr float kEmphasis = 1.32f;
/// The feedback drives a clipper and is turned down after it, so 4 is a loop gain of 1.
constexpr float kLargestFeedback = 4.05f;
constexpr float kDecayingFeedback = 3.0f;
constexpr float kGainAfterClipper = 0.25f;
/// Times the sixth power of the feedback: the share of the wet level that is given up for the resonance.
constexpr float kResonanceCompensation = 1.22e-4f;
constexpr float kLowCutOffHz = 5.0f;
constexpr float kTriggeredMix = 0.5f;
constexpr float kTriggerReleaseBeats = 2.0f;

} // namespace

Flanger::Flanger(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Flanger::prepare() {
    for (Channel* channel : {&left, &right}) {
        channel->line.resize(static_cast<int>(kLineSeconds * sampleRate));
        channel->wet = {};
    }
    lowCutState = {};
    lfo.phase = 0.0f;
    triggered = false;
    triggerEnvelope = 0.0f;
    reapplyParameters();
    snapRamps(mix.dry, mix.wet, preDelayFrames, depthFrames, feedback, phaseOffset, shape);
    disarmRamps();
    movedInLastBlock = false;
}

void Flanger::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    if (index != kRate)
        armRamps();
    switch (index) {
    case kTrigger:
        trigger = value >= 0.5f;
        break;
    case kSync:
        lfo.synced = kvTypeOnOff.toStep(value) != 0;
        reapplyParameter(kRate);
        setParameterType(kRate, lfo.rateType());
        break;
    case kRate:
        updateRate();
        break;
    case kDepth:
        depthFrames.target = kTimeType.toPlain(value) * 0.001f * sampleRate;
        break;
    case kPreDelay:
        preDelayFrames.target = kTimeType.toPlain(value) * 0.001f * sampleRate;
        break;
    case kFeedback:
        feedback.target = (2.0f * value - 1.0f) * kLargestFeedback;
        [[fallthrough]];
    case kInvert:
    case kMix:
        updateMix(trigger ? kTriggeredMix : getParameter(kMix));
        break;
    case kLowCut:
        lowCutCoefficient = onePoleCoefficientTimesPeriod(value < 0.01f ? kLowCutOffHz : kvTypeFreqLow.toPlain(value));
        break;
    case kLfoWave:
        shape.target = 2.0f * value;
        break;
    case kLfoPhase:
        // One unit more than the offset, so that the middle setting is a whole cycle of two units.
        phaseOffset.target = 2.0f * value + 1.0f;
        break;
    }
}

void Flanger::hostChanged(int /*flags*/, double /*value*/) {
    updateRate();
}

bool Flanger::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kTameTailCommand)
        return false;
    feedback.target = hardClip(feedback.target, kDecayingFeedback);
    return true;
}

void Flanger::updateRate() {
    lfo.setRate(getParameter(kRate), beatsPerSample(), inverseSampleRate);
}

void Flanger::updateMix(float amount) {
    mix.set(amount);
    const float cube = feedback.target * feedback.target * feedback.target;
    const float polarity = getParameter(kInvert) > 0.5f ? -1.0f : 1.0f;
    mix.wet.target *= polarity * (1.0f - kResonanceCompensation * cube * cube);
}

void Flanger::followTrigger(int frames) {
    if (trigger && triggerEnvelope < 1.0f) {
        triggered = true;
        triggerEnvelope = 1.0f;
        lfo.phase = 0.0f;
        updateMix(kTriggeredMix);
    } else if (!trigger && triggerEnvelope > 0.0f) {
        const auto beats = static_cast<float>(beatsPerSample() * frames);
        triggerEnvelope = std::max(triggerEnvelope - beats / kTriggerReleaseBeats, 0.0f);
        updateMix(blend(getParameter(kMix), kTriggeredMix, triggerEnvelope * triggerEnvelope));
    }
}

bool Flanger::isRamping() const {
    return anyMoving(mix.dry, mix.wet, feedback, phaseOffset, shape) || isAudiblyOffTarget(depthFrames) ||
           isAudiblyOffTarget(preDelayFrames);
}

/// The shape goes from a triangle at 0 through a parabola at 1 to nearly a sine at 2.
inline float Flanger::delayAt(float phase) const {
    const float parabola = phase * phase;
    const float sweep = shape.current < 1.0f ? blend(std::abs(phase), parabola, shape.current)
                                             : blend(parabola, (2.0f - parabola) * parabola, shape.current - 1.0f);
    return sweep * depthFrames.current + preDelayFrames.current;
}

void Flanger::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block, rampsHoldTail(movedInLastBlock))) {
        if (isLockedToSong())
            lfo.phase = phaseAtBeat(beatPosition(), lfo.unitsPerBeat);
        else
            lfo.skip(block.frames);
        return;
    }

    followTrigger(block.frames);
    float increment = lfo.increment;
    if (isLockedToSong())
        increment += phaseLockCorrection(lfo.phase, phaseAtBeat(beatPosition(), lfo.unitsPerBeat), inverseSampleRate);
    beginRamps(mix.dry, mix.wet, preDelayFrames, depthFrames, feedback, phaseOffset, shape);
    const bool ramping = isRamping();

    const auto sweep = [this](Channel& channel, float input, float phase) {
        channel.line.push(input);
        return channel.wet.process(0.5f * readTapPair(channel.line, delayAt(phase)), kEmphasis);
    };
    Stereo wet(left.wet.output, right.wet.output);
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(mix.dry, mix.wet, preDelayFrames, depthFrames, feedback, phaseOffset, shape);
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const Stereo loop = input + softClipAtTwo(wet * feedback.current) * kGainAfterClipper;
        lowCutState += (loop + kAntiDenormal - lowCutState) * lowCutCoefficient;
        const Stereo send = loop - lowCutState;

        lfo.phase = wrapPhase(lfo.phase + increment);
        wet = {sweep(left, send.left(), lfo.phase),
               sweep(right, send.right(), wrapPhaseAhead(lfo.phase + phaseOffset.current))};
        const Stereo output = wet * mix.wet.current + input * mix.dry.current;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
    movedInLastBlock = ramping;
    watchOutput(block);
}

} // namespace Nimb::T7M
