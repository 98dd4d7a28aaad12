/*
 * Vocodes one input channel with the other and writes the same mono result to both outputs. On
 * every frame both channels are split; the low parts go once in `decimation` frames to the
 * cross-synthesis or the band bank, whose held result a third splitter smooths, while the high
 * parts run at the full rate. Gains and modes are taken over as they change, but the band
 * parameters only mark the layout dirty, and processBlock rebuilds it before its loop. prepare has
 * to set `decimation` first, as the layout depends on it.
 */
#include "effects-library/distortion/voices/Vocoder.h"

#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

// setLayout divides by the count less one, so this must not go below 2.
constexpr int kFewestBands = 4;

const kvParameterTypeString kModulatorType("Left|Right");
const kvParameterTypeString kModeType("Digital|Analog");
const kvParameterTypeInt kBandsType(kFewestBands, VocoderBands::kMostBands - kFewestBands);
const kvParameterTypeExp kLowBandType(50.0f, 800.0f, "Hz", "%.0f");
const kvParameterTypeExp kHighBandType(2.0f, 8.0f, "kHz", "%.1f");
const kvParameterTypeFloat kFormantType(-12.0f, 12.0f, "", "%+.2f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Modulator", .type = &kModulatorType},
    {.id = "Mode", .type = &kModeType, .defaultValue = 1.0f},
    {.id = "Bands", .type = &kBandsType, .defaultValue = 0.5f},
    {.id = "LowBand", .name = "Low Band", .type = &kLowBandType, .defaultValue = 0.25f},
    {.id = "HighBand", .name = "High Band", .type = &kHighBandType, .defaultValue = 0.793f},
    {.id = "LogLin", .name = "Log / Lin", .type = &kvTypePercent},
    {.id = "Resonance", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kvTypePercent, .defaultValue = 0.2f},
    {.id = "Release", .type = &kvTypePercent, .defaultValue = 0.2f},
    {.id = "Formant", .name = "Formant Shift", .type = &kFormantType, .defaultValue = 0.5f},
    {.id = "ModMix", .name = "Modulator Mix", .type = &kvTypeLevelBoost},
    {.id = "ModHigh", .name = "Modulator Hi", .type = &kvTypeLevelBoost},
    {.id = "VocMix", .name = "Vocoder Mix", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "VocHigh", .name = "Vocoder Hi", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "CarMix", .name = "Carrier Mix", .type = &kvTypeLevelBoost},
};
static_assert(std::size(kParameters) == Vocoder::kParameterCount);

constexpr float kLeastLowBandRateHz = 22000.0f;
constexpr float kLowBandMakeup = 28.0f;
/// Keeps the filters behind the inputs out of the denormal range.
constexpr float kInputOffset = 1e-6f;

/// The corner of the modulator's low cut, in the digital and in the analog mode.
constexpr float kDigitalLowCutHz = 9000.0f;
constexpr float kAnalogLowCutHz = 300.0f;
/// The gains at the top of each mix level's travel, on the square of its position.
constexpr float kDryBoost = 4.0f;
constexpr float kModulatorHighBoost = 40.0f;
constexpr float kVocoderBoost = 1.2f;
constexpr float kVocoderHighBoost = 500.0f;
/// Where the bands hand over to the highs: 11 to 18 kHz as High Band rises.
constexpr float kLowestCrossoverHz = 11000.0f;
constexpr float kCrossoverSpanHz = 7000.0f;
/// The bands' damping runs from 0.05 at full Resonance to 0.45 at none.
constexpr float kLeastBandDamping = 0.05f;
constexpr float kBandDampingSpan = 0.4f;
/// The bands' followers: attack over log rates 9 down to 3, release over 6 down to 0. At the top the release holds.
constexpr float kFastestBandAttackLogRate = 9.0f;
constexpr float kBandAttackLogRateSpan = 6.0f;
constexpr float kFastestBandReleaseLogRate = 6.0f;
constexpr float kHoldingBandReleaseFrom = 0.99f;
/// Evens the level out over the count of bands and their width.
constexpr float kBandNormCountOffset = 0.5f;
constexpr float kBandNormFloor = 0.75f;
/// A formant shift of s semitones scales the modulator's analysis by e^(-s ln 2 / 12), in single precision.
constexpr float kNaturalLogOfTwo = 0.693147181f;
constexpr float kSemitonesPerOctave = 12.0f;

} // namespace

