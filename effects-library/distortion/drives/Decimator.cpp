#include "effects-library/distortion/drives/Decimator.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::Stereo;

const kvParameterTypeSquared kBitDepthType(1.0f, 16.0f, "bit", "%.1f");
const kvParameterTypeFloat kClipType(0.0f, 40.0f, "dB", "%.1f");
const kvParameterTypeExp kSampleRateType(500.0f, 50000.0f, "Hz");
const kvParameterTypeExp kFilterType(0.125f, 2.0f, "Fs", "%.3f");
const kvParameterTypeString kWaveType("Sine|Tri|Saw|Square|Morse|S&H|Random");
const kvParameterTypeExp kEnvelopeTimeType(0.1f, 10.0f, "s", "%.1f");
const kvParameterTypeSquared kBiasType(0.001f, 0.5f, "lsb", "%.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "BitDepth", .name = "Bit Depth", .type = &kBitDepthType, .defaultValue = 1.0f},
    {.id = "Clip", .type = &kClipType},
    {.id = "Rectify", .type = &kvTypePercent},
    {.id = "Noise", .name = "Noise Mod", .type = &kvTypePercent},
    {.id = "SampleRate", .name = "Sample Rate", .type = &kSampleRateType, .defaultValue = 1.0f},
    {.id = "AntiAlias", .name = "Anti-Alias", .type = &kvTypeOnOff},
    {.id = "PreFilter", .name = "Pre", .type = &kFilterType, .defaultValue = 0.5f},
    {.id = "PostFilter", .name = "Post", .type = &kFilterType, .defaultValue = 0.75f},
    {.id = "LfoSync", .name = "LFO Sync", .type = &kvTypeOnOff},
    {.id = "LfoRate", .name = "LFO Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "LfoWave", .name = "LFO Wave", .type = &kWaveType},
    {.id = "LfoDepth", .name = "LFO Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "EnvAttack", .name = "Env Attack", .type = &kEnvelopeTimeType, .defaultValue = 0.33f},
    {.id = "EnvRelease", .name = "Env Release", .type = &kEnvelopeTimeType, .defaultValue = 0.33f},
    {.id = "EnvDepth", .name = "Env Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DcBias", .name = "DC Bias", .type = &kBiasType, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Decimator::kParameterCount);

/// The logarithm of 100, the ratio of the highest rate to the lowest.
constexpr float kLogRateRange = 4.60517f;

/// An anti-alias filter's corner at the centre of its range, in coefficient per hold.
constexpr float kCentreFilterScale = 3.2f;
/// The logarithm of 16: the range reaches a quarter of the centre and four times it.
constexpr float kLogFilterScaleRange = 2.7726f;
/// The second pole of the steep low-pass sits higher and resonates a little, which sharpens the knee.
constexpr float kSecondPoleTuning = 1.7f;
constexpr float kSecondPoleDamping = 0.32f;

/// The rate of the DC blocker and of the leak of the integrator that builds the steps.
constexpr float kDcRate = 100.0f;
/// About ln 100: Clip drives by up to 40 dB.
constexpr float kLogClipRange = 4.605f;
/// The clip's makeup stops at 12 dB, so that hard clipping comes out louder.
constexpr float kMostClipMakeup = 4.0f;
/// Rectify bends its blend by two thirds of v (v - 1), so that the first of its travel does less.
constexpr float kRectifyBend = 0.66667f;
/// The rate that the lowest Sample Rate holds at.
constexpr float kLowestHoldRateHz = 500.0f;
/// The envelope's attack and release run over log rates 10 down to 1.
constexpr float kFastestEnvelopeLogRate = 10.0f;
constexpr float kEnvelopeLogRateSpan = 9.0f;
/// Env Depth reaches 4.6 either way, on the signed square of its distance from the centre: 4.60517 x 2^2 x 2.
constexpr float kEnvelopeDepthScale = 36.84136f;
/// What is left of the input's peak at each control tick.
constexpr float kPeakDecay = 0.9f;
/// The clip stage runs only once Clip or Noise Mod is this far from off.
constexpr float kClipOnAbove = 1.01f;
constexpr float kNoiseOnAbove = 0.01f;

/// An anti-alias filter's coefficient, per hold in a frame.
float filterScale(float value) {
    return kCentreFilterScale * std::exp((value - 0.5f) * kLogFilterScaleRange);
}

} // namespace

inline Stereo Decimator::SteepLowpass::process(Stereo input, float coefficient) {
    const Stereo previous = first.low;
    first.step(input, coefficient);
    const float secondCoefficient = kSecondPoleTuning * coefficient;
    second.band += (first.low - kSecondPoleDamping * second.band - second.low + previous) * secondCoefficient;
    second.low += second.band * secondCoefficient;
    return second.low;
}

Decimator::Decimator(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kDcBias);
}

void Decimator::prepare() {
    ticker.start(sampleRate);
    holdClock.start(sampleRate);
    peak = envelope.value = 0.0f;
    held = 0.0f;
    antiAliasState = {};
    leftSteps = rightSteps = {};
    dcBlocker = {};
    dcCoefficient = kDcRate / sampleRate;
    reapplyParameters();
    snapRamps(mix, clipGain, clipScale, rectify, bitScale);
    // Until the first tick it tunes only the pre-filter, for one frame.
    holdClock.setPeriod(logHoldPeriod);
}

void Decimator::applyParameter(int index, float value) {
    const float bipolar = 2.0f * value - 1.0f;
    switch (index) {
    case kBitDepth:
        bitScale.target = std::exp(kFinestQuantiserLogScale * (value * value));
        break;
    case kClip:
        clipGain.target = std::exp(kLogClipRange * value);
        clipScale.target = clipGain.target > kMostClipMakeup ? 0.5f / kMostClipMakeup : 0.5f / clipGain.target;
        break;
    case kRectify:
        rectify.target = (value * value - value) * kRectifyBend + value;
        break;
    case kNoise:
        noiseAmount = value * value;
        break;
    case kSampleRate:
        logHoldPeriod = -std::log(kLowestHoldRateHz / sampleRate) - kLogRateRange * value;
        break;
    case kAntiAlias:
        antiAlias = value >= 0.5f;
        break;
    case kPreFilter:
        preScale = filterScale(value);
        break;
    case kPostFilter:
        postScale = filterScale(value);
        break;
    case kLfoSync:
        setParameterType(kLfoRate, ControlLfo::rateType(kvTypeOnOff.toStep(value) != 0));
        [[fallthrough]];
    case kLfoRate:
    case kLfoWave:
        applyLfoSettings();
        break;
    case kLfoDepth:
        lfoDepth = bipolar * bipolar * bipolar * kLogRateRange;
        break;
    case kEnvAttack:
        envelope.riseCoefficient =
            coefficientForLogRate(kFastestEnvelopeLogRate - kEnvelopeLogRateSpan * value, sampleRate);
        break;
    case kEnvRelease:
        envelope.fallCoefficient =
            coefficientForLogRate(kFastestEnvelopeLogRate - kEnvelopeLogRateSpan * value, sampleRate);
        break;
    case kEnvDepth:
        envelopeDepth = std::abs(value - 0.5f) * (value - 0.5f) * kEnvelopeDepthScale;
        break;
    case kMix:
        mix.target = value;
        break;
    case kDcBias:
        biasSteps = kBiasType.toPlain(value);
        break;
    }
}

void Decimator::applyLfoSettings() {
    lfo.configure({.wave = static_cast<ControlLfo::Wave>(kWaveType.toStep(getParameter(kLfoWave))),
                   .synced = kvTypeOnOff.toStep(getParameter(kLfoSync)) != 0,
                   .rate = getParameter(kLfoRate)},
                  ticker.period(), inverseSampleRate, beatsPerSample());
}

void Decimator::hostChanged(int /*flags*/, double /*value*/) {
    applyLfoSettings();
}

void Decimator::tuneFilters() {
    const float inverseHoldPeriod = 1.0f / holdClock.period();
    preCoefficient = std::min(1.0f, inverseHoldPeriod * preScale);
    postCoefficient = std::min(1.0f, inverseHoldPeriod * postScale);
}

void Decimator::modulateRate() {
    const float level = envelope.process(peak);
    peak = kPeakDecay * peak + kAntiDenormal;
    holdClock.setPeriod(std::exp(logHoldPeriod - lfo.tick() * lfoDepth - level * envelopeDepth));
    tuneFilters();
}

inline void Decimator::followLevel(Stereo input) {
    peak = std::max(peak, std::abs(input.left() + input.right()));
    if (ticker.isDue())
        modulateRate();
}

// `inputGain` acts between the clip and the quantiser.
inline Stereo Decimator::crush(Stereo sample, float inputGain) const {
    if (clipStageOn) {
        const float draw = kvRandom::unipolar();
        const Stereo noise(draw, draw > 0.5f ? draw - 0.5f : draw + 0.5f);
        const Stereo gained = blend(sample, sample * noise, noiseAmount) * clipGain.current;
        // Twice the hard clip at 1, which the scale halves again.
        sample = (abs(gained + 1.0f) - abs(gained - 1.0f)) * clipScale.current;
    }
    sample *= inputGain;
    const Stereo quantised(quantiseWithBias(sample.left(), bitScale.current, biasSteps),
                           quantiseWithBias(sample.right(), bitScale.current, biasSteps));
    return blend(quantised, 2.0f * abs(quantised), rectify.current);
}

inline Stereo Decimator::holdWithAliasing(Stereo input) {
    followLevel(input);
    if (holdClock.advance())
        held = crush(input, 1.0f);
    return held;
}

inline Stereo Decimator::holdBandLimited(Stereo input) {
    AntiAliasState& state = antiAliasState;
    const Stereo filtered = state.preFilter.process(input + kAntiDenormal, preCoefficient);
    followLevel(filtered);
    if (const auto lateness = holdClock.advance()) {
        const Stereo crushed = crush(blend(filtered, state.previousFiltered, *lateness), 0.5f);
        const Stereo height = crushed - state.previousCrushed;
        leftSteps.insertStep(*lateness, height.left());
        rightSteps.insertStep(*lateness, height.right());
        state.previousCrushed = crushed;
    }
    state.previousFiltered = filtered;

    // A leaky integrator turns the impulses into steps.
    held = held * (1.0f - dcCoefficient) + Stereo(leftSteps.next(), rightSteps.next()) + kAntiDenormal;
    return state.postFilter.process(0.5f * held, postCoefficient);
}

template <bool AntiAlias>
void Decimator::render(const StereoBlock& block, bool ramping) {
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping)
            advanceRamps(mix, clipGain, clipScale, rectify, bitScale);
        const Stereo dry(block.inLeft[frame], block.inRight[frame]);
        const Stereo wet = AntiAlias ? holdBandLimited(dry) : holdWithAliasing(dry);
        const Stereo output = blend(dry, dcBlocker.highpass(wet, dcCoefficient), mix.current);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

void Decimator::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        lfo.skip(block.frames / ticker.period());
        peak = envelope.value = 0.0f;
        return;
    }

    lfo.lockToBeat(beatPosition());
    const bool ramping = beginRamps(mix, clipGain, clipScale, rectify, bitScale);
    clipStageOn = clipGain.target > kClipOnAbove || clipGain.isMoving() || noiseAmount > kNoiseOnAbove;
    if (antiAlias) {
        tuneFilters();
        render<true>(block, ramping);
    } else {
        render<false>(block, ramping);
        // What the other mode left behind drains away.
        antiAliasState = {};
        leftSteps.next();
        rightSteps.next();
    }
    dcBlocker.flushResidue();
}

} // namespace Nimb::T7M
