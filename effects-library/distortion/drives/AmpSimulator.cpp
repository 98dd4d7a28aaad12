#include "effects-library/distortion/drives/AmpSimulator.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::hardClip;
using Fendrel::Dsp::Stereo;

const kvParameterTypeFloat kDriveType(0.0f, 11.0f, "", "%.1f");
const kvParameterTypeFloat kGainType(-12.0f, 12.0f, "dB", "%.1f");
const kvParameterTypeExp kMidFreqType(250.0f, 4000.0f, "Hz");
const kvParameterTypeString kModelType(R"(D.I.|Brit|1x8"|1x12"|2x10"|2x12"|4x10"|4x12"|1x15" Bass|4x10" Bass|Radio)");
const kvParameterTypeString kModeType("Mono|Stereo");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Drive", .type = &kDriveType},
    {.id = "SoftClip", .name = "Soft Clip", .type = &kvTypePercent},
    {.id = "TopBoost", .name = "Top Boost", .type = &kvTypePercent},
    {.id = "Bias", .type = &kvTypePercent, .description = "Adjust dc bias for asymmetric clipping"},
    {.id = "Bass", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "Mid", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "MidFreq", .name = "Mid Freq", .type = &kMidFreqType, .defaultValue = 0.5f},
    {.id = "Treble", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "CabModel", .name = "Cab Model", .type = &kModelType, .defaultValue = 0.1f},
    {.id = "Stereo", .name = "Mode", .type = &kModeType, .defaultValue = 1.0f},
    {.id = "LowF", .name = "Low Freq", .type = &kvTypePercent, .defaultValue = 0.25f},
    {.id = "LowQ", .name = "Low Q", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "MidF", .name = "Mid Freq", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "MidQ", .name = "Mid Q", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "MidG", .name = "Mid Gain", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "MidShelf", .name = "Mid Shelf", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "Comb1", .name = "Comb 1", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Comb2", .name = "Comb 2", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "CombMix", .name = "Comb Mix", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "HighF", .name = "High Freq", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "HighQ", .name = "High Q", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Trim", .type = &kGainType, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == AmpSimulator::kParameterCount);

/// For each model, the values of the hidden parameters in their order.
constexpr float kModels[][AmpSimulator::kCabTrim - AmpSimulator::kCabLowFreq + 1] = {
    {0.0f, 0.5f, 1.0f, 0.0f, 0.477f, 0.758f, 1.0f, 1.0f, 0.5f, 0.697f, 0.636f, 0.386f},            // D.I.
    {0.152f, 0.47f, 0.455f, 0.106f, 0.492f, 0.515f, 0.303f, 0.886f, 0.621f, 0.394f, 0.4f, 0.5f},   // Brit
    {0.235f, 0.886f, 0.318f, 0.409f, 0.0f, 0.477f, 0.735f, 0.705f, 0.697f, 0.477f, 0.697f, 0.55f}, // 1x8
    {0.212f, 0.818f, 0.477f, 0.348f, 0.076f, 0.53f, 0.614f, 0.258f, 0.333f, 0.402f, 0.652f, 0.5f}, // 1x12
    {0.242f, 0.886f, 0.591f, 0.894f, 0.439f, 0.5f, 0.848f, 0.818f, 0.833f, 0.5f, 0.303f, 0.5f},    // 2x10
    {0.205f, 0.689f, 0.455f, 0.0f, 0.379f, 0.561f, 0.697f, 0.598f, 0.697f, 0.5f, 0.303f, 0.5f},    // 2x12
    {0.167f, 0.886f, 0.227f, 0.545f, 0.515f, 0.47f, 0.629f, 0.826f, 0.379f, 0.5f, 0.879f, 0.5f},   // 4x10
    {0.333f, 0.886f, 0.477f, 0.455f, 0.371f, 0.515f, 0.735f, 0.75f, 0.735f, 0.402f, 0.78f, 0.5f},  // 4x12
    {0.212f, 0.6f, 0.045f, 0.523f, 0.53f, 0.386f, 0.659f, 0.326f, 0.53f, 0.417f, 0.182f, 1.0f},    // 1x15 Bass
    {0.288f, 0.386f, 0.045f, 0.523f, 0.53f, 0.386f, 0.644f, 0.242f, 0.545f, 0.0f, 0.0f, 1.0f},     // 4x10 Bass
    {0.947f, 0.545f, 0.318f, 0.409f, 0.485f, 0.477f, 0.682f, 0.652f, 0.402f, 0.5f, 0.553f, 0.5f},  // Radio
};

