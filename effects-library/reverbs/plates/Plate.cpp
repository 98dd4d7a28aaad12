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
constexpr std::array kLeftTaps = {266, 2974, 1913, 1996, 1990, 187, 1066};
constexpr std::array kRightTaps = {353, 3627, 1228, 2673, 2111, 335, 121};

/// The diffusers' coefficients at Diffusion 0.5, the first pair's and the second pair's, and how far Diffusion moves
/// them from its one end to the other.
constexpr float kFirstInputDiffusion = 0.76f;
constexpr float kSecondInputDiffusion = 0.666f;
constexpr float kInputDiffusionSpan = 0.2f;
/// Likewise for the tank's allpasses.
constexpr float kFirstDecayDiffusion = 0.707f;
constexpr float kSecondDecayDiffusion = 0.571f;
constexpr float kDecayDiffusionSpan = 0.1f;
/// The four modulated allpasses sway at slightly different rates.
constexpr std::array kSwayRateRatios = {1.0f, 1.13f, 1.11f, 1.17f};

} // namespace

void Plate::prepare(float newSampleRate) {
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / sampleRate;
    // A line, or a tap, takes at least the one frame that it holds, however low the rate.
    const auto scaled = [this](int frames) {
        return std::max(static_cast<int>(static_cast<double>(sampleRate) * frames / kReferenceRate), 1);
    };
    usedFrames = 0;
    const auto addLine = [this](int length) {
        const Line line{usedFrames, usedFrames + length};
        usedFrames = line.end + 1;
        return line;
    };
    const auto prepareHalf = [&](TankHalf& half, const TankLengths& lengths) {
        half.allpass1 = addLine(scaled(lengths.allpass1));
        half.delay1 = addLine(scaled(lengths.delay1));
        half.allpass2 = addLine(scaled(lengths.allpass2));
        half.delay2 = addLine(scaled(lengths.delay2));
        half.damping.reset();
    };

    preDelayLine = addLine(static_cast<int>(kLongestPreDelaySeconds * sampleRate));
    inputFilter.reset();
    for (std::size_t stage = 0; stage < diffusers.size(); ++stage)
        diffusers[stage] = addLine(scaled(kDiffuserLengths[stage]));
    prepareHalf(tankA, kTankALengths);
    prepareHalf(tankB, kTankBLengths);
    slideFrames = usedFrames;
    ring.resize(slideFrames + usedFrames);
    // The ring is silent, so any position will do.
    position = slideFrames;

    const auto longestDelay = [](const Line& line) { return static_cast<float>(line.length() - 1); };
    longestAllpassDelays = {longestDelay(tankA.allpass1), longestDelay(tankA.allpass2), longestDelay(tankB.allpass1),
                            longestDelay(tankB.allpass2)};

    const auto placeTaps = [&](Taps taps, const TankHalf& own, const TankHalf& other) {
        const Line lines[] = {own.delay1,   own.delay1,     own.allpass2, own.delay2,
                              other.delay1, other.allpass2, other.delay2};
        // The published taps count the newest sample as 1.
        for (std::size_t tap = 0; tap < taps.size(); ++tap)
            taps[tap] = lines[tap].start + scaled(taps[tap]) - 1;
        return taps;
    };
    leftTaps = placeTaps(kLeftTaps, tankB, tankA);
    rightTaps = placeTaps(kRightTaps, tankA, tankB);
}

int Plate::slideRing() {
    float* const samples = ring.samples();
    std::copy_n(samples, usedFrames, samples + slideFrames);
    return slideFrames;
}

void Plate::setPreDelay(float share) {
    preDelayFrames = static_cast<int>(static_cast<float>(preDelayLine.length() - 1) * share);
}

void Plate::setDiffusion(float amount) {
    const float offset = amount - 0.5f;
    inputDiffusion = {kFirstInputDiffusion + kInputDiffusionSpan * offset,
                      kSecondInputDiffusion + kInputDiffusionSpan * offset};
    decayDiffusion = {kFirstDecayDiffusion + kDecayDiffusionSpan * offset,
                      kSecondDecayDiffusion + kDecayDiffusionSpan * offset};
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
    phaseIncrements = frequencyHz / sampleRate * Quad::load(kSwayRateRatios.data());
}

} // namespace Nimb::T7M
