#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

/// The second half of a second's answer to a sine.
Signal steadyAnswer(EffectRig& rig, double hz, float amplitude) {
    const Signal output = rig.process(sine(44100, hz, kRate, amplitude)).left;
    return {output.begin() + 22050, output.end()};
}

double harmonicRatio(SignalView signal, double hz, int harmonic) {
    return amplitudeAt(signal, harmonic * hz, kRate) / amplitudeAt(signal, hz, kRate);
}

TEST(Distortion, ClipsToASquareWhoseLevelFollowsTheMode) {
    // Clipped at 0.25, which Wrap folds to 0.032; the output gain is 2 at a threshold of 0 dB.
    for (const auto& [mode, level] : {std::pair{0.0f, 0.25}, std::pair{1.0f, 0.0317}}) {
        EffectRig rig("@T7Distortion");
        rig.load({{"Mode", mode}, {"Drive", 1.0f}, {"Headroom", 1.0f}});
        const double expected = 2.0 * level * 4.0 / Fendrel::Dsp::kPi;
        EXPECT_NEAR(amplitudeAt(steadyAnswer(rig, 100.0, 0.5f), 100.0, kRate), expected, 0.05 * expected);
    }
}

TEST(Distortion, EdgeAddsEvenHarmonicsAndStartsWithoutAThump) {
    EffectRig rig("@T7Distortion");
    EXPECT_LT(harmonicRatio(steadyAnswer(rig, 200.0, 0.1f), 200.0, 2), 0.002);
    for (const float mode : {0.0f, 0.5f, 1.0f}) {
        rig.load({{"Mode", mode}, {"Bias", 0.8f}, {"Stereo", 1.0f}});
        EXPECT_LT(peak(rig.processSilence(2000).left), 1e-5f) << mode;
        const StereoSignal output = rig.process(sine(22050, 200.0, kRate, 0.1f));
        EXPECT_EQ(largestDifference(output.left, output.right), 0.0f) << mode;
        EXPECT_GT(harmonicRatio(output.left, 200.0, 2), 0.05) << mode;
    }
}

TEST(Distortion, SumsTheChannelsUnlessStereoAndIsDryAtMixZero) {
    const Signal tone = sine(4000, 200.0, kRate, 0.5f);
    const Signal silence(4000);
    EffectRig rig("@T7Distortion");
    const StereoSignal mono = rig.process(tone, silence);
    EXPECT_LT(largestDifference(mono.left, mono.right), 1e-6f);
    rig.load({{"Stereo", 1.0f}});
    EXPECT_LT(peak(rig.process(tone, silence).right), 1e-5f);
    rig.load({{"Mix", 0.0f}});
    EXPECT_EQ(largestDifference(rig.process(tone).left, tone), 0.0f);
}

TEST(Distortion, HoldsItsTailOpenUntilTheRampsHaveArrived) {
    EffectRig rig("@T7Distortion");
    rig.set("Mode", 1.0f);
    rig.set("Drive", 1.0f);
    int blocks = 0;
    while (blocks < 1000 && !rig.tailEndsWithNextBlock())
        ++blocks;
    EXPECT_GT(blocks, 100);
    EXPECT_LT(blocks, 300);
}

TEST(TubeDrive, PassesAQuietSignalAtTheOutputLevelWhateverTheHeadroom) {
    // 6.667 x 0.15 = 1, times the slope of the curve at its bias.
    for (const float headroom : {0.0f, 0.5f, 1.0f}) {
        EffectRig rig("@T7TubeDrive");
        rig.load({{"Headroom", headroom}, {"Saturation", 0.0f}, {"Output", 1.0f}});
        EXPECT_LT(peak(rig.processSilence(1000).left), 1e-3f);
        const double gain = amplitudeAt(steadyAnswer(rig, 400.0, 0.002f), 400.0, kRate) / 0.002;
        EXPECT_NEAR(gain, 0.985 * std::exp(2.3), 0.15) << headroom;
    }
}

TEST(TubeDrive, AddsEvenHarmonicsAndBoundsAHugeSignal) {
    EffectRig rig("@T7TubeDrive");
    EXPECT_GT(harmonicRatio(steadyAnswer(rig, 200.0, 0.4f), 200.0, 2), 0.01);
    // A square of 1.273, times the output gain of 0.579.
    const double fundamental = amplitudeAt(steadyAnswer(rig, 200.0, 1000.0f), 200.0, kRate);
    EXPECT_NEAR(fundamental, 1.273 * 0.579 * 4.0 / Fendrel::Dsp::kPi, 0.1);
}

} // namespace
} // namespace Nimb::T7M
