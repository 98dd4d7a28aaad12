#include "effects-library/distortion/lofi/profiled/SaturationStage.h"

namespace Nimb::T7M {
namespace {

/// Below this softness the knee is a hard corner.
constexpr float kHardBelow = 0.01f;
/// The knee a - (a - (1 - w))^2 / (4 w) turns the slope from 1 at 1 - w to 0 at 1 + w without a corner.
constexpr float kKneeScale = 0.25f;
/// The input gain rises with the cube of the drive to 1201; the wrapped character's straight to 51.
constexpr float kCubicGainSpan = 1200.0f;
constexpr float kWrappedGainSpan = 50.0f;
/// Below the threshold the output undoes the input gain only by a 101st root at no compensation, wholly at full.
constexpr float kCompensationRootSpan = 100.0f;
/// The sine character's right channel is driven this much harder when it runs in stereo.
constexpr float kRightDriveScale = 1.05f;

} // namespace

void SaturationStage::setSoftness(float value) {
    softness = value;
    kneeWidth = value * value;
    if (value < kHardBelow) {
        kneeWidth = kneeSquare = kneeSlope = kneeOffset = 0.0f;
        kneeSpan = 1.0f;
        return;
    }
    // The parabola's coefficients, expanded.
    kneeSquare = -kKneeScale / kneeWidth;
    kneeSlope = 0.5f * (1.0f / kneeWidth + 1.0f);
    kneeOffset = kKneeScale * (2.0f - kneeWidth - 1.0f / kneeWidth);
    kneeSpan = 2.0f * kneeWidth + 1.0f;
}

void SaturationStage::setCompensation(float position) {
    const float rest = 1.0f - position;
    settings.compensationRoot = rest * rest * rest * kCompensationRootSpan + 1.0f;
}

void SaturationStage::aimGains(float masterDrive) {
    const float drive = masterDrive * settings.drive;
    const auto cubicGain = [](float amount) { return 1.0f + kCubicGainSpan * (amount * amount * amount); };
    const bool isWrapped = settings.character == Character::wrapped;
    inputGain.target = isWrapped ? 1.0f + kWrappedGainSpan * drive : cubicGain(drive);
    rightInputGain.target = isWrapped ? inputGain.target : cubicGain(kRightDriveScale * drive);

    const float threshold = settings.compensationThreshold;
    float compensation = 1.0f / inputGain.target;
    if (compensation < threshold)
        compensation = threshold * std::pow(compensation / threshold, 1.0f / settings.compensationRoot);
    outputGain.target = compensation * settings.outputVolume;
}

void SaturationStage::snapArrivedGains() {
    constexpr float kArrivalDistance = 1e-6f;
    for (RampedValue* gain : {&inputGain, &rightInputGain, &outputGain}) {
        if (std::abs(gain->target - gain->current) < kArrivalDistance)
            gain->snap();
    }
}

void SaturationStage::glideBias(float coefficient) {
    bias += (settings.bias - bias) * coefficient;
    biasScale = 1.0f / (std::abs(bias) + 1.0f);
}

void SaturationStage::reset() {
    snapRamps(inputGain, rightInputGain, outputGain);
    bias = 0.0f;
    biasScale = 1.0f;
    channels = {};
    previousInput = 0.0f;
}

} // namespace Nimb::T7M