/// The cubic x - x^3 / 12 levels off at 2.
constexpr float kFullCubic = 0.083333f;
constexpr float kCubicLimit = 2.0f;
constexpr float kNoLimit = 10000.0f;
constexpr float kLeastBias = 0.1f;
/// Where the servos start.
constexpr float kFirstServoAtRest = -0.97014f;
constexpr float kSecondServoAtRest = -0.48958f;
/// The second stage works this far off its centre.
constexpr float kSecondStageOffset = 0.5f;
/// The bias glides by this share of the distance per frame, times the ramp factor.
constexpr float kBiasGlide = 0.1f;

/// The corners of the servos and the output's DC blocker, and of the band that Top Boost lifts.
constexpr float kDcBlockHz = 60.0f;
constexpr float kTopBoostHz = 5500.0f;
/// Top Boost's gain at full, on the square of its position.
constexpr float kMostTopBoost = 8.0f;

/// The drive that reaches the preamp sets the stages' gain (0.25 at none, 16.25 at full, on its square) and closes
/// their low-pass from 22 kHz down to 4 kHz.
constexpr float kPreampGainSpan = 16.0f;
constexpr float kLeastPreampGain = 0.25f;
constexpr float kPreampLowpassSpanHz = 18000.0f;
constexpr float kLowestPreampLowpassHz = 4000.0f;
/// Above this drive the power stage clips at the cubic's limit; at or below it the limit is lifted.
constexpr float kLeastClippingPowerDrive = 0.01f;
/// The power stage's gain: 0.5 at no drive, 8.5 at full, on the square of the drive that reaches it.
constexpr float kPowerGainSpan = 8.0f;
constexpr float kLeastPowerGain = 0.5f;
/// Below this preamp gain the makeup brings the two stages back to a gain of 16 (16 / g^2).
constexpr float kMakeupBelowGain = 4.0f;
constexpr float kMakeupLevel = 16.0f;

/// Bass: below the centre a low cut whose corner rises from 20 Hz there to 270 Hz at 0, above it a shelf at 150 Hz.
constexpr float kBassCutSpanHz = 1000.0f;
constexpr float kLowestBassCutHz = 20.0f;
constexpr float kBassShelfHz = 150.0f;
/// The bass and mid gains run on the square of their positions, from -1 (the band taken away) to +3.
constexpr float kToneGainSpan = 4.0f;
constexpr float kTrebleSpanHz = 5000.0f;
constexpr float kLowestTrebleHz = 2000.0f;
/// The Output range's 24 dB as a natural log (ln 16), and the overall level at which Trim is 1.
constexpr float kOutputLogSpan = 2.7726f;
constexpr float kOutputLevel = 0.087f;

/// The cabinet: the low cut's corner from 20 Hz to 1020 Hz and the mid's from 100 Hz to 6100 Hz, on the square of
/// their positions; both dampings from 2 down to 0.2.
constexpr float kCabLowSpanHz = 1000.0f;
constexpr float kCabLowestLowHz = 20.0f;
constexpr float kCabMidSpanHz = 6000.0f;
constexpr float kCabLowestMidHz = 100.0f;
constexpr float kCabMostDamping = 2.0f;
constexpr float kCabDampingSpan = 1.8f;
/// The mid and shelf gains from -2 to +6, on the square of their positions.
constexpr float kCabGainSpan = 8.0f;
constexpr float kCabLeastGain = 2.0f;
/// The high cut's corner from 2 kHz to 20 kHz, on the square of its position, and its damping from 1 down to 0.2.
constexpr float kCabHighSpanHz = 18000.0f;
constexpr float kCabLowestHighHz = 2000.0f;
constexpr float kCabHighDampingSpan = 0.8f;

Stereo saturate(Stereo input, float limit, float cubic) {
    const Stereo limited = hardClip(input, limit);
    return limited - cubic * (limited * limited * limited);
}

int combFrames(float exactFrames) {
    return exactFrames > 1.5f ? static_cast<int>(exactFrames + 0.5f) : 1;
}

} // namespace

inline Stereo AmpSimulator::PreampStage::process(Stereo input, float servoCoefficient, float lowpassCoefficient) {
    const Stereo centred = saturate(input, kCubicLimit, kFullCubic) - servo;
    servo += centred * servoCoefficient;
    return lowpass.lowpass(centred, lowpassCoefficient);
}

