#include "effects-library/distortion/drives/BandLimitedSteps.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::kPi;

constexpr int kTaps = BandLimitedSteps::kTaps;
constexpr int kPhases = 64;
constexpr int kLength = kTaps * kPhases;
constexpr int kHalfTaps = kTaps / 2;

/// The impulse at every whole frame, which is at phase 0.
constexpr float kWholeFrameTaps[kTaps + 1] = {0.0f,      -0.00655f, -0.01542f, 0.02656f,  -0.0433f, 0.062f,
                                              -0.07967f, 0.09515f,  0.90813f,  0.08057f,  -0.0738f, 0.05938f,
                                              -0.04232f, 0.02642f,  -0.01575f, -0.00629f, 0.0f};

float hannSinc(int entry) {
    constexpr float kBandwidth = 0.908f;
    const float angle = kPi * (static_cast<float>(entry) - 0.5f * (kLength - 1)) / kPhases;
    return std::sin(kBandwidth * angle) / angle * (0.5f + 0.5f * std::cos(angle / kHalfTaps));
}

/// A Hann-windowed sinc, bent along straight lines to pass through `kWholeFrameTaps`; that leaves the taps of every
/// phase with the same sum. Two zeros follow it, for the interpolation at a lateness of a whole frame.
std::array<float, kLength + 2> makeImpulse() {
    const auto deviation = [](int tap) { return kWholeFrameTaps[tap] - hannSinc(tap * kPhases); };
    std::array<float, kLength + 2> impulse{};
    for (int entry = kLength / 2; entry < kLength; ++entry) {
        // By symmetry, the last entry of a frame equals a whole-frame tap of the first half.
        const int tap = entry / kPhases;
        const float share = static_cast<float>(entry % kPhases) / (kPhases - 1);
        impulse[entry] = hannSinc(entry) + blend(deviation(tap), deviation(kTaps - 1 - tap), share);
        impulse[kLength - 1 - entry] = impulse[entry];
    }
    return impulse;
}

const auto kImpulse = makeImpulse();

} // namespace

void BandLimitedSteps::insertStep(float lateness, float height) {
    const float exactPhase = kPhases * Fendrel::Dsp::clampUnit(lateness);
    const auto phase = static_cast<int>(exactPhase);
    const float fraction = exactPhase - static_cast<float>(phase);
    for (int tap = 0; tap < kTaps; ++tap) {
        const int entry = phase + tap * kPhases;
        pending[(position + tap) % kTaps] += height * blend(kImpulse[entry], kImpulse[entry + 1], fraction);
    }
}

} // namespace Nimb::T7M
