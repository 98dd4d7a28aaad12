#include "effects-library/modulation/sweeps/VintagePhaser.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kRateType(0.1f, 10.0f, "Hz", "%.2f");
const kvParameterTypeExp kRateRatioType(25.0f, 400.0f, "%", "%.0f");
const kvParameterTypeString kOffsetKindType("Phase|Rate");
const kvParameterTypeString kModelType("Vibe|Stone|Ninety|Tron");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Rate", .type = &kRateType, .defaultValue = 0.5f},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Offset", .type = &kvTypePhase, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "OffsetType", .name = "Offset Type", .type = &kOffsetKindType, .defaultValue = 0.0f},
    {.id = "Model", .type = &kModelType, .defaultValue = 0.67f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == VintagePhaser::kParameterCount);

constexpr int kControlInterval = 64;
/// In radians per second.
constexpr float kHighPassFrequency = 750.0f;
/// The four-stage loop's feedback is inverted, and bows up to this at full Feedback.
constexpr float kMostFeedback = -0.9f;
/// The Vibe and Ninety circuits take this share of it, and a fixed amount more.
constexpr float kTamedFeedbackShare = 0.6f;
constexpr float kTamedFeedbackOffset = 0.1f;
/// The six-stage loop's feedback rises as (v + 1) v times this, to 0.8 at full Feedback.
constexpr float kSixStageFeedbackScale = 0.4f;
/// The Vibe's sweep is a triangle with this share of a parabola in it.
constexpr float kVibeParabolaShare = 0.3f;
/// The scale of the sweep runs from 100 Hz at 0 to 10 kHz at 1: a hundredfold, as a natural logarithm.
constexpr float kLogOfHundred = 4.605f;

} // namespace

VintagePhaser::Circuit VintagePhaser::circuitFor(Model model, float depth) {
    const float arch = depth - depth * depth;
    switch (model) {
    case Model::vibe:
        return {.top = 0.69f + 0.287f * (depth + 0.4f * arch), .bottom = 0.69f - 0.44f * depth, .stageRatio = 0.03f};
    case Model::stone:
        return {.top = 0.34f + 0.58f * depth, .bottom = 0.34f - 0.34f * depth};
    case Model::ninety:
        return {.top = 0.5f + 0.42f * depth, .bottom = 0.5f - 0.4f * depth, .stageRatio = 0.39f};
    case Model::tron:
        break;
    }
    return {.top = 0.14f * (2.0f * depth - depth * depth) + 0.77f, .bottom = 0.77f - 0.56f * depth};
}

