#include "effects-library/dynamics/Maximizer.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

TEST(Maximizer, DelaysByItsLookAhead) {
    // At 0.680136025, 20 ms times the square of the position is 407.99998 frames: 50 chunks of 8.
    for (const auto& [lookAhead, frames] :
         {std::pair{0.0f, 8u}, {0.1f, 8u}, {0.35f, 104u}, {1.0f, 880u}, {0.680136025f, 400u}}) {
        EffectRig rig("@T7Maximizer");
        rig.set("LookAhead", lookAhead);
        rig.processSilence(2100);
        EXPECT_EQ(peakIndex(rig.process(impulse(1000, 0.01f)).left), frames);
    }
}

TEST(Maximizer, NeverExceedsTheCeiling) {
    const Signal inputs[] = {sine(8000, 997.0, kRate), noise(8000), impulse(8000, 1.0f, 1000)};
    for (const float lookAhead : {0.0f, 0.1f, 0.35f, 1.0f}) {
        for (const float thresholdAndRelease : {0.0f, 0.5f}) {
            for (const Signal& input : inputs) {
                EffectRig rig("@T7Maximizer");
                rig.load(
                    {{"LookAhead", lookAhead}, {"Threshold", thresholdAndRelease}, {"Release", thresholdAndRelease}});
                const float highest = peak(rig.process(input).left);
                EXPECT_LE(highest, 0.5568f) << lookAhead;
                EXPECT_GT(highest, 0.55f) << lookAhead;
            }
        }
    }
}

TEST(Maximizer, HoldsBackAReleasingSoftKneeOnlyAtTheCeiling) {
    // The look-ahead of 8 frames lets the gain of 1/5 for the driven peak of 4 release before the peak leaves.
    EffectRig rig("@T7Maximizer");
    rig.load({{"Threshold", 1.0f}, {"Ceiling", 1.0f}, {"Release", 0.0f}, {"Knee", 1.0f}});
    const float highest = peak(rig.process(impulse(100, 2.0f)).left);
    EXPECT_NEAR(highest,
                4.0f * (0.2f + 0.8f * (1.0f - std::pow(1.0f + std::expm1(-std::exp(4.5f) / 44100.0f), 8.0f))) * 0.99f,
                1e-4f);
    EXPECT_LT(highest, 0.99f);
}

TEST(Maximizer, MeetsAPeakAlongItsCurveAndReleasesAfterAZeroCrossing) {
    EffectRig rig("@T7Maximizer");
    rig.load({{"LookAhead", 1.0f}, {"Threshold", 1.0f}, {"Ceiling", 1.0f}, {"Release", 0.0f}});
    // The peak ends the tenth chunk of 110 frames, and needs a gain of one half.
    Signal input = constant(6000, 0.1f);
    input[1099] = 1.0f;
    const Signal output = rig.process(input).left;
    const auto gainAt = [&](std::size_t frame) { return output[frame] / 0.198f; };
    EXPECT_NEAR(gainAt(1098), 1.0f, 1e-3f);
    EXPECT_NEAR(gainAt(1098 + 110), 1.0f - 0.5f * 0.0554f, 1e-3f);
    EXPECT_NEAR(gainAt(1098 + 440), 1.0f - 0.5f * 0.6064f, 1e-3f);
    EXPECT_NEAR(gainAt(5999), 0.5f, 1e-3f);
    EXPECT_NEAR(rig.query(kGainReductionQuery), -0.0602f, 1e-3f);
    EXPECT_NEAR(rig.process(constant(6000, -0.1f)).left.back(), -0.198f, 1e-3f);
}

TEST(Maximizer, AppliesItsDriveItsKneeAndTheMonoBass) {
    EffectRig rig("@T7Maximizer");
    rig.load({{"Threshold", 1.0f}, {"Ceiling", 1.0f}});
    const Signal bass = sine(22050, 50.0, kRate, 0.1f);
    EXPECT_NEAR(peak(rig.process(bass).left), 0.198f, 1e-4f);

    rig.load({{"LowMono", 1.0f}});
    EXPECT_NEAR(peak(lastFrames(rig.process(bass, Signal(bass.size())).right, 2000)), 0.099f, 0.002f);
    rig.load({{"Knee", 1.0f}});
    EXPECT_NEAR(rig.process(constant(1000, 0.5f)).left.back(), 0.495f, 1e-3f);
}

TEST(Maximizer, DrivesAndCeilsByNaturalExponentialsOfItsKnobs) {
    // Set before the start, the drive and the ceiling stand at their values. A centred input driven to 0.2 passes the
    // fast limiter at a gain of 1 between them: each frame is (l + l) e^((1 - T) 4.60517), times
    // e^((1 - C) -2.3026) 0.99.
    for (const auto& [threshold, ceiling] : {std::pair{0.1f, 0.3f}, {0.35f, 0.6f}, {0.7f, 0.15f}, {0.9f, 0.85f}}) {
        EffectRig rig("@T7Maximizer");
        rig.set("LookAhead", 0.0f);
        rig.set("Threshold", threshold);
        rig.set("Ceiling", ceiling);
        rig.init();
        const float drive = std::exp((1.0f - threshold) * 4.60517f);
        const float level = std::exp((1.0f - ceiling) * -2.3026f) * 0.99f;
        const float input = 0.1f / drive;
        const float out = rig.process(constant(2000, input)).left.back();
        EXPECT_EQ(out, (input + input) * drive * (1.0f * level)) << threshold << " " << ceiling;
    }
}

