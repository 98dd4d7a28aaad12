#include "effects-library/pitch/shifters/PitchShifter.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

float shiftValue(float semitones) {
    return semitones / 48.0f + 0.5f;
}

TEST(AveragingRing, ReadsTwiceTheMeanOfItsWindowAcrossTheWrap) {
    AveragingRing<float> ring;
    ring.allocateSilent(9);
    for (int newest = 1; newest <= 30; ++newest) {
        ring.push(static_cast<float>(newest));
        if (newest > 5) {
            EXPECT_FLOAT_EQ(ring.readAveraged(2.25f, 0.5f), 2.0f * (newest - 2.5f));
            EXPECT_FLOAT_EQ(ring.readAveraged(2.75f, 0.5f), 2.0f * (newest - 3.0f));
        }
    }
}

TEST(PitchShifter, OnlyAveragesWithoutAShift) {
    EffectRig rig("@T7PitchShifter");
    const Signal input = noise(5000);
    const StereoSignal output = rig.process(input, Signal(input.size()));
    for (std::size_t frame = 1; frame < input.size(); ++frame)
        ASSERT_NEAR(output.left[frame], 0.75f * input[frame] + 0.25f * input[frame - 1], 1e-6f);
    EXPECT_EQ(peak(output.right), 0.0f);
}

TEST(PitchShifter, TransposesAToneInEveryMode) {
    for (const float mode : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        for (const float semitones : {12.0f, 7.0f, -5.0f, -12.0f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << semitones << " semitones");
            EffectRig rig("@T7PitchShifter");
            rig.load({{"Mode", mode}, {"Shift", shiftValue(semitones)}});
            const Signal output = rig.process(sine(44100, 220.0, kRate, 0.5f)).left;
            const double expected = 220.0 * std::exp2(semitones / 12.0);
            // The ring of "Beats" is too short to splice this tone by whole periods.
            EXPECT_NEAR(toneFrequency(lastFrames(output, 22050), kRate), expected, mode == 0.5f ? 0.1 * expected : 1.0);
            EXPECT_NEAR(peak(lastFrames(output, 22050)), 0.5f, 0.02f);
        }
    }
}

TEST(PitchShifter, NeverSpikesWhenTheShiftMoves) {
    EffectRig rig("@T7PitchShifter");
    for (const float semitones : {0.0f, 2.0f, 24.0f, -5.0f, 24.0f, -24.0f, 5.0f}) {
        rig.set("Shift", shiftValue(semitones));
        EXPECT_LT(peak(rig.process(noise(1000, 0.5f)).left), 0.8f) << semitones;
    }
    const Signal output = rig.process(sine(44100, 220.0, kRate)).left;
    EXPECT_NEAR(toneFrequency(lastFrames(output, 22050), kRate), 293.7, 1.0);
}

TEST(AveragingRing, ClearsALazyRestartFromTheTopABlockAtATime) {
    AveragingRing<Stereo> ring;
    ring.allocate(999);
    for (int frame = 0; frame < 3000; ++frame)
        ring.push(Stereo(1.0f, -1.0f));
    ring.restartLazily(999);
    // 11 frames at once, then 65 for each block of 64: the 1002 frames of ring and guard take 16 blocks.
    int blocks = 0;
    for (; !ring.isClear() && blocks < 100; ++blocks) {
        EXPECT_NE(ring.readAveraged(10.0f, 0.5f).left(), 0.0f) << blocks;
        ring.clearAhead(64);
    }
    EXPECT_EQ(blocks, 16);
    for (float age = 0.0f; age < 999.0f; age += 0.7f)
        ASSERT_EQ(ring.readAveraged(age, 2.0f).right(), 0.0f) << age;
}

TEST(PitchShifter, TakesItsRatioAsAnExponentialAndItsBandOverTheRateAsAProduct) {
    // A ratio of 2^(6.3 / 12) rounds a bit away from e^(6.3 ln 2 / 12), and Bass's band of 175 / 44100 from 175 times
    // 1 / 44100: either moves these frames by a bit.
    for (const auto& [semitones, mode, frame, expected] :
         {std::tuple{6.3f, 0.0f, 456, -0x1.f86054p-2f}, {-5.0f, 0.25f, 137, -0x1.b5202cp-2f}}) {
        EffectRig rig("@T7PitchShifter");
        rig.load({{"Mode", mode}, {"Shift", shiftValue(semitones)}});
        EXPECT_EQ(rig.process(sine(8820, 220.0, kRate, 0.5f)).left[static_cast<std::size_t>(frame)], expected)
            << semitones;
    }
}

TEST(PitchShifter, BringsNoOldSoundBackAfterAChangeOfMode) {
    // A rising tap reads far back into the ring as soon as it is laid out again.
    EffectRig rig("@T7PitchShifter");
    rig.load({{"Shift", shiftValue(7.0f)}});
    rig.process(noise(20000, 0.7f));
    rig.set("Mode", 0.25f);
    const Signal output = rig.processSilence(20000).left;
    // 441 frames fade out what was playing.
    EXPECT_EQ(peak(SignalView(output).subspan(441)), 0.0f);
}

TEST(PitchShifter, ChangesModeByItselfAndForgetsTheOldSound) {
    EffectRig rig("@T7PitchShifter");
    rig.set("Mode", 1.0f);
    const Signal output = rig.process(constant(6615, 0.5f)).left;
    EXPECT_EQ(output[460], 0.0f);
    // The 5295 frames of the new ring and its guard are cleared from the 5th block of 128 on, 11 and then 129 a
    // block, while the output stays silent; it fades back in from the 46th block.
    EXPECT_EQ(output[5759], 0.0f);
    EXPECT_GT(output[5770], 0.0f);
    EXPECT_NEAR(output.back(), 0.5f, 1e-6f);

    rig.load({{"Shift", shiftValue(12.0f)}});
    EXPECT_EQ(peak(rig.processSilence(6000).left), 0.0f);
}

TEST(PitchShifter, IgnoresItsModeInTheReverbMode) {
    EffectRig rig("@T7PitchShifter");
    const auto dips = [&] { return rig.process(constant(8192, 0.5f)).left[460] == 0.0f; };
    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("revb"), nullptr, 0));
    EXPECT_TRUE(dips());
    rig.set("Mode", 0.5f);
    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("nrvb"), nullptr, 0));
    EXPECT_FALSE(dips());
    rig.set("Mode", 0.5f);
    EXPECT_TRUE(dips());
    EXPECT_FALSE(rig.effect().handleCommand(fourCharCode("gain"), nullptr, 0));
}

} // namespace
} // namespace Nimb::T7M
