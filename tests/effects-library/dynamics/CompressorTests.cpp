/*
 * Checks the compressor's static curve, its timing, its detector and the values it reports, mostly
 * with constant inputs, for which output divided by input is the gain itself. Tolerances are used
 * where a gain must settle, and exact equality where the arithmetic is repeated in single
 * precision. The later tests reach past the rig to the calls that an owning effect makes:
 * frame-by-frame processing and turning values in units into knob positions. Gain and meter state
 * stay in a rig between calls, so the order within a test matters.
 */
#include "effects-library/dynamics/Compressor.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr float kRate = 44100.0f;

// Two seconds of a constant level let the gain settle from wherever the previous call left it. The
// level must be above zero, because the output is divided by it.
double settledGainDb(EffectRig& rig, float level) {
    return decibels(rig.process(constant(88200, level)).left.back() / level);
}

TEST(Compressor, HalvesWhatExceedsTheThresholdInEveryMode) {
    for (const float mode : {0.0f, 0.5f}) {
        EffectRig rig("@T7Compressor");
        rig.set("Mode", mode);
        EXPECT_NEAR(settledGainDb(rig, 0.1f), 0.0, 0.15);
        // By default the gain falls 0.505 dB for each dB above -20 dB. An input of 0.5 is 14 dB
        // above and loses 7.1 dB; full scale is 20 dB above and loses 10.1 dB.
        EXPECT_NEAR(settledGainDb(rig, 0.5f), -7.1, 0.15);
        EXPECT_NEAR(settledGainDb(rig, 1.0f), -10.1, 0.15);
    }
    // The optical detector hears 3 dB more, and half of the reduction g: g = -0.505 (23 + g / 2).
    EffectRig opto("@T7Compressor");
    opto.set("Mode", 1.0f);
    // Solved for g, this is -0.505 x 23 / (1 + 0.505 / 2) = -9.27 dB.
    EXPECT_NEAR(settledGainDb(opto, 1.0f), -9.27, 0.15);
}

TEST(Compressor, LimitsAtFullRatioAndAppliesTheOutputGain) {
    EffectRig rig("@T7Compressor");
    // The threshold knob spans 40 dB up to 0 dB, so 0.75 means -10 dB. The output knob is neutral
    // at 0.5 and also spans 40 dB, so 0.65 adds 6 dB.
    rig.load({{"Ratio", 1.0f}, {"Threshold", 0.75f}, {"Output", 0.65f}});
    EXPECT_NEAR(settledGainDb(rig, 1.0f), -10.0 + 6.0, 0.15);
    EXPECT_EQ(rig.text("Ratio"), "100:1 ");
}

TEST(Compressor, TakesItsOutputGainAsAnExponentialOfItsKnob) {
    // Far below the threshold the gain is 1, so a quiet input comes out times e^((x - 0.5) 4.60517) exactly.
    for (const float output : {0.1f, 0.3f, 0.65f, 0.8f, 0.95f}) {
        EffectRig rig("@T7Compressor");
        rig.load({{"Output", output}});
        EXPECT_EQ(rig.process(constant(64, 1e-4f)).left.back(), std::exp((output - 0.5f) * 4.60517f) * 1.0f * 1e-4f)
            << output;
    }
}

TEST(Compressor, AttacksAtItsRateAndLinksTheChannels) {
    EffectRig rig("@T7Compressor");
    // The loud left channel alone crosses the threshold; the quiet right one shows the shared
    // gain.
    const Signal right = rig.process(constant(2000, 1.0f), constant(2000, 0.01f)).right;
    const float settled = right.back();
    // 44100 x e^-7 is 40 frames, after which 1/e of the way to the settled gain must remain.
    const auto timeConstant = static_cast<std::size_t>(kRate * std::exp(-7.0f));
    EXPECT_NEAR(decibels(settled / 0.01f), -10.1, 0.15);
    EXPECT_NEAR((right[timeConstant - 1] - settled) / (0.01f - settled), std::exp(-1.0f), 0.01f);

    rig.load({{"Attack", 0.0f}});
    EXPECT_NEAR(decibels(rig.process(constant(1, 1.0f)).left[0]), -10.1, 0.15);
}

TEST(Compressor, ReleasesAtItsRate) {
    EffectRig rig("@T7Compressor");
    rig.set("Adapt", 0.0f);
    const float reduced = rig.process(constant(4000, 1.0f)).left.back();
    // 44100 x e^-1.15 is 13963 frames. The quiet input lies far below the threshold, so the gain
    // heads for 1 and has 1/e of the reduction left by then.
    const auto timeConstant = static_cast<std::size_t>(kRate * std::exp(6.7f * 0.5f - 4.5f));
    const float recovered = rig.process(constant(timeConstant, 0.01f)).left.back() / 0.01f;
    EXPECT_NEAR((1.0f - recovered) / (1.0f - reduced), std::exp(-1.0f), 0.01f);
}