inline Stereo AmpSimulator::ToneStack::process(Stereo input) {
    const Stereo lows = bass.lowpass(input, bassCoefficient);
    mid.band += (input - mid.band - mid.low) * midCoefficient;
    mid.low += mid.band * midCoefficient;
    treble.band += (input - treble.band - treble.low + bassGain * lows + midGain * mid.band) * trebleCoefficient;
    treble.low += treble.band * trebleCoefficient;
    return treble.low;
}

AmpSimulator::AmpSimulator(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kCabLowFreq);
}

void AmpSimulator::prepare() {
    firstStage = {kFirstServoAtRest, {}};
    secondStage = {kSecondServoAtRest, {}};
    topFilter = {};
    dcBlocker = {};
    toneStack = {};
    cabinet.prepare(sampleRate);
    dcCoefficient = onePoleCoefficientOverRate(kDcBlockHz);
    topCoefficient = std::min(onePoleCoefficientOverRate(kTopBoostHz), kLargestUnityGainOnePole);

    reapplyParameters();
    snapRamps(driveGain, topBoost, pregain, cubic, outputGain, lowpassCoefficient);
    bias.current = kLeastBias;
    updateMakeup();
    updateClipLimit();
    rampedInLastBlock = false;
}

float AmpSimulator::coefficientAt(float frequencyHz, float damping) const {
    return chamberlinCoefficient(Fendrel::Dsp::kTwoPi * (frequencyHz / sampleRate), damping);
}

void AmpSimulator::applyParameter(int index, float value) {
    // Writing a target, even the one already reached, holds the tail for a block.
    armRamps();
    const float squared = value * value;
    switch (index) {
    case kDrive:
    case kSoftClip:
        applyDrive();
        break;
    case kTopBoost:
        topBoost.target = kMostTopBoost * squared;
        break;
    case kBias:
        bias.target = kLeastBias + (1.0f - kLeastBias) * value;
        break;
    case kBass: {
        // The lower half is a rising low cut, the upper half a shelf.
        const float cut = 0.5f - value;
        toneStack.bassGain = cut >= 0.0f ? -1.0f : kToneGainSpan * squared - 1.0f;
        toneStack.bassCoefficient =
            onePoleCoefficientOverRate(cut >= 0.0f ? cut * cut * kBassCutSpanHz + kLowestBassCutHz : kBassShelfHz);
        break;
    }
    case kMid:
        toneStack.midGain = kToneGainSpan * squared - 1.0f;
        break;
    case kMidFreq:
        toneStack.midCoefficient = coefficientAt(kMidFreqType.toPlain(value), 1.0f);
        break;
    case kTreble:
        toneStack.trebleCoefficient = coefficientAt(kTrebleSpanHz * squared + kLowestTrebleHz, 1.0f);
        break;
    case kOutput:
    case kCabTrim:
        outputGain.target =
            std::exp((getParameter(kOutput) - 0.5f) * kOutputLogSpan) * getParameter(kCabTrim) * kOutputLevel;
        break;
    case kCabModel:
        loadModel(kModelType.toStep(value));
        break;
    case kStereo:
        stereo = kModeType.toStep(value) != 0;
        break;
    default:
        applyCabinetParameter(index, value);
    }
}

void AmpSimulator::applyCabinetParameter(int index, float value) {
    const float squared = value * value;
    switch (index) {
    case kCabLowFreq:
        cabinet.lowCut.coefficient = onePoleCoefficientOverRate(kCabLowSpanHz * squared + kCabLowestLowHz);
        break;
    case kCabLowQ:
        cabinet.lowCut.damping = kCabMostDamping - kCabDampingSpan * value;
        break;
    case kCabMidFreq:
        tuneCabinetMid();
        break;
    case kCabMidQ:
        cabinet.mid.damping = kCabMostDamping - kCabDampingSpan * value;
        tuneCabinetMid();
        break;
    case kCabMidGain:
        cabinet.midGain = kCabGainSpan * squared - kCabLeastGain;
        break;
    case kCabMidShelf:
        cabinet.shelfGain = kCabGainSpan * squared - kCabLeastGain;
        break;
    case kCabComb1:
    case kCabComb2: {
        const float size = 1.0f - getParameter(kCabComb1);
        const float frames = size * size * sampleRate * SpeakerCabinet::kLongestCombSeconds;
        cabinet.firstCombFrames = combFrames(frames);
        cabinet.secondCombFrames = combFrames(frames * (1.0f - getParameter(kCabComb2)));
        break;
    }
    case kCabCombMix:
        cabinet.combMix = value - 0.5f;
        break;
    case kCabHighFreq:
    case kCabHighQ: {
        const float height = getParameter(kCabHighFreq);
        cabinet.highCut.damping = 1.0f - kCabHighDampingSpan * getParameter(kCabHighQ);
        cabinet.highCut.coefficient =
            coefficientAt(kCabHighSpanHz * (height * height) + kCabLowestHighHz, cabinet.highCut.damping);
        break;
    }
    }
}

