#include "effects-library/distortion/lofi/profiled/SaturationStage.h"

namespace Nimb::T7M {

void SaturationStage::setSoftness(float value) {
    const bool isHard = value < 0.01f;
    softness = value;
    kneeWidth = isHard ? 0.0f : value * value;
    kneeCurvature = isHard ? 0.0f : 0.25f / kneeWidth;
}

void SaturationStage::aimGains(float masterDrive) {
    const float drive = masterDrive * settings.drive;
    const auto cubicGain = [](float amount) { return 1.0f + 1200.0f * amount * amount * amount; };
    const bool isWrapped = settings.character == Character::wrapped;
    inputGain.target = isWrapped ? 1.0f + 50.0f * drive : cubicGain(drive);
    rightInputGain.target = isWrapped ? inputGain.target : cubicGain(1.05f * drive);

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
