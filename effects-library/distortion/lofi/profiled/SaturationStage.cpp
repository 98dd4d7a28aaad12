#include "effects-library/distortion/lofi/profiled/SaturationStage.h"

namespace Nimb::T7M {
namespace {

/// Below this softness the knee is a hard corner.
constexpr float kHardBelow = 0.01f;
/// A parabola of curvature 1/(4 w) over a knee of width 2 w turns the slope from 1 to 0 without a corner.
constexpr float kKneeCurvatureScale = 0.25f;
/// The input gain rises with the cube of the drive to 1201; the wrapped character's straight to 51.
constexpr float kCubicGainSpan = 1200.0f;
constexpr float kWrappedGainSpan = 50.0f;
/// The sine character's right channel is driven this much harder when it runs in stereo.
constexpr float kRightDriveScale = 1.05f;

} // namespace

void SaturationStage::setSoftness(float value) {
    const bool isHard = value < kHardBelow;
    softness = value;
    kneeWidth = isHard ? 0.0f : value * value;
    kneeCurvature = isHard ? 0.0f : kKneeCurvatureScale / kneeWidth;
}

void SaturationStage::aimGains(float masterDrive) {
    const float drive = masterDrive * settings.drive;
    const auto cubicGain = [](float amount) { return 1.0f + kCubicGainSpan * amount * amount * amount; };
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