// Soft Clip moves the drive from the power stage to the preamp.
void AmpSimulator::applyDrive() {
    const float drive = getParameter(kDrive);
    const float softClip = getParameter(kSoftClip);
    const float preampDrive = (2.0f * softClip - softClip * softClip) * drive;
    const float openness = 1.0f - preampDrive;
    driveGain.target = kPreampGainSpan * preampDrive * preampDrive + kLeastPreampGain;
    lowpassCoefficient.target =
        std::min(onePoleCoefficientOverRate(openness * openness * kPreampLowpassSpanHz + kLowestPreampLowpassHz),
                 kLargestUnityGainOnePole);

    const float powerDrive = (1.0f - 0.5f * softClip) * drive;
    powerStageClips = powerDrive > kLeastClippingPowerDrive;
    cubic.target = kFullCubic * powerDrive;
    pregain.target = kPowerGainSpan * powerDrive * powerDrive + kLeastPowerGain;
}

void AmpSimulator::tuneCabinetMid() {
    // At low sample rates the corner can pass half the rate. The two-integrator filter runs away once k^2 + 2 k d
    // reaches 4, which with the most damping is already at k = 0.83: the coefficient is held just inside that point.
    const float largest = largestStableCoefficient(cabinet.mid.damping);
    const float position = getParameter(kCabMidFreq);
    cabinet.mid.coefficient =
        std::min(onePoleCoefficientOverRate(kCabMidSpanHz * (position * position) + kCabLowestMidHz), largest);
}

void AmpSimulator::loadModel(int model) {
    int index = kCabLowFreq;
    for (const float value : Fendrel::Dsp::clampedEntry(kModels, model))
        setParameter(index++, value);
    outputGain.snap();
}

inline void AmpSimulator::updateMakeup() {
    makeup = driveGain.current > kMakeupBelowGain ? 1.0f : kMakeupLevel / (driveGain.current * driveGain.current);
}

// Without a clip, what is left of a cubic still on its way to 0 would fold over and burst: until it arrives the
// input is held at the cubic's turning point, the largest input whose output still rises.
void AmpSimulator::updateClipLimit() {
    if (powerStageClips)
        clipLimit = kCubicLimit;
    else if (cubic.isMoving())
        clipLimit = std::min(kNoLimit, 1.0f / std::sqrt(3.0f * std::max(cubic.current, cubic.target)));
    else
        clipLimit = kNoLimit;
}

inline Stereo AmpSimulator::amplify(Stereo input) {
    const float gain = driveGain.current;
    const float biasNow = bias.glide(kBiasGlide, rampFactor);
    const Stereo driven = 2.0f * input * gain + firstStage.servo - (2.0f + firstStage.servo) * biasNow;
    const Stereo first = firstStage.process(driven, dcCoefficient, lowpassCoefficient.current);
    topFilter.band += (first - topFilter.band - topFilter.low) * topCoefficient;
    topFilter.low += topFilter.band * topCoefficient;
    const Stereo boosted = topBoost.current * topFilter.band + first;
    const Stereo second =
        secondStage.process(boosted * gain - kSecondStageOffset, dcCoefficient, lowpassCoefficient.current);
    const Stereo powered = saturate(makeup * pregain.current * second, clipLimit, cubic.current);
    return dcBlocker.highpass(powered, dcCoefficient) + kAntiDenormal;
}

void AmpSimulator::processBlock(const StereoBlock& block) {
    const bool held = rampsHoldTail(rampedInLastBlock);
    if (tailHasEnded(block) && !held)
        return;

    const bool ramping = beginRamps(driveGain, topBoost, pregain, cubic, outputGain, lowpassCoefficient);
    rampedInLastBlock = ramping;
    updateMakeup();
    updateClipLimit();
    const float* const inRight = stereo ? block.inRight : block.inLeft;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (ramping) {
            advanceRamps(driveGain, topBoost, pregain, cubic, outputGain, lowpassCoefficient);
            updateMakeup();
        }
        const Stereo amplified = amplify({block.inLeft[frame], inRight[frame]});
        const Stereo output = cabinet.process(toneStack.process(amplified)) * outputGain.current;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

} // namespace Nimb::T7M
