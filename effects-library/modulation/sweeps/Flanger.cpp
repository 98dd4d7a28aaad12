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

/// The feedback, held within -2 to 2, through a cubic soft clip and turned down. The cubic's coefficient is a hair
/// short of 1/12, so at the rail the clip gives slightly more than 4/3.
Stereo saturate(Stereo feedback) {
    constexpr float kCubic = 0.083333f;
    const Stereo limited = hardClip(feedback, 2.0f);
    return (limited - kCubic * (limited * limited * limited)) * kGainAfterClipper;
}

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
        feedback.target = (value - 0.5f) * (2.0f * kLargestFeedback);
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
    mix.dry.target = 1.0f - amount * amount;
    float wet = 2.0f * amount - amount * amount;
    if (getParameter(kInvert) > 0.5f)
        wet = -wet;
    const float f = feedback.target;
    mix.wet.target = wet - wet * kResonanceCompensation * (f * f * f * f * f * f);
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

float Flanger::lockCorrection() const {
    double locked = std::fmod(beatPosition() * lfo.unitsPerBeat + 1.0, 2.0) - 1.0;
    // Before the start of the bar the remainder is negative, which would put the phase a cycle below its range.
    if (locked < -1.0)
        locked += 2.0;
    // The goal is taken a cycle further where that is the shorter way.
    auto goal = static_cast<float>(locked);
    const float phase = lfo.phase;
    if (phase < 0.0f && goal > phase + 1.0f)
        goal -= 2.0f;
    else if (phase >= 0.0f && goal < phase - 1.0f)
        goal += 2.0f;
    constexpr float kPullPerSecond = 4.0f;
    return (goal - phase) * kPullPerSecond * inverseSampleRate;
}

/// The shape goes from a triangle at 0 through a parabola at 1 to nearly a sine at 2.
inline float Flanger::delayAt(float phase) const {
    const float triangle = std::abs(phase);
    const float amount = shape.current;
    float sweep;
    if (amount < 1.0f) {
        sweep = triangle + (triangle * triangle - triangle) * amount;
    } else {
        const float parabola = triangle * triangle;
        sweep = parabola + (parabola - parabola * parabola) * (amount - 1.0f);
    }
    return sweep * depthFrames.current + preDelayFrames.current;
}

void Flanger::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block, rampsHoldTail(movedInLastBlock))) {
        if (isLockedToSong()) {
            lfo.phase = phaseAtBeat(beatPosition(), lfo.unitsPerBeat);
        } else {
            lfo.phase += static_cast<float>(block.frames) * lfo.increment;
            while (lfo.phase > 1.0f)
                lfo.phase -= 2.0f;
        }
        return;
    }

    followTrigger(block.frames);
    float increment = lfo.increment;
    if (isLockedToSong())
        increment += lockCorrection();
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
        const Stereo loop = input + saturate(wet * feedback.current);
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