VintagePhaser::VintagePhaser(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void VintagePhaser::prepare() {
    reapplyParameters();
    settle();
    highPassCoefficient = kHighPassFrequency * inverseSampleRate;
    controlCountdown = 1;
    leftPhase = rightPhase = 0.0f;
    firstPole = secondPole = {};
    stages = {};
    loopReturn = highPassState = {};
}

void VintagePhaser::settle() {
    fourStageFeedback.current = fullFeedback;
    snapRamps(sixStageFeedback, phaseOffset, mix.dry, mix.wet);
}

void VintagePhaser::applyParameter(int index, float value) {
    switch (index) {
    case kRate:
        leftPhaseStep = 2.0f * kControlInterval * inverseSampleRate * kRateType.toPlain(value);
        reapplyParameter(kOffset);
        break;
    case kDepth:
        circuit = circuitFor(model, value);
        // The sweep in natural logarithms of the stages' angle: from the top of the scale down by its depth.
        sweepDepthLog = kLogOfHundred * (circuit.top - circuit.bottom);
        sweepTopLog = std::log(kTwoPi * inverseSampleRate) + kLogOfHundred + kLogOfHundred * circuit.top;
        break;
    case kFeedback:
        fullFeedback = kMostFeedback * (2.0f * value - value * value);
        sixStageFeedback.target = kSixStageFeedbackScale * (value * value + value);
        break;
    case kOffset:
        // One unit more than the offset, so that the middle setting is a whole cycle of two units.
        phaseOffset.target = 2.0f * value + 1.0f;
        rightPhaseStep = 0.01f * kRateRatioType.toPlain(value) * leftPhaseStep;
        break;
    case kOffsetType:
        if (const bool byRate = kOffsetKindType.toStep(value) != 0; byRate != offsetRate) {
            offsetRate = byRate;
            setParameterType(kOffset, byRate ? static_cast<const kvParameterType&>(kRateRatioType) : kvTypePhase);
            reapplyParameter(kOffset);
        }
        break;
    case kModel:
        model = static_cast<Model>(kModelType.toStep(value));
        reapplyParameter(kDepth);
        break;
    case kMix:
        mix.dry.target = 1.0f - value * value;
        mix.wet.target = 2.0f * value - value * value;
        break;
    }
}

float VintagePhaser::angleAt(float phase) const {
    const float parabola = phase * phase;
    float sweep = 2.0f * parabola - parabola * parabola;
    if (model == Model::vibe)
        sweep = blend(std::abs(phase), parabola, kVibeParabolaShare);
    else if (model == Model::tron)
        sweep = blend(std::abs(phase), parabola, circuit.top - circuit.bottom);
    return std::exp(sweepTopLog - sweep * sweepDepthLog);
}

void VintagePhaser::stepSweep() {
    controlCountdown = kControlInterval;
    leftPhase = wrapPhase(leftPhase + leftPhaseStep);
    rightPhase =
        wrapPhaseAhead(offsetRate ? rightPhase + rightPhaseStep : leftPhase + phaseOffset.glide(leftPhaseStep));
    const Stereo angle(angleAt(leftPhase), angleAt(rightPhase));
    firstPole.steer(angle, kControlInterval);
    // The six-stage circuit leaves the second pole where it is.
    if (model != Model::tron)
        secondPole.steer(angle * circuit.stageRatio, kControlInterval);
    else
        secondPole.hold();
}

/// The feedback enters in the middle of the chain.
inline Stereo VintagePhaser::processFourStages(Stereo input) {
    const Stereo first = firstPole.next();
    const Stereo second = secondPole.next();
    const Stereo middle =
        stages[1].process(stages[0].process(input, first), second) + loopReturn * fourStageFeedback.current;
    return loopReturn = stages[3].process(stages[2].process(middle, first), second);
}

inline Stereo VintagePhaser::processSixStages(Stereo input) {
    const Stereo pole = firstPole.next();
    Stereo signal = input + loopReturn * sixStageFeedback.current;
    for (AllpassStage& stage : stages)
        signal = stage.process(signal, pole);
    loopReturn = signal - highPassState;
    highPassState += loopReturn * highPassCoefficient;
    return signal;
}

template <Stereo (VintagePhaser::*processStages)(Stereo)>
void VintagePhaser::render(const StereoBlock& block, RampedValue& feedback) {
    for (int frame = 0; frame < block.frames; ++frame) {
        if (--controlCountdown == 0)
            stepSweep();
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const Stereo lifted = input + kAntiDenormal;
        // The four-stage circuits mix in the input as their stages see it; the six-stage one the input itself.
        const Stereo dry = processStages == &VintagePhaser::processFourStages ? lifted : input;
        const Stereo output = dry * mix.dry.current + (this->*processStages)(lifted)*mix.wet.current;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        // A change is first heard on the sample after the one it arrived at.
        advanceRamps(mix.dry, mix.wet, feedback);
    }
}

void VintagePhaser::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return settle();

    if (model == Model::tron) {
        beginRamps(mix.dry, mix.wet, sixStageFeedback);
        render<&VintagePhaser::processSixStages>(block, sixStageFeedback);
        fourStageFeedback.current = fullFeedback;
    } else {
        fourStageFeedback.target =
            model == Model::stone ? fullFeedback : kTamedFeedbackShare * fullFeedback - kTamedFeedbackOffset;
        beginRamps(mix.dry, mix.wet, fourStageFeedback);
        render<&VintagePhaser::processFourStages>(block, fourStageFeedback);
        sixStageFeedback.snap();
        highPassState = {};
    }
}

} // namespace Nimb::T7M