Vocoder::Vocoder(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Vocoder::prepare() {
    // At 48 kHz the quotient is cut to 2 and the low band steps at 24 kHz; at 96 kHz it is 4.
    // Below 22 kHz it would be 0, and the floor of 1 makes every frame a step.
    decimation = countdown = std::max(1, static_cast<int>(sampleRate / kLeastLowBandRateHz));
    vocoded = highEnvelope.value = 0.0f;
    modulatorLowCut = {};
    modulatorSplit.reset();
    carrierSplit.reset();
    interpolator.reset();
    bands.reset();
    crossSynthesis.reset();
    reapplyParameters();
    // Comes last, since applying kMode raises both counts, and the resets above take the place of
    // the gradual clearing.
    bandsToClear = slotsToClear = 0;
}

void Vocoder::applyParameter(int index, float value) {
    const float squared = value * value;
    switch (index) {
    case kModulator:
        modulatorRight = value >= 0.5f;
        break;
    case kMode:
        digital = value < 0.5f;
        lowCutCoefficient =
            std::min(onePoleCoefficientOverRate(digital ? kDigitalLowCutHz : kAnalogLowCutHz), kLargestStableOnePole);
        bandsToClear = VocoderBands::kMostBands;
        slotsToClear = CrossSynthesis::kFrameLength;
        break;
    case kModulatorMix:
        modulatorGain = kDryBoost * squared;
        break;
    case kModulatorHigh:
        modulatorHighGain = kModulatorHighBoost * squared;
        break;
    case kVocoderMix:
        vocoderGain = kVocoderBoost * squared;
        // vocode multiplies only the analog result by the vocoder gain, so the digital one gets it
        // here. At the default of 0.5 the gain is 1.2 * 0.25 = 0.3 and the level 0.3 * 28 = 8.4.
        crossSynthesis.level = vocoderGain * kLowBandMakeup;
        break;
    case kVocoderHigh:
        vocoderHighGain = kVocoderHighBoost * squared;
        break;
    case kCarrierMix:
        carrierGain = kDryBoost * squared;
        break;
    default:
        // The band parameters depend on one another, so setupBands reads them together, once for
        // however many have changed since the last layout.
        layoutDirty = true;
    }
}

void Vocoder::setupBands() {
    const float crossover = (kCrossoverSpanHz * getParameter(kHighBand) + kLowestCrossoverHz) / sampleRate;
    carrierSplit.setFrequency(crossover);
    interpolator.setFrequency(crossover);

    const auto framesPerStep = static_cast<float>(decimation);
    const float linearity = getParameter(kLogLin);
    const float width = (1.0f - getParameter(kResonance)) * (1.0f - getParameter(kResonance));
    const float release = getParameter(kRelease);
    // The angles are for the full rate; setLayout scales them to the step. A shift of +12 gives a
    // formant ratio of 0.5, so each carrier band follows the modulator an octave below it, which
    // raises the formants.
    const VocoderBands::Layout layout = {
        .count = kBandsType.toStep(getParameter(kBands)),
        .lowestAngle = kLowBandType.toPlain(getParameter(kLowBand)) * Fendrel::Dsp::kTwoPi / sampleRate,
        .highestAngle = kHighBandType.toPlain(getParameter(kHighBand)) * 1000.0f * Fendrel::Dsp::kTwoPi / sampleRate,
        .framesPerStep = decimation,
        .linearWeight = linearity * linearity,
        .damping = kBandDampingSpan * width + kLeastBandDamping,
        .formantRatio =
            std::exp(-kFormantType.toPlain(getParameter(kFormant)) * kNaturalLogOfTwo / kSemitonesPerOctave),
        .attack = coefficientForLogRate(kFastestBandAttackLogRate - kBandAttackLogRateSpan * getParameter(kAttack),
                                        sampleRate),
        .release =
            release < kHoldingBandReleaseFrom
                ? coefficientForLogRate(kFastestBandReleaseLogRate - kFastestBandReleaseLogRate * release, sampleRate)
                : 0.0f,
    };
    bands.setLayout(layout);
    // With Bands and Resonance at 0.5 the bracket is (0.5 + 0.5) * 0.25 + 0.75 = 1, which leaves
    // 28 divided by the count.
    bandNorm = ((getParameter(kBands) + kBandNormCountOffset) * width + kBandNormFloor) * kLowBandMakeup /
               static_cast<float>(layout.count);
    crossSynthesis.formantRatio = layout.formantRatio;
    // This follower runs on every frame, the bands' only once a step, so it takes a share of the
    // coefficient: at a decimation of 2, 0.1 becomes 0.05, and two frames move it about as far as
    // one step.
    highEnvelope.riseCoefficient = layout.attack / framesPerStep;
    highEnvelope.fallCoefficient = layout.release / framesPerStep;
    layoutDirty = false;
}

inline float Vocoder::vocode(float modulator, float carrier) {
    // Taking the low-passed modulator away leaves a first-order high-pass. The offset enters only
    // the low-pass, so in silence the difference settles at 1e-6 instead of decaying towards zero.
    const auto modulatorBands =
        modulatorSplit.tick(modulator - modulatorLowCut.lowpass(modulator - kInputOffset, lowCutCoefficient));
    const auto carrierBands = carrierSplit.tick(carrier + kInputOffset);
    if (--countdown == 0) {
        countdown = decimation;
        vocoded = digital ? crossSynthesis.step(modulatorBands.low, carrierBands.low)
                          : bands.step(modulatorBands.low, carrierBands.low) * vocoderGain * bandNorm;
    }

    const float modulatorHigh = modulatorBands.high + kAntiDenormal;
    const float vocodedHigh = carrierBands.high * highEnvelope.process(std::abs(modulatorHigh));
    // The interpolator has to tick on every frame, even while `vocoded` is unchanged, to round off
    // the held steps. The dry modulator bypasses the low cut.
    return modulatorHigh * modulatorHighGain + modulator * modulatorGain + interpolator.tick(vocoded).low +
           vocodedHigh * vocoderHighGain + carrier * carrierGain;
}

void Vocoder::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;
    // A change that arrives while the tail has ended stays marked until a block gets this far.
    if (layoutDirty)
        setupBands();

    const float* const modulator = modulatorRight ? block.inRight : block.inLeft;
    const float* const carrier = modulatorRight ? block.inLeft : block.inRight;
    bands.beginBlock();
    for (int frame = 0; frame < block.frames; ++frame) {
        // Only the idle mode's state is cleared: here one slot a frame, 719 down to 0, and after
        // the loop one band a block, 23 down to 0.
        if (!digital && slotsToClear > 0)
            crossSynthesis.clearSlot(--slotsToClear);
        block.outLeft[frame] = block.outRight[frame] = vocode(modulator[frame], carrier[frame]);
    }
    if (digital && bandsToClear > 0)
        bands.clearBand(--bandsToClear);
}

} // namespace Nimb::T7M
