/*
 * Turns the 0..1 values of the parameters into units and hands them to the sections of the effect.
 * The `Parameter` enum indexes the table of descriptors, and its order also lets `applyParameter`
 * pick one of five handlers. A handler passes a value on or, for a switch, applies the parameter
 * that it gates again. What the LFO can move bypasses the handlers: `updateControls` reads it for
 * each block. Results that depend on the sample rate or the tempo, such as the echo's length, hold
 * until they are worked out again.
 */
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"
#include "effects-library/reverbs/animated/AnimatedReverb.h"

namespace Nimb::T7M {
namespace {

/// A time in milliseconds on an exponential law, without the metric prefixes of `kvParameterTypeExp`.
class kvParameterTypeCompTime : public kvParameterTypeFloat {
public:
    /// Covers the stretch from `start` to `start + span` of a scale that runs from `lowestMs` to `highestMs`.
    kvParameterTypeCompTime(float lowestMs, float highestMs, float start, float span, const char* format)
        : kvParameterTypeFloat(lowestMs * std::pow(highestMs / lowestMs, start),
                               lowestMs * std::pow(highestMs / lowestMs, start + span), "ms", format) {}

    // Equal steps of the control multiply the time by equal factors: the release runs from about
    // 100 to 2500 ms, and its middle is the geometric mean, 500 ms. `minimum` and `maximum` are
    // the ends of the stretch, not of the full scale.
    float toPlain(float value) const override { return minimum * std::pow(maximum / minimum, value); }

protected:
    // The inverse of `toPlain`, held to 0..1 so that a time beyond the stretch lands on its nearer
    // end.
    float fromPlain(float milliseconds) const override {
        return clampUnit(std::log(milliseconds / minimum) / std::log(maximum / minimum));
    }
};

// In quarter notes, one entry for each name in `kNoteType` and in the same order. They run from
// long to short, so a higher control value is a faster rate.
constexpr double kNoteBeats[] = {16, 12,   8,       6,   4,     3,       2.5,  2,      1.5,     4.0 / 3,
                                 1,  0.75, 2.0 / 3, 0.5, 0.375, 1.0 / 3, 0.25, 0.1875, 1.0 / 6, 0.125};
const kvParameterTypeDivision kNoteType(
    "4 Bars|3 Bars|2 Bars|1.5 Bars|Bar|3/4|5/8|2/4|1/4D|1/2T|1/4|1/8D|1/4T|1/8|1/16D|1/8T|1/16|1/32D|1/16T|1/32",
    kNoteBeats);
const kvParameterTypeString kAlgorithmType("Default|Notes|Bass|Perc|Chords|Textures");
const kvParameterTypeString
    kPitchModeType("Oct High|Oct Low|Minor|Minor Low|Major|Major Low|Fifth|Fifth Low|Detune|Detune High|Detune Low");
// The steps are also the row numbers of `kSpaces`, so the names and that table must keep one
// order.
const kvParameterTypeString kSpaceModeType("Dense|Gritty|Loose|Roomy|Boxy|Cramped|Tiny|Nano");
// The steps count from 0 and serve as rows of `setModulationRouting`: `1` is row 0, `All` is row 7
// and `All (inv)` is row 8.
const kvParameterTypeString kStagesType("1|2|3|4|5|6|7|All|All (inv)");
// The step is cast straight to `Echo::Routing`, so this order must match that enum. The LFO's
// targets and modes and the compressor's routing are cast the same way.
const kvParameterTypeString kDelayInputType("Dry|Pitched|Reverb|Reverb Ani.|Mix");
const kvParameterTypeString
    kAnimationModeType("Rect 1|Rect 2|Saw 1|Saw 2|Exp 1|Exp 2|Tri 1|Tri 2|Sine 1|Sine 2|Pump 1|Pump 2|Pump 3|Pump "
                       "4|Pump 5|Pump 6|Trance 1|Trance 2|Trance 3|Trance 4");
const kvParameterTypeString kColourType("Higher|High|Low|Lower");
const kvParameterTypeString kTargetType("Pitch Depth|Mod Rate|Mod Depth|Ani. Depth|Ani. Balance|Ani. Rate");
const kvParameterTypeString kLfoModeType("LFO (Free)|LFO (Sync)|LFO (Trig)|Env (Trig)");
const kvParameterTypeString kCompRoutingType("Mix|Sidechain|Reverb");
const kvParameterTypeSquared kPreDelayType(0.0f, 250.0f, "ms", "%.0f");
const kvParameterTypeFloat kShelfType(-12.0f, 12.0f, "dB", "%.1f");
const kvParameterTypeExp kHighpassType(20.0f, 6000.0f, "Hz", "%.0f");
const kvParameterTypeExp kLowpassType(200.0f, 20000.0f, "Hz", "%.0f");
const kvParameterTypeExp kModRateType(0.1f, 10.0f, "Hz", "%.1f");
// This type and the two below serve while sync is off. The sync switches exchange them for note
// lengths, hence the `dynamicType` mark on their parameters.
const kvParameterTypeExp kFreeDelayType(1.0f, 4000.0f, "ms", "%.1f");
const kvParameterTypeExp kFreeAnimationType(0.1f, 20.0f, "Hz", "%.1f");
const kvParameterTypeExp kFreeLfoType(0.1f, 2.0f, "Hz", "%.1f");
// Uses 0.82525 of four decades, so it ends at 0.01 * 10^3.301, about 20 ms.
const kvParameterTypeCompTime kAttackType(0.01f, 100.0f, 0.0f, 0.82525f, "%.2f");
const kvParameterTypeCompTime kReleaseType(10.0f, 10000.0f, 0.3335f, 0.4658f, "%.0f");
const kvParameterTypedB kOutputType(-100.0f, 12.0f);

// Row n describes the parameter with enum value n. The ids can mislead: `LFOSync` belongs to
// `kLfoNotes` and `LFOMode` to `kLfoTrigger`, so go by position.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "PitchOn", .name = "Pitch On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "PitchAlgo", .name = "Pitch Algorithm", .type = &kAlgorithmType, .defaultValue = 0.0f},
    {.id = "PitchMode", .name = "Pitch Mode", .type = &kPitchModeType, .defaultValue = 0.0f},
    {.id = "PitchDepth", .name = "Pitch Depth", .type = &kvTypePercent, .defaultValue = 0.15f},
    {.id = "SpaceMode", .name = "Space Mode", .type = &kSpaceModeType, .defaultValue = 0.0f},
    {.id = "SpaceDamp", .name = "Space Damp", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "SpaceTime", .name = "Space Time", .type = &kvTypePercent, .defaultValue = 0.6f},
    {.id = "SpacePreDel", .name = "Space Pre-Del", .type = &kPreDelayType, .defaultValue = 0.0f},
    {.id = "Low", .name = "EQ Low", .type = &kShelfType, .defaultValue = 0.5f},
    {.id = "High", .name = "EQ High", .type = &kShelfType, .defaultValue = 0.5f},
    {.id = "HP", .name = "High Pass", .type = &kHighpassType, .defaultValue = 0.0f},
    {.id = "LP", .name = "Low Pass", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "RevModOn", .name = "Mod On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "RevModRate", .name = "Mod Rate", .type = &kModRateType, .defaultValue = 0.5f},
    {.id = "RevModDepth", .name = "Mod Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "RevModStages", .name = "Mod Stages", .type = &kStagesType, .defaultValue = 0.9f},
    {.id = "DelayOn", .name = "Delay On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "DelayTime", .name = "Delay Time", .type = &kFreeDelayType, .defaultValue = 0.4f, .dynamicType = true},
    {.id = "DelayFdbk", .name = "Delay Fdbk", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "DelayMix", .name = "Delay Mix", .type = &kvTypePercent, .defaultValue = 0.25f},
    {.id = "DelaySync", .name = "Delay Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DelayRouting", .name = "Delay Input", .type = &kDelayInputType, .defaultValue = 0.5f},
    {.id = "DelayCross", .name = "Delay Cross", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "AniOn", .name = "Animation On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "AniMode", .name = "Animation Mode", .type = &kAnimationModeType, .defaultValue = 0.4f},
    {.id = "AniInv", .name = "Animation Inv", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "AniRate", .name = "Animation Rate", .type = &kFreeAnimationType, .defaultValue = 1.0f, .dynamicType = true},
    {.id = "AniSync", .name = "Animation Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "AniDepth", .name = "Animation Depth", .type = &kvTypePercent, .defaultValue = 0.6f},
    {.id = "AniColour", .name = "Animation Color", .type = &kColourType, .defaultValue = 0.0f},
    {.id = "AniBalance", .name = "Animation Balance", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "AniSmooth", .name = "Animation Smooth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "LFOOn", .name = "LFO On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "LFOTarget", .name = "LFO Target 1", .type = &kTargetType, .defaultValue = 1.0f},
    {.id = "LFOTarget2", .name = "LFO Target 2", .type = &kTargetType, .defaultValue = 0.0f},
    {.id = "LFODepth", .name = "LFO Depth 1", .type = &kvTypePercent, .defaultValue = 0.8f},
    {.id = "LFODepth2", .name = "LFO Depth 2", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "LFOInv", .name = "LFO Inv 1", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "LFOInv2", .name = "LFO Inv 2", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "LFORate", .name = "LFO Rate", .type = &kFreeLfoType, .defaultValue = 0.11f, .dynamicType = true},
    {.id = "LFOSync", .name = "LFO Notes", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "LFOMode", .name = "LFO Trigger", .type = &kLfoModeType, .defaultValue = 1.0f},
    {.id = "LFOTriggerThresh", .name = "LFO Thresh", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "CompOn", .name = "Comp On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "CompAttack", .name = "Comp Attack", .type = &kAttackType, .defaultValue = 0.3f},
    {.id = "CompRelease", .name = "Comp Release", .type = &kReleaseType, .defaultValue = 0.5f},
    {.id = "CompDepth", .name = "Comp Depth", .type = &kvTypePercent, .defaultValue = 0.6f},
    {.id = "CompRouting", .name = "Comp Routing", .type = &kCompRoutingType, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.4f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Output", .type = &kOutputType, .defaultValue = 0.5f},
};
// Catches a missing or an extra row, but not two rows that have changed places.
static_assert(std::size(kParameters) == AnimatedReverb::kParameterCount);

struct Space {
    float allpassScale;
    float size;
    float outputBalance;
    float lowpassWeight;
    /// How much a short time is lengthened, since a small space would otherwise not ring at all.
    float timeCurve;
};

constexpr Space kSpaces[] = {
    {1.0f, 0.9f, 1.0f, 0.5f, 0.2f},    // Dense
    {0.35f, 0.85f, 1.0f, 0.5f, 0.2f},  // Gritty
    {0.0f, 0.8f, 1.0f, 0.5f, 0.2f},    // Loose
    {0.4f, 0.42f, 0.45f, 0.5f, 0.4f},  // Roomy
    {0.5f, 0.25f, 0.5f, 0.47f, 0.7f},  // Boxy
    {0.65f, 0.2f, 0.35f, 0.5f, 0.7f},  // Cramped
    {1.0f, 0.08f, 0.0f, 0.54f, 0.85f}, // Tiny
    {0.1f, 0.08f, 0.0f, 0.54f, 0.85f}, // Nano
};

/// The lengthening of a short time grows over the first quarter of Space Time, so that a time of 0 stays 0.
constexpr float kTimeCurveRise = 4.0f;
/// Every space shares the loop's filters, as fractions of half the sample rate.
constexpr float kLoopLowpass = 0.75f;
constexpr float kLoopHighpass = 0.4f;
/// The sway's depth factor at full Mod Depth, which is squared on the way.
constexpr float kFullSwayDepth = 0.01f;
/// The output's gain at the top of its control: 4 (+12 dB), with the middle (0.5 squared) at unity.
constexpr float kMostOutputGain = 4.0f;

// Leaves 0 at 0 and 1 at 1 and lifts what lies between: a time of 0.2 becomes 0.8 * 0.85 * 0.8 +
// 0.2 = 0.744 in Tiny, but 0.328 in Dense. With a curve of at most 1 the result stays within 0..1.
float feedbackFor(const Space& space, float time) {
    return std::min(1.0f, kTimeCurveRise * time) * space.timeCurve * (1.0f - time) + time;
}

} // namespace

AnimatedReverb::AnimatedReverb(kvDSP_Parent* parent, const T7HostInfo* host)
    : T7Effect(parent, host), pitch(parent, host), dynamics(parent, host) {
    declareParameters(kParameters);
}

// What the LFO can move is not applied here: `updateControls` reads it for every block. A switch applies the values
// that it gates again, through `setParameter`, so that a listener hears of them too.
void AnimatedReverb::applyParameter(int index, float value) {
    if (index == kPitchAlgorithm) {
        // Picked out first, since its index also lies below `kDelayOn`. Step 0, `Default`, returns
        // without the notice at the end, while the other steps go on to it.
        const int algorithm = kAlgorithmType.toStep(value);
        pitch.setAlgorithm(algorithm);
        if (algorithm == 0)
            return;
    } else if (index < kDelayOn) {
        // From here the order of the enum decides, so a new parameter has to stand inside the
        // range of its handler. An index that finds no case there, such as `kPitchMode` or
        // `kModRate`, still gets its notice.
        applyToSpace(index, value);
    } else if (index < kAnimationOn) {
        applyToEcho(index, value);
    } else if (index < kLfoOn) {
        applyToAnimation(index, value);
    } else if (index < kCompOn) {
        applyToLfo(index, value);
    } else {
        applyToOutput(index, value);
    }
    // A listener hears of the value once more, now that its type and its effect are in place.
    notify(kvDSPListener::Event::valueChanged, index, value);
}

void AnimatedReverb::applyToSpace(int index, float value) {
    const Space& space = kSpaces[kSpaceModeType.toStep(getParameter(kSpaceMode))];
    switch (index) {
    case kPitchOn:
        // `kPitchDepth` has no case here. The pitch section follows the switch when `controlPitch`
        // next reads it.
        reapplyParameter(kPitchDepth);
        break;
    case kModOn:
        reapplyParameter(kModDepth);
        break;
    case kSpaceMode:
        network.setAllpassScale(space.allpassScale);
        network.setSize(space.size);
        network.setOutputBalance(space.outputBalance);
        network.setLowpassWeightControl(space.lowpassWeight);
        network.setLoopLowpass(kLoopLowpass);
        network.setLoopHighpass(kLoopHighpass);
        // The feedback depends on the space's curve, so a new space needs it worked out again. The
        // next case reads Space Time from the parameter because `value` is then the Space Mode.
        [[fallthrough]];
    case kSpaceTime:
        network.setFeedbackControl(feedbackFor(space, getParameter(kSpaceTime)));
        break;
    case kSpaceDamp:
        // Turned round: more damping means a shorter time for the highs.
        network.setDampingControl(1.0f - value);
        break;
    case kSpacePreDelay:
        // Whole frames at the current rate, with any fraction dropped: 250 ms at 48 kHz make
        // 12000. A new rate needs this applied again.
        preDelay.setLength(static_cast<int>(sampleRate * 0.001f * kPreDelayType.toPlain(value)));
        break;
    case kEqLow:
        equalizer.lowLevel.target = decibelsToLevel(kShelfType.toPlain(value));
        break;
    case kEqHigh:
        equalizer.highLevel.target = decibelsToLevel(kShelfType.toPlain(value));
        break;
    case kHighPass:
        equalizer.highpassHz = kHighpassType.toPlain(value);
        break;
    case kLowPass:
        equalizer.lowpassHz.target = kLowpassType.toPlain(value);
        break;
    case kModStages:
        network.setModulationRouting(kStagesType.toStep(value));
        break;
    }
}

void AnimatedReverb::applyToEcho(int index, float value) {
    switch (index) {
    case kDelayOn:
        reapplyParameter(kDelayMix);
        break;
    case kDelayMix:
        // `amountOf` gives 0 while the section is off, so the switch needs no path of its own into
        // the echo.
        echo.setMix(amountOf(kDelayMix, kDelayOn));
        break;
    case kDelaySync:
        // The type changes first, so that the notice which follows from `reapplyParameter` already
        // finds the new unit.
        setParameterType(kDelayTime, typeForSync(isOn(kDelaySync), kvTypeFineDelayDivision, kFreeDelayType));
        reapplyParameter(kDelayTime);
        break;
    case kDelayTime:
        updateEchoLength();
        break;
    case kDelayFeedback:
        echo.setFeedback(value);
        break;
    case kDelayInput:
        echo.routing = static_cast<Echo::Routing>(kDelayInputType.toStep(value));
        break;
    case kDelayCross:
        echo.crossed = isOn(kDelayCross);
        break;
    }
}

void AnimatedReverb::applyToAnimation(int index, float value) {
    switch (index) {
    case kAnimationOn:
        reapplyParameter(kAnimationDepth);
        break;
    case kAnimationInv:
        reapplyParameter(kAnimationMode);
        break;
    case kAnimationMode:
        // Reads both parameters, since a change of either leads here: the Inv switch arrives
        // through `reapplyParameter`.
        animator.setShapes(kAnimationModeType.toStep(getParameter(kAnimationMode)), isOn(kAnimationInv));
        break;
    case kAnimationSync:
        reapplyParameter(kAnimationRate);
        setParameterType(kAnimationRate, typeForSync(isOn(kAnimationSync), kNoteType, kFreeAnimationType));
        break;
    case kAnimationColour:
        animator.setColour(kColourType.toStep(value), sampleRate);
        break;
    case kAnimationSmooth:
        animator.setSmoothing(value, sampleRate);
        break;
    }
}

void AnimatedReverb::applyToLfo(int index, float value) {
    // A route is built from three parameters, so a change to one of them reads all three again.
    // The depth is squared: 0.8 becomes 0.64, and switching the LFO off makes it 0.
    const auto route = [this](Parameter target, Parameter depth, Parameter inverted) {
        const float amount = amountOf(depth, kLfoOn);
        return Lfo::Route{static_cast<Lfo::Target>(kTargetType.toStep(getParameter(target))), amount * amount,
                          isOn(inverted)};
    };
    switch (index) {
    case kLfoOn:
        reapplyParameter(kLfoDepth1);
        reapplyParameter(kLfoDepth2);
        break;
    case kLfoNotes:
        setParameterType(kLfoRate, typeForSync(isOn(kLfoNotes), kNoteType, kFreeLfoType));
        reapplyParameter(kLfoRate);
        break;
    case kLfoRate:
        // Stores both readings of the control, Hz and beats, with the flag that tells them apart.
        // A change of `kLfoNotes` therefore has to come through here too.
        lfo.rate = {isOn(kLfoNotes), kFreeLfoType.toPlain(getParameter(kLfoRate)),
                    static_cast<float>(kNoteType.beats(getParameter(kLfoRate)))};
        break;
    case kLfoTrigger:
        lfo.mode = static_cast<Lfo::Mode>(kLfoModeType.toStep(value));
        break;
    case kLfoThreshold:
        detector.setThreshold(value);
        break;
    default:
        lfo.routes = {route(kLfoTarget1, kLfoDepth1, kLfoInv1), route(kLfoTarget2, kLfoDepth2, kLfoInv2)};
        break;
    }
}

void AnimatedReverb::applyToOutput(int index, float value) {
    switch (index) {
    case kCompOn:
        reapplyParameter(kCompDepth);
        break;
    case kCompDepth:
    case kCompRouting:
        // Routing and depth go in together, so a change to one sends both. Switching the
        // compressor off sends a depth of 0 and keeps the routing.
        dynamics.configure(static_cast<Dynamics::Routing>(kCompRoutingType.toStep(getParameter(kCompRouting))),
                           amountOf(kCompDepth, kCompOn));
        break;
    case kCompAttack:
        // The attack and the release are handed over as control positions from 0 to 1, not as the
        // milliseconds of their types.
        dynamics.setAttack(value);
        break;
    case kCompRelease:
        dynamics.setRelease(value);
        break;
    case kMix:
        // Squared, so the default of 0.4 is a mix of 0.16.
        mix.target = value * value;
        break;
    case kWidth:
        width.target = value;
        break;
    case kOutput:
        outputGain.target = kMostOutputGain * value * value;
        break;
    }
}

// Gives frames in both cases. Synced, half a beat at 120 BPM and 48 kHz is 0.5 * 24000 = 12000, so
// `hostTiming` must be filled first, and a new tempo calls for this again. Free, 250 ms make the
// same 12000.
void AnimatedReverb::updateEchoLength() {
    const float time = getParameter(kDelayTime);
    echo.setLength(isOn(kDelaySync)
                       ? static_cast<float>(kvTypeFineDelayDivision.beats(time)) * hostTiming.samplesPerBeat
                       : kFreeDelayType.toPlain(time) * 0.001f * sampleRate);
}

// The depth reaches the animator before the balance, so that the balance works with the depth of
// the same block.
void AnimatedReverb::updateControls() {
    controlAnimationDepth();
    controlAnimationRate();
    controlAnimationBalance();
    controlSway();
    controlPitch();
}

void AnimatedReverb::prepareControls() {
    // Here the balance comes before the depth, and so gives way to the depth of the last block.
    controlSway();
    controlAnimationBalance();
    controlPitch();
    controlAnimationDepth();
    controlAnimationRate();
}

// The LFO moves the 0..1 position before it is converted to units, so its swing follows the
// control's scale, not Hz. For `whileOff`, amounts pass 0, while the rates and the balance pass
// their unmoved value.
float AnimatedReverb::modulated(Lfo::Target target, Parameter base, Parameter section, float whileOff) const {
    return isOn(section) ? lfo.modulate(target, getParameter(base)) : whileOff;
}

void AnimatedReverb::controlAnimationDepth() {
    animator.setDepth(modulated(Lfo::Target::animationDepth, kAnimationDepth, kAnimationOn, 0.0f));
}

void AnimatedReverb::controlAnimationRate() {
    const float speed =
        modulated(Lfo::Target::animationRate, kAnimationRate, kAnimationOn, getParameter(kAnimationRate));
    animator.rate = {isOn(kAnimationSync), kFreeAnimationType.toPlain(speed),
                     static_cast<float>(kNoteType.beats(speed))};
    // A synced animation is locked to the host unless a triggered LFO moves its rate. The test
    // looks at the first route alone, and not at its depth.
    animator.hostLocked =
        animator.rate.synced && !(lfo.isTriggered() && lfo.routes[0].target == Lfo::Target::animationRate);
}

void AnimatedReverb::controlAnimationBalance() {
    animator.setBalance(
        modulated(Lfo::Target::animationBalance, kAnimationBalance, kAnimationOn, getParameter(kAnimationBalance)));
}

void AnimatedReverb::controlSway() {
    const float swayDepth = modulated(Lfo::Target::modDepth, kModDepth, kModOn, 0.0f);
    const float swayRate = modulated(Lfo::Target::modRate, kModRate, kModOn, getParameter(kModRate));
    // Full depth gives a factor of 0.01 and half depth 0.0025, which at 1 Hz and 48 kHz are sways
    // of 240 and 60 frames. This runs for each block, but the sway picks a setting up only where
    // it turns. The type's range starts at 0.1 Hz, and `Sway::set` divides by the rate.
    network.setModulation(kModRateType.toPlain(swayRate), kFullSwayDepth * swayDepth * swayDepth);
}

void AnimatedReverb::controlPitch() {
    // The mode is read for each block along with the depth, since `applyToSpace` has no case for
    // it.
    pitch.configure(kPitchModeType.toStep(getParameter(kPitchMode)),
                    modulated(Lfo::Target::pitchDepth, kPitchDepth, kPitchOn, 0.0f));
}

} // namespace Nimb::T7M