TEST(Maximizer, DrivesEachSideBeforeItTakesTheSumAndTheSide) {
    // Without limiting, each side leaves eight frames late as (a + b) +/- h, with a and b the driven sides and h the
    // high-passed side a - b (at 1 Hz with Low Mono at the bottom), times the ceiling.
    struct Case {
        float threshold, left, right;
    };
    for (const Case& test : {Case{0.9f, 0.05f, 0.03f}, Case{0.6f, 0.011f, -0.007f}, Case{0.75f, -0.02f, 0.013f}}) {
        EffectRig rig("@T7Maximizer");
        rig.load({{"LookAhead", 0.0f}, {"Threshold", test.threshold}, {"Ceiling", 1.0f}, {"LowMono", 0.0f}});
        const float drive = std::exp((1.0f - test.threshold) * 4.60517f);
        const float ceiling = std::exp((1.0f - 1.0f) * -2.3026f) * 0.99f;
        const float coefficient = onePoleCoefficient(1.0f / static_cast<float>(kRate));
        constexpr std::size_t kFrames = 600;
        const StereoSignal out = rig.process(constant(kFrames, test.left), constant(kFrames, test.right));
        float low = 0.0f;
        float band = 0.0f;
        for (std::size_t frame = 0; frame + 8 < kFrames; ++frame) {
            const float a = test.left * drive;
            const float b = test.right * drive;
            const float side = a - b;
            low += (side + 1e-8f - low) * coefficient;
            const float h = side - (band + low);
            band += coefficient * h;
            ASSERT_EQ(out.left[frame + 8], ((a + b) + h) * (1.0f * ceiling)) << test.threshold << " " << frame;
            ASSERT_EQ(out.right[frame + 8], ((a + b) - h) * (1.0f * ceiling)) << test.threshold << " " << frame;
        }
    }
}

TEST(Maximizer, ObeysEachCommandOnce) {
    EffectRig rig("@T7Maximizer");
    EXPECT_EQ(rig.query<int>(kLatencyQuery), 104);
    rig.set("LookAhead", 1.0f);
    EXPECT_TRUE(rig.effect().handleCommand(kFixLatencyCommand, nullptr, 0));
    EXPECT_EQ(rig.query<int>(kLatencyQuery), 880);

    EXPECT_TRUE(rig.effect().handleCommand(kLimiterCommand, nullptr, 0));
    EXPECT_EQ(rig.text("Threshold"), "0.0 dB");
    EXPECT_EQ(rig.get("Threshold"), 0.25f);
    EXPECT_EQ(rig.get("Ceiling"), 1.0f);
    EXPECT_EQ(EffectRig("@T7Maximizer").text("Ceiling"), "-5.0 dB FS");
    rig.load({{"Threshold", 0.5f}});
    rig.effect().handleCommand(kLimiterCommand, nullptr, 0);
    EXPECT_NEAR(decibels(rig.process(constant(2000, 0.1f)).left.back()), -20.0 + 12.0 - 0.1, 0.01);
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.92f, 1e-3f);
}

TEST(SafetyLimiter, LeavesWhatFitsAndAnticipatesAPeak) {
    EffectRig rig("@T7SafetyLimiter");
    const Signal fitting = noise(4000, 0.989f);
    EXPECT_EQ(largestDifference(rig.process(fitting).left, fitting), 0.0f);

    const StereoSignal output = rig.process(impulse(128, 2.0f, 100), constant(128, 0.5f));
    EXPECT_FLOAT_EQ(output.left[100], 2.0f / 2.01f);
    // The attack's time constant is 139.5 frames.
    EXPECT_NEAR(output.right[50], 0.5f / (2.01f * std::exp(-50.0f / 139.46f)), 1e-4f);
}

TEST(SafetyLimiter, HoldsASteadyOverloadAtTheShortestRelease) {
    EffectRig rig("@T7SafetyLimiter");
    rig.load({{"Release", 0.0f}});
    EXPECT_EQ(peak(rig.process(constant(1000, 0.0f), constant(1000, 2.0f)).right), 1.0f);
    EXPECT_EQ(rig.process(constant(1000, 0.5f)).left.back(), 0.5f);
}

TEST(SafetyLimiter, ReleasesBelowTheEnvelopeAndHoldsOnlyWhatWouldPassFullScale) {
    EffectRig rig("@T7SafetyLimiter");
    rig.load({{"Attack", 0.0f}, {"Release", 0.0f}});
    const float released = 2.01f + (0.99f - 2.01f) * (1.0f - std::exp(-1.0f / 44.1f));
    // The second frame's envelope, 1.99, lies above the released level; the frame itself lies below it.
    const Signal quieter = rig.process(Signal{2.0f, 1.98f}, Signal(2)).left;
    EXPECT_FLOAT_EQ(quieter[1], 1.98f / released);
    // Here the frame itself lies above the released level, and is held at full scale.
    const Signal louder = rig.process(Signal{2.0f, 1.995f}, Signal(2)).left;
    EXPECT_EQ(louder[1], 1.0f);
}

} // namespace

} // namespace Nimb::T7M
