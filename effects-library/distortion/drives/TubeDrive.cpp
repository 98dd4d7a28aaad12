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

Stereo tubeCurve(Stereo input) {
    const Stereo biased = Fendrel::Dsp::hardClip(input - 0.22f, 2.0f);
    const Stereo squared = biased * biased;
    return biased + (0.002914f * squared - 0.1025f) * squared * biased;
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
    const float headroomGain = 24.0f * std::exp(2.0f - 4.0f * headroom);
    const float addedDrive = (amount * amount + 0.5f) * amount;
    drive.target = (2.0f * headroom * addedDrive + kLeastDrive) * headroomGain;

    const float fullDrive = addedDrive + kLeastDrive;
    const float compensation = fullDrive < 0.1f ? 0.15f / fullDrive : 0.5f - std::log10(fullDrive);
    outputGain.target = std::exp(4.6f * (getParameter(kOutput) - 0.5f)) * (6.66667f / headroomGain) * compensation;
}

// The tone filter follows the emphasis, so that the two nearly cancel for a quiet signal.
void TubeDrive::applySaturation(float value) {
    const float corner = onePoleCoefficientAt(std::exp(9.9f - 4.38f * value));
    emphasisCoefficient.target = corner;
    toneCoefficient.target = ((((corner - 0.862f) * corner + 0.4452f) * corner + 0.1599f) * corner + 0.25f) * corner;
}

void TubeDrive::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    const float dcCoefficient = 250.0f * inverseSampleRate;
    beginRamps(drive, outputGain, emphasisCoefficient, toneCoefficient);
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input = Stereo(block.inLeft[frame], block.inRight[frame]) + kAntiDenormal;
        const Stereo emphasised = input + 3.0f * emphasis.highpass(input, emphasisCoefficient.current);
        const Stereo saturated =
            dcBlocker.highpass(tubeCurve(emphasised * drive.current), dcCoefficient) * outputGain.current;
        const Stereo output = blend(saturated, tone.lowpass(saturated, toneCoefficient.current), 0.75f);
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        advanceRamps(drive, outputGain, emphasisCoefficient, toneCoefficient);
    }
}

} // namespace Nimb::T7M
