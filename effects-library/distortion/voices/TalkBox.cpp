#include "effects-library/distortion/voices/TalkBox.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::clampedEntry;
using Wave = ControlLfo::Wave;

class kvParameterTypeVowel final : public kvParameterTypeFloat {
public:
    kvParameterTypeVowel() : kvParameterTypeFloat(0.0f, 1.0f, "", "%.2f") {}

    std::string getValueText(float value) const override {
        constexpr const char* kNames[] = {"OO", "OU", "AU", "AH", "AA", "AE", "EA", "EE", "EH", "ER", "UH", "OH", "OO"};
        return clampedEntry(kNames, 12.9f * value);
    }
};

const kvParameterTypeVowel kVowelType;
const kvParameterTypeFloat kFormantType(-12.0f, 12.0f, "", "%.2f");
const kvParameterTypeString kWaveType("Sine|Tri|Saw|Square|S&H|Random");
constexpr Wave kWaves[] = {Wave::sine, Wave::triangle, Wave::saw, Wave::square, Wave::sampleAndHold, Wave::random};
const kvParameterTypeFloat kThresholdType(-60.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeExp kEnvelopeTimeType(0.1f, 10.0f, "s", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Vowel", .type = &kVowelType, .defaultValue = 0.3f},
    {.id = "Formant", .name = "Formant Shift", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "LfoSync", .name = "LFO Sync", .type = &kvTypeOnOff},
    {.id = "LfoRate", .name = "LFO Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "LfoWave", .name = "LFO Wave", .type = &kWaveType},
    {.id = "LfoDepth", .name = "LFO Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "EnvThresh", .name = "Env Thresh", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "EnvAttack", .name = "Env Attack", .type = &kEnvelopeTimeType, .defaultValue = 0.33f},
    {.id = "EnvRelease", .name = "Env Release", .type = &kEnvelopeTimeType, .defaultValue = 0.33f},
    {.id = "EnvDepth", .name = "Env Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == TalkBox::kParameterCount);

/// The filters run at a base rate of at most 64 kHz, each halving of the host's rate doubling their state sets.
constexpr float kHighestBaseRateHz = 64000.0f;
/// The vowel shapes were taken at 44.1 kHz. Base rates above this one read them as if at 48 kHz.
constexpr float kHighRateAboveHz = 46000.0f;
constexpr float kShapeRateHz = 44100.0f;
constexpr float kHighShapeRateHz = 48000.0f;
/// A fixed seed, so that the dither between shapes comes out the same in every render.
constexpr int kDitherSeed = 9999;

/// Formant Shift reads the tube's sections at 0.67 to 1.33 times their spacing.
constexpr float kLeastFormantScale = 0.67f;
constexpr float kFormantScaleSpan = 0.66f;
/// LFO Depth sweeps up to a whole cycle of vowels, up or down, on the square of its distance from the centre.
constexpr float kLfoDepthScale = 4.0f;
/// About ln 1000: the threshold's 60 dB.
constexpr float kLogThresholdRange = 6.9f;
/// The envelope's attack and release run over log rates 10 down to 1.
constexpr float kFastestEnvelopeLogRate = 10.0f;
constexpr float kEnvelopeLogRateSpan = 9.0f;
/// A note at a quarter of full scale or louder brings the vowel back at the full attack rate.
constexpr float kAttackPeakScale = 4.0f;
/// What is left of the input's peak at each control tick.
constexpr float kPeakDecay = 0.9f;
/// The rate at which the filter glides towards the shape drawn at each tick.
constexpr float kShapeGlideRate = 1000.0f;

} // namespace

TalkBox::TalkBox(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
    vowelPosition = getParameter(kVowel);
}

void TalkBox::prepare() {
    int stateSets = 3;
    float baseRate = sampleRate;
    for (; baseRate > kHighestBaseRateHz; baseRate *= 0.5f)
        stateSets *= 2;
    highRate = baseRate > kHighRateAboveHz;

    dither.setSeed(kDitherSeed);
    ticker.start(sampleRate);
    peak = envelopeOffset = 0.0f;
    reapplyParameters();
    mix.snap();

    shape = kVowelShapes[static_cast<int>(kVowelShapeCount * vowel) % kVowelShapeCount];
    for (kvLpc* filter : {&leftFilter, &rightFilter}) {
        filter->configure(shape.reflections.data(), VowelShape::kOrder, &shape.gain, stateSets);
        filter->clear();
    }
}

void TalkBox::applyParameter(int index, float value) {
    const float offCentre = value - 0.5f;
    switch (index) {
    case kVowel:
        vowel = vowelPosition = value;
        break;
    case kFormant:
        formantScale =
            (kFormantScaleSpan * value + kLeastFormantScale) * (highRate ? kShapeRateHz / kHighShapeRateHz : 1.0f);
        break;
    case kLfoSync:
        setParameterType(kLfoRate, ControlLfo::rateType(kvTypeOnOff.toStep(value) != 0));
        [[fallthrough]];
    case kLfoRate:
    case kLfoWave:
        applyLfoSettings();
        break;
    case kLfoDepth:
        lfoDepth = kLfoDepthScale * std::abs(offCentre) * offCentre;
        break;
    case kEnvThreshold:
        threshold = std::exp(kLogThresholdRange * (value - 1.0f));
        break;
    case kEnvAttack:
        attack = coefficientForLogRate(kFastestEnvelopeLogRate - kEnvelopeLogRateSpan * value, sampleRate);
        break;
    case kEnvRelease:
        release = coefficientForLogRate(kFastestEnvelopeLogRate - kEnvelopeLogRateSpan * value, sampleRate);
        break;
    case kEnvDepth:
        envelopeDepth = std::abs(offCentre) < kAntiDenormal ? kAntiDenormal : offCentre;
        break;
    case kMix:
        mix.target = 2.0f * value - value * value;
        break;
    }
}

void TalkBox::applyLfoSettings() {
    lfo.configure({.wave = clampedEntry(kWaves, kWaveType.toStep(getParameter(kLfoWave))),
                   .synced = kvTypeOnOff.toStep(getParameter(kLfoSync)) != 0,
                   .rate = getParameter(kLfoRate)},
                  ticker.period(), inverseSampleRate, beatsPerSample());
}

void TalkBox::hostChanged(int /*flags*/, double /*value*/) {
    applyLfoSettings();
}

kvData TalkBox::getData(int code) {
    return code == kVowelPositionQuery ? kvData::of(vowelPosition) : kvData{};
}

// In the pauses the vowel drifts away by the envelope's depth; a note brings it back, the louder the faster.
void TalkBox::moveVowel() {
    if (peak > threshold)
        envelopeOffset = blend(envelopeOffset, kAntiDenormal, attack * std::min(1.0f, kAttackPeakScale * peak));
    else
        envelopeOffset = blend(envelopeOffset, envelopeDepth, release);
    peak *= kPeakDecay;

    constexpr float kWholeCycles = 8.0f;
    vowelPosition = std::fmod(lfo.tick() * lfoDepth + vowel + envelopeOffset + kWholeCycles, 1.0f);
}

// Between two shapes each is drawn as often as it is near, and the glide averages them.
const VowelShape& TalkBox::ditheredShape() {
    const float position = kVowelShapeCount * vowelPosition;
    const int below = Fendrel::Dsp::clampedIndex(position, kVowelShapeCount);
    const bool takesNext = position - static_cast<float>(below) > dither.unipolar();
    return kVowelShapes[takesNext ? (below + 1) % kVowelShapeCount : below];
}

// The coefficients are the sections of a tube, so reading them faster shortens it and raises the formants.
void TalkBox::glideTowards(const VowelShape& target) {
    const float glide = kShapeGlideRate / sampleRate;
    shape.gain = blend(shape.gain, target.gain, glide);
    for (int section = 0; section < VowelShape::kOrder; ++section) {
        const float position = static_cast<float>(section) * formantScale;
        const auto below = static_cast<int>(position);
        const float reflection =
            below + 1 < VowelShape::kOrder
                ? blend(target.reflections[below], target.reflections[below + 1], position - static_cast<float>(below))
                : target.reflections.back();
        shape.reflections[section] = blend(shape.reflections[section], reflection, glide);
    }
}

void TalkBox::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        lfo.skip(block.frames / ticker.period());
        peak = envelopeOffset = 0.0f;
        return;
    }

    lfo.lockToBeat(beatPosition());
    beginRamps(mix);
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame] + kAntiDenormal;
        const float right = block.inRight[frame] + kAntiDenormal;
        peak = std::max(peak, std::abs(left + right));
        if (ticker.isDue()) {
            moveVowel();
            glideTowards(ditheredShape());
        }
        const float wetShare = mix.next();
        block.outLeft[frame] = blend(left, leftFilter.tick(left), wetShare);
        block.outRight[frame] = blend(right, rightFilter.tick(right), wetShare);
    }
}

} // namespace Nimb::T7M
