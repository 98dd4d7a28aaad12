#include "effects-library/eq/VintageFilter.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/PhaseLock.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

const kvParameterTypeString kModeType("LP24|LP18|LP12|BP|HP");
const kvParameterTypeExp kCutoffType(20.0f, 20000.0f, "Hz");
const kvParameterTypeExp kTimeType(0.01f, 10.0f, "s");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Cutoff", .type = &kCutoffType, .defaultValue = 0.5f},
    {.id = "Resonance", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Fat", .type = &kvTypePercent200, .defaultValue = 0.5f},
    {.id = "EnvDepth", .name = "Env Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kTimeType, .defaultValue = 0.1f},
    {.id = "Release", .type = &kTimeType, .defaultValue = 0.25f},
    {.id = "LfoDepth", .name = "LFO Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "LfoRate", .name = "LFO Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "LfoSync", .name = "LFO Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Output", .type = &kvTypeLevel, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == VintageFilter::kParameterCount);

constexpr float kTickSeconds = 0.0005f;
constexpr float kCutoffGlidePerTick = 0.03f;
constexpr float kHighestCoefficient = 0.4535f;
/// The mean square that the envelope rests at, and minus its logarithm.
constexpr float kEnvelopeFloor = 0.0001f;
constexpr float kEnvelopeFloorNepers = 9.21f;
constexpr float kKeyBassRate = 3000.0f;
constexpr float kOffsetRate = 150.0f;
/// The filter starts from near its highest coefficient.
constexpr float kStartCoefficient = 0.45f;

/// Attack and Release set time constants of e^-4 to e^2 in steps of the envelope, which the law counts as a
/// millisecond each.
constexpr float kFastestEnvelopeLogRate = 4.0f;
constexpr float kEnvelopeLogRateSpan = 6.0f;
constexpr float kEnvelopeStepSeconds = 0.001f;

/// Resonance runs from a twentieth to 0.95; Fat rises with the cube of its position to 8.
constexpr float kLeastResonance = 0.05f;
constexpr float kResonanceSpan = 0.9f;
constexpr float kMostFat = 8.0f;
/// The envelope moves the cutoff by up to 2 nepers per neper of level, either way; the LFO, whose curve peaks at a
/// quarter, by up to 4 nepers.
constexpr float kEnvDepthScale = 8.0f;
constexpr float kMostLfoDepth = 16.0f;
/// A morph towards the next tap moves on once this near its end, and one back once this near its start.
constexpr float kMorphOnFrom = 0.97f;
constexpr float kMorphBackBelow = 0.03f;
/// Above this resonance the input carries a slight offset, in proportion to the resonance.
constexpr float kRingingResonance = 0.9f;
constexpr float kRingingOffset = 0.0001f;
/// The LFO's cycles per beat for each division, to six figures.
constexpr float kSyncCyclesPerBeat[] = {0.125f, 0.166667f, 0.2f,     0.25f, 0.333333f, 0.375f,   0.5f, 0.666667f,
                                        0.75f,  1.0f,      1.33333f, 1.5f,  2.0f,      2.66667f, 3.0f, 4.0f};
static_assert(std::size(kSyncCyclesPerBeat) == 16);

float envelopeCoefficient(float value) {
    return coefficientForLogRateTimesPeriod(kFastestEnvelopeLogRate - kEnvelopeLogRateSpan * value,
                                            kEnvelopeStepSeconds);
}

/// The LFO's own range is -1 to 1. A lock may pull it backwards below -1, where its curve would no longer repeat.
float wrapLfoPhase(float phase) {
    return phase > 1.0f ? phase - 2.0f : phase < -1.0f ? phase + 2.0f : phase;
}

} // namespace

VintageFilter::VintageFilter(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void VintageFilter::prepare() {
    ladder.reset();
    offset = 0.0f;
    tickFrames = std::max(static_cast<int>(std::lround(sampleRate * kTickSeconds)), 1);
    tickInverse = 1.0f / static_cast<float>(tickFrames);
    framesToTick = 1;
    keyBass = lfoPhase = 0.0f;
    envelope.value = tickEnergy = kEnvelopeFloor;
    reapplyParameters();
    snapSettings();
    settings.coefficient = kStartCoefficient;
}

void VintageFilter::snapSettings() {
    settings.tap = targetTap;
    settings.morph = 0.0f;
    snapRamps(cutoff, outputGain);
}

void VintageFilter::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        targetTap = kModeType.toStep(value);
        break;
    case kCutoff: {
        const float linear = kCutoffType.toPlain(value) * 0.87271f / sampleRate;
        cutoff.target = linear + 0.426f * (linear * linear);
        break;
    }
    case kResonance:
        settings.resonance = kResonanceSpan * value + kLeastResonance;
        break;
    case kFat:
        settings.fat = kMostFat * value * value * value;
        break;
    case kEnvDepth:
        envelopeDepth = kEnvDepthScale * (value - 0.5f) * std::abs(value - 0.5f);
        break;
    case kAttack:
        envelope.riseCoefficient = envelopeCoefficient(value);
        break;
    case kRelease:
        envelope.fallCoefficient = envelopeCoefficient(value);
        break;
    case kLfoDepth:
        lfoDepth = kMostLfoDepth * value * value;
        break;
    case kLfoRate:
        applyLfoRate();
        break;
    case kLfoSync:
        synced = value >= 0.5f;
        setParameterType(kLfoRate, typeForSync(synced, kvTypeLfoDivision, kvTypeLfoRate));
        reapplyParameter(kLfoRate);
        break;
    case kOutput:
        outputGain.target = value * value;
        break;
    }
}

