#include "effects-library/distortion/drives/TubeDrive.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::Stereo;

const kvParameterTypeFloat kHeadroomType(-30.0f, 0.0f, "dB", "%+.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Drive", .type = &kvTypePercent},
    {.id = "Headroom", .type = &kHeadroomType, .defaultValue = 0.5f},
    {.id = "Saturation", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == TubeDrive::kParameterCount);

constexpr float kLeastDrive = 0.072f;
constexpr float kCurveAtSilence = -0.21891f;
/// The tube's working point: the curve is read this far below the signal, which makes it asymmetric.
constexpr float kTubeBias = 0.22f;

/// The headroom gain is 24 e^(2 - 4 h): e^2 either way of 24.
constexpr float kHeadroomGainScale = 24.0f;
constexpr float kHeadroomLogReach = 2.0f;
constexpr float kHeadroomLogSpan = 4.0f;
/// Below this drive the makeup falls as its inverse, above it as its logarithm. The two meet at 1.5.
constexpr float kQuietDriveBelow = 0.1f;
constexpr float kQuietCompensation = 0.15f;
constexpr float kLoudCompensation = 0.5f;
/// About ln 100: Output reaches 20 dB either way of its centre.
constexpr float kLogOutputRange = 4.6f;
/// About 20 / 3: the output gain over the headroom gain.
constexpr float kOutputGainScale = 6.66667f;
/// Saturation moves the emphasis corner from e^9.9, about 20 kHz, down to e^5.52, about 250 Hz.
constexpr float kHighestLogCorner = 9.9f;
constexpr float kLogCornerSpan = 4.38f;
constexpr float kDcRate = 250.0f;
/// The emphasised band goes in at three times, and the tone filter takes three quarters of the output.
constexpr float kEmphasisGain = 3.0f;
constexpr float kToneShare = 0.75f;

Stereo tubeCurve(Stereo input) {
    const Stereo biased = Fendrel::Dsp::hardClip(input - kTubeBias, 2.0f);
    const Stereo squared = biased * biased;
    const Stereo cubed = squared * biased;
    return biased - 0.1025f * cubed + 0.002914f * (cubed * squared);
}

} // namespace

TubeDrive::TubeDrive(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void TubeDrive::prepare() {
    emphasis = tone = {};
    reapplyParameters();
    comeToRest();
}

void TubeDrive::comeToRest() {
    snapRamps(drive, outputGain, emphasisCoefficient, toneCoefficient);
    dcBlocker.low = kCurveAtSilence;
}

void TubeDrive::setParameter(int index, float value) {
    if (index < 0 || index >= kParameterCount || value != getParameter(index))
        T7Effect::setParameter(index, value);
    else
        applyParameter(index, value);
}

void TubeDrive::applyParameter(int index, float value) {
    if (index == kSaturation)
        applySaturation(value);
    else
        applyGains();
}

// The output gain makes up for the headroom in full, and for the drive in part.
void TubeDrive::applyGains() {
    const float amount = getParameter(kDrive);
    const float headroom = getParameter(kHeadroom);
    const float headroomGain = kHeadroomGainScale * std::exp(kHeadroomLogReach - kHeadroomLogSpan * headroom);
    const float fullDrive = (amount * amount + 0.5f) * amount + kLeastDrive;
    drive.target = ((fullDrive - kLeastDrive) * 2.0f * headroom + kLeastDrive) * headroomGain;

    const float compensation =
        fullDrive < kQuietDriveBelow ? kQuietCompensation / fullDrive : kLoudCompensation - std::log10(fullDrive);
    outputGain.target =
        std::exp((getParameter(kOutput) - 0.5f) * kLogOutputRange) * (kOutputGainScale / headroomGain) * compensation;
}

// The tone filter follows the emphasis, so that the two nearly cancel for a quiet signal.
void TubeDrive::applySaturation(float value) {
    const float corner = onePoleCoefficientOverRate(std::exp(kHighestLogCorner - kLogCornerSpan * value));
    emphasisCoefficient.target = corner;
    const float squared = corner * corner;
    toneCoefficient.target =
        (squared * squared + 0.25f - 0.862f * (squared * corner) + 0.4452f * squared + 0.1599f * corner) * corner;
}

void TubeDrive::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    const float dcCoefficient = kDcRate / sampleRate;
    beginRamps(drive, outputGain, emphasisCoefficient, toneCoefficient);
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input = Stereo(block.inLeft[frame], block.inRight[frame]) + kAntiDenormal;
        const Stereo emphasised = input + kEmphasisGain * emphasis.highpass(input, emphasisCoefficient.current);
        const Stereo saturated =
            dcBlocker.highpass(tubeCurve(emphasised * drive.current), dcCoefficient) * outputGain.current;
        const Stereo output = blend(saturated, tone.lowpass(saturated, toneCoefficient.current), kToneShare);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        advanceRamps(drive, outputGain, emphasisCoefficient, toneCoefficient);
    }
}

} // namespace Nimb::T7M