TEST(Compressor, TiltsOnlyWhatTheDetectorHears) {
    EffectRig rig("@T7Compressor");
    // A constant is all low frequency, so with LowSens at 0 the detector hears nothing and the
    // usual 7.1 dB of reduction is gone.
    rig.load({{"LowSens", 0.0f}});
    EXPECT_NEAR(settledGainDb(rig, 0.5f), 0.0, 0.05);
    // Four times the level in the detector, at a ratio of 2.
    rig.load({{"LowSens", 1.0f}});
    // Four times the level is 12 dB, and 0.505 x 12 gives 6.1 dB at an input that otherwise sits
    // right at the threshold.
    EXPECT_NEAR(settledGainDb(rig, 0.1f), -6.1, 0.15);

    rig.load({{"LowSens", 0.5f}, {"HighSens", 0.0f}});
    const Signal treble = rig.process(sine(44100, 15000.0, kRate, 0.5f)).left;
    EXPECT_NEAR(peak(lastFrames(treble, 1000)), 0.5f, 0.01f);
}

TEST(Compressor, TheModeOverwritesPunchAndAdapt) {
    EffectRig rig("@T7Compressor");
    // Punch and Adapt are given in the same load as Mode and still lose to it.
    rig.load({{"Mode", 1.0f}, {"Punch", 0.9f}, {"Adapt", 0.9f}});
    EXPECT_EQ(rig.get("Punch"), 0.1f);
    EXPECT_EQ(rig.get("Adapt"), 0.25f);
}

TEST(Compressor, ReportsItsCurveAndItsGainReduction) {
    using Curve = std::array<float, 17>;
    EffectRig rig("@T7Compressor");
    // The last point lies 30 dB above the threshold: 30 - 0.505 x 30 = 14.85.
    EXPECT_NEAR(rig.query<Curve>(fourCharCode("KNEE")).back(), 14.85f, 0.01f);
    const float gain = rig.process(constant(4000, 1.0f)).left.back();
    EXPECT_NEAR(rig.query(kGainReductionQuery), decibels(gain) / 100.0, 1e-4);
    // Asking for the reduction changes it: with no audio in between, the second answer is already
    // halfway back to unity gain. Swapping or adding a query would break these expectations.
    EXPECT_NEAR(rig.query(kGainReductionQuery), decibels((1.0f + gain) / 2.0f) / 100.0, 1e-4);

    rig.load({{"Knee", 0.0f}, {"Ratio", 1.0f}});
    EXPECT_NEAR(rig.query<Curve>(13)[6], -5.6f, 1e-4f);
    EXPECT_EQ(rig.effect().getData(14).size, 0);
}