void VintageFilter::applyLfoRate() {
    const float value = getParameter(kLfoRate);
    // The division's step is always one of the table's.
    lfoUnitsPerBeat = 2.0f * kSyncCyclesPerBeat[kvTypeLfoDivision.toStep(value)];
    // The host's beat length is a double; the free rate stays in single precision.
    lfoStepPerTick = synced ? static_cast<float>(tickFrames * (beatsPerSample() * lfoUnitsPerBeat))
                            : static_cast<float>(tickFrames) * (kvTypeLfoRate.toPlain(value) * 2.0f / sampleRate);
}

void VintageFilter::hostChanged(int flags, double /*value*/) {
    if ((flags & kvHostTempoChanged) != 0)
        applyLfoRate();
}

float VintageFilter::lockedLfoPhase() const {
    return phaseAtBeat(beatPosition(), lfoUnitsPerBeat);
}

void VintageFilter::skipSilence(int frames) {
    snapSettings();
    const float ticks = static_cast<float>(frames) * tickInverse;
    lfoPhase = synced ? lockedLfoPhase() : std::remainder(lfoPhase + ticks * lfoStepPerTick, 2.0f);
}

/// Walks towards the wanted tap through those in between. Answers the morph's step for this block.
float VintageFilter::beginMorph(int frames) {
    if (settings.tap < targetTap && settings.morph >= kMorphOnFrom) {
        ++settings.tap;
        settings.morph = 0.0f;
    } else if (settings.tap > targetTap && settings.morph < kMorphBackBelow) {
        --settings.tap;
        settings.morph = 1.0f;
    }
    const float goal = settings.tap < targetTap ? 1.0f : 0.0f;
    return std::clamp((goal - settings.morph) / static_cast<float>(frames), -rampFactor, rampFactor);
}

void VintageFilter::modulateCutoff(float lfoStep) {
    framesToTick = tickFrames;
    const float level = std::log(envelope.process(tickEnergy * tickInverse)) + kEnvelopeFloorNepers;
    tickEnergy = static_cast<float>(tickFrames) * kEnvelopeFloor;
    lfoPhase = wrapLfoPhase(lfoPhase + lfoStep);

    const float factor = std::exp((1.0f - std::abs(lfoPhase)) * lfoPhase * lfoDepth + level * envelopeDepth);
    const float coefficient = std::min(kHighestCoefficient, factor * cutoff.glide(kCutoffGlidePerTick));
    coefficientStep = (coefficient - settings.coefficient) * tickInverse;
}

void VintageFilter::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        skipSilence(block.frames);
        return;
    }

    float lfoStep = lfoStepPerTick;
    if (synced)
        lfoStep += phaseLockCorrectionOverRate(lfoPhase, lockedLfoPhase(), static_cast<float>(tickFrames), sampleRate);
    const float morphStep = beginMorph(block.frames);
    beginRamps(outputGain);
    // At the highest resonances a slight offset lets the filter start to ring from silence.
    const float bias =
        kAntiDenormal + (settings.resonance > kRingingResonance ? settings.resonance * kRingingOffset : 0.0f);
    const float keyBassCoefficient = kKeyBassRate / sampleRate;
    const float offsetCoefficient = kOffsetRate / sampleRate;

    for (int frame = 0; frame < block.frames; ++frame) {
        if (--framesToTick == 0)
            modulateCutoff(lfoStep);
        settings.coefficient += coefficientStep;

        const Stereo input = Stereo(block.inLeft[frame], block.inRight[frame]) + bias;
        const float key = input.left() + input.right() - keyBass;
        keyBass += key * keyBassCoefficient;
        tickEnergy += key * key;

        const Stereo filtered = ladder.process(input, settings, morphStep);
        offset += (filtered - offset) * offsetCoefficient;
        const Stereo output = (filtered - offset) * outputGain.current;
        outputGain.next();
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
