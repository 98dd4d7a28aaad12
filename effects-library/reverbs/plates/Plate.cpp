#include "effects-library/reverbs/plates/Plate.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

constexpr float kLongestPreDelaySeconds = 0.25f;

/// The published lengths and taps are frames at this rate.
constexpr double kReferenceRate = 29761.0;

struct TankLengths {
    int allpass1;
    int delay1;
    int allpass2;
    int delay2;
};

constexpr int kDiffuserLengths[] = {142, 107, 379, 277};
constexpr TankLengths kTankALengths{672, 4453, 1800, 3720};
constexpr TankLengths kTankBLengths{908, 4217, 2656, 3163};
constexpr int kLeftTaps[] = {266, 2974, 1913, 1996, 1990, 187, 1066};
constexpr int kRightTaps[] = {353, 3627, 1228, 2673, 2111, 335, 121};

} // namespace

Plate::Plate() {
    tankA.allpass2.phase = 0.71f;
    tankB.allpass1.phase = 0.32f;
    tankB.allpass2.phase = 0.9f;
}

void Plate::prepare(float sampleRate) {
    inverseSampleRate = 1.0f / sampleRate;
    const auto scaled = [sampleRate](int frames) {
        return std::max(static_cast<int>(static_cast<double>(sampleRate) * frames / kReferenceRate), 2);
    };
    const auto prepareHalf = [&](TankHalf& half, const TankLengths& lengths) {
        half.allpass1.line.resize(scaled(lengths.allpass1));
        half.delay1.resize(scaled(lengths.delay1));
        half.allpass2.line.resize(scaled(lengths.allpass2));
        half.delay2.resize(scaled(lengths.delay2));
        half.damping.reset();
    };

    preDelayLine.resize(static_cast<int>(kLongestPreDelaySeconds * sampleRate));
    inputFilter.reset();
    for (std::size_t stage = 0; stage < diffusers.size(); ++stage)
        diffusers[stage].resize(scaled(kDiffuserLengths[stage]));
    prepareHalf(tankA, kTankALengths);
    prepareHalf(tankB, kTankBLengths);

    // The published taps count the newest sample as 1.
    const auto ageOfTap = [&](int tap) { return scaled(tap) - 1; };
    std::ranges::transform(kLeftTaps, leftTaps.ages.begin(), ageOfTap);
    std::ranges::transform(kRightTaps, rightTaps.ages.begin(), ageOfTap);
}

void Plate::setPreDelay(float share) {
    preDelayFrames = static_cast<int>(static_cast<float>(preDelayLine.length() - 1) * share);
}

void Plate::setDiffusion(float amount) {
    const float offset = amount - 0.5f;
    inputDiffusion = {0.76f + 0.2f * offset, 0.666f + 0.2f * offset};
    decayDiffusion = {0.707f + 0.1f * offset, 0.571f + 0.1f * offset};
}

void Plate::setDampingLowCut(float frequencyHz) {
    tankA.damping.setLowCut(frequencyHz, inverseSampleRate);
    tankB.damping.setLowCut(frequencyHz, inverseSampleRate);
}

void Plate::setDampingHighCut(float frequencyHz) {
    tankA.damping.setHighCut(frequencyHz, inverseSampleRate);
    tankB.damping.setHighCut(frequencyHz, inverseSampleRate);
}

void Plate::setModulationRate(float frequencyHz) {
    const float increment = frequencyHz * inverseSampleRate;
    tankA.allpass1.increment = increment;
    tankA.allpass2.increment = increment * 1.13f;
    tankB.allpass1.increment = increment * 1.11f;
    tankB.allpass2.increment = increment * 1.17f;
}

} // namespace Nimb::T7M