TEST(Compressor, BuildsItsCurveAndThresholdAsNaturalExponentials) {
    using Curve = std::array<float, 17>;
    // Output levels in dB relative to the threshold at full ratio, for inputs from -18 to 30 dB in
    // steps of 3. The middle row is the hard knee, the rows before it bend early and the rows
    // after it overshoot.
    constexpr float kShapes[5][17] = {
        {-18, -15.5f, -13.1f, -11.1f, -9, -7.3f, -5.6f, -4.2f, -3, -2, -1.3f, -0.7f, -0.4f, -0.2f, 0, 0, 0},
        {-18, -15, -12, -9, -6.3f, -4.2f, -2.7f, -1.4f, -0.6f, -0.2f, 0, 0, 0, 0, 0, 0, 0},
        {-18, -15, -12, -9, -6, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {-18, -15, -12, -9, -6, -3, 0, 2.2f, 3.2f, 3, 2.1f, 1.2f, 0.7f, 0.3f, 0.2f, 0, 0},
        {-18, -15, -12, -9, -6, -3, 0, 1.8f, 2.5f, 2.5f, 2.2f, 2.8f, 4.1f, 6.3f, 9, 12, 15},
    };
    struct Case {
        float knee, ratio, threshold, input;
    };
    // An instant attack moves the gain from 1 all the way to the curve's on the first sample, read from the table
    // by the detector's octave and a quadratic weight inside it. At a knee of 0.04 the step from the first shape's
    // -1.3 dB to the second's 0 dB rounds differently when it is weighed from both ends.
    const Case cases[] = {{0.1f, 0.7f, 0.3f, 0.9f},
                          {0.3f, 0.55f, 0.6f, 0.4f},
                          {0.45f, 0.9f, 0.8f, 0.5f},
                          {0.2f, 0.35f, 0.1f, 1.7f},
                          {0.04f, 0.75f, 0.5f, 0.6f}};
    for (const Case& test : cases) {
        EffectRig rig("@T7Compressor");
        rig.load({{"Knee", test.knee}, {"Ratio", test.ratio}, {"Threshold", test.threshold}, {"Attack", 0.0f}});
        // The factor stays just under 4 so that a knee of 1 still gives row 3 and the read of row
        // + 1 stays inside the table. A knee of 0.45 gives 1.79955: row 1, with 0.79955 of the way
        // to row 2.
        const float position = test.knee * 3.999f;
        const auto row = static_cast<int>(position);
        const float fraction = position - static_cast<float>(row);
        std::array<float, 32> gains{};
        Curve curve{};
        for (int k = 0; k < 17; ++k) {
            const float input = -18.0f + 3.0f * static_cast<float>(k);
            const float shape = kShapes[row][k] + (kShapes[row + 1][k] - kShapes[row][k]) * fraction;
            curve[k] = input + test.ratio * (shape - input);
            // With this factor 6 dB make a gain of 2, so 3 dB double the squared level. One table
            // entry therefore matches one octave of the detected value.
            gains[k] = std::exp((curve[k] - input) * 0.1155245f);
        }
        // The curve ends at entry 16, while the octave can reach 30 and entry 31 is then read. The
        // rest continues the last step's ratio.
        const float step = gains[16] / gains[15];
        for (int k = 17; k < 32; ++k)
            gains[k] = gains[k - 1] * step;
        EXPECT_EQ(rig.query<Curve>(fourCharCode("KNEE")), curve) << test.knee;

        const float detected = test.input * test.input * (std::exp((1.45f - test.threshold) * 9.21034f) * 2.0f);
        // At less than 2 the octave would be negative and index before the table.
        ASSERT_GT(detected, 2.0f);
        const int octave = std::min(std::ilogb(detected) - 1, 30);
        // The scaled value lies from 2 up to 4, so g and the weight run from 1 down to 0. For the
        // last case the detected value is about 4543: octave 11, g 0.891 and weight 0.842 on entry
        // 11.
        const float g = 2.0f - 0.5f * std::ldexp(detected, -octave);
        const float weight = (g * g + g) * 0.5f;
        const float gain = gains[octave + 1] + (gains[octave] - gains[octave + 1]) * weight;
        // The instant step is an attack, so the case has to reduce the gain.
        ASSERT_LT(gain, 1.0f);
        EXPECT_EQ(rig.process(constant(1, test.input)).left[0], 1.0f * (1.0f + (gain - 1.0f) * 1.0f) * test.input)
            << test.knee;
    }
}

TEST(Compressor, WorksFrameByFrameForAnOwner) {
    EffectRig rig("@T7Compressor");
    rig.load({{"Attack", 0.0f}});
    float left = 0.01f;
    float right = 0.01f;
    // The audio is too quiet to be compressed by itself; the reduction comes from the full-scale
    // key. Both samples are overwritten in place, which is why they are set again below.
    rig.as<Compressor>().processStereoSampleKeyed(left, right, 0.0f, 1.0f);
    EXPECT_NEAR(decibels(left / 0.01f), -10.1, 0.15);

    rig.set("Output", 1.0f);
    left = right = 1.0f;
    rig.as<Compressor>().processStereoSample(left, right);
    EXPECT_NEAR(decibels(right), 20.0 - 10.1, 0.15);
}

TEST(Compressor, GivesOwnersThePositionsOfValuesInItsUnits) {
    struct Case {
        Compressor::Parameter parameter;
        float plain;
        float position;
    };
    // The settings of the effects that embed the compressor: each must land on exactly the position it replaced.
    const Case cases[] = {
        {Compressor::kRatio, 100.0f, 1.0f},    {Compressor::kOutput, 0.0f, 0.5f},
        {Compressor::kThreshold, 0.0f, 1.0f},  {Compressor::kKnee, -60.0f, 0.2f},
        {Compressor::kAttack, 0.00001f, 0.0f}, {Compressor::kThreshold, -12.0f, 0.7f},
        {Compressor::kKnee, 0.0f, 0.5f},       {Compressor::kOutput, 4.0f, 0.6f},
    };
    // Exact equality is needed: -12 dB of threshold must give 0.7 itself, not a neighbouring
    // float, or the sound of an embedding effect would shift.
    for (const Case& test : cases)
        EXPECT_EQ(Compressor::positionOf(test.parameter, test.plain), test.position)
            << test.parameter << " " << test.plain;
}

} // namespace
} // namespace Nimb::T7M
