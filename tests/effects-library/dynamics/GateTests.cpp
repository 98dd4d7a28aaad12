#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/dynamics/DenoiseFilter.h"
#include "effects-library/dynamics/Gate.h"
#include "effects-library/dynamics/NoiseGate.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

float gainAfter(EffectRig& rig, std::size_t frames, float level) {
    return rig.process(constant(frames, level)).left.back() / level;
}

TEST(Gate, OpensHoldsAndReleasesAndShowsEachState) {
    EffectRig rig("@T7Gate");
    const auto indicator = [&] { return rig.query<Gate::Indicator>(Gate::kIndicatorQuery); };
    EXPECT_LT(gainAfter(rig, 100, 0.03f), 1e-7f);
    EXPECT_EQ(indicator(), Gate::Indicator::closed);
    EXPECT_EQ(gainAfter(rig, 1, 0.04f), 1.0f);
    EXPECT_EQ(indicator(), Gate::Indicator::open);
    // 100 ms of hold, then a time constant of 10 ms.
    EXPECT_EQ(gainAfter(rig, 4400, 0.01f), 1.0f);
    EXPECT_EQ(indicator(), Gate::Indicator::holding);
    EXPECT_NEAR(gainAfter(rig, 451, 0.01f), std::exp(-1.0f), 0.005f);
    EXPECT_EQ(indicator(), Gate::Indicator::closed);
}

TEST(Gate, CountsItsHoldFramesFromTimeAndRateInSinglePrecision) {
    // 6.19047601 ms at 44100 Hz are 272.99999 frames, which single precision holds as 273.
    EffectRig rig("@T7Gate");
    rig.set("Hold", 0.197931007f);
    rig.process(constant(100, 0.1f));
    const Signal quiet = constant(1000, 0.001f);
    const Signal output = rig.process(quiet).left;
    EXPECT_EQ(std::ranges::mismatch(output, quiet).in1 - output.begin(), 273);
}

TEST(Gate, OpensOnlyAboveTenToItsThresholdOverTwenty) {
    // At each of these settings 10^(dB/20) and 10^(dB x 0.05) part by an ulp in single precision.
    for (const float setting : {0.05f, 0.3f, 0.7f}) {
        const float threshold = std::pow(10.0f, (-60.0f + 60.0f * setting) / 20.0f);
        EffectRig rig("@T7Gate");
        rig.load({{"Thresh", setting}});
        EXPECT_LT(gainAfter(rig, 100, threshold), 1e-7f) << setting;
        EXPECT_EQ(gainAfter(rig, 1, std::nextafter(threshold, 1.0f)), 1.0f) << setting;
    }
}

TEST(Gate, DucksWithANegativeRange) {
    EffectRig rig("@T7Gate");
    rig.load({{"Range", 0.25f}});
    EXPECT_NEAR(gainAfter(rig, 10000, 0.01f), 1.0f, 1e-3f);
    EXPECT_NEAR(gainAfter(rig, 10, 0.5f), 0.25f, 1e-3f);
}

TEST(Gate, HearsOnlyWhatPassesTheKeyFilter) {
    EffectRig rig("@T7Gate");
    const auto level = [&](double hz) {
        return peak(lastFrames(rig.process(sine(22050, hz, kRate, 0.1f)).left, 1000));
    };
    rig.load({{"KeyFilter", 0.5f}, {"Highpass", 0.5f}, {"Lowpass", 0.7f}});
    EXPECT_LT(level(100.0), 1e-5f);
    EXPECT_NEAR(level(1300.0), 0.1f, 1e-3f);
    EXPECT_LT(level(12000.0), 1e-5f);
    // The key is heard with the gate closed too.
    rig.load({{"KeyFilter", 1.0f}, {"Lowpass", 1.0f}, {"Thresh", 1.0f}});
    EXPECT_NEAR(level(632.5), 0.0707f, 2e-3f);
}

TEST(Gate, KeepsItsKeyFilterStableAtALowSampleRate) {
    EffectRig rig("@T7Gate", {.sampleRate = 22050.0f});
    rig.load({{"KeyFilter", 1.0f}, {"Lowpass", 0.99f}});
    // Held at the edge where the key filter would run away, it lifts a 1 kHz key by less than a tenth.
    EXPECT_NEAR(peak(lastFrames(rig.process(sine(8000, 1000.0, 22050.0, 0.1f)).left, 1000)), 0.1f, 0.01f);
}

TEST(Gate, ForgetsItsHoldWhenInitialised) {
    EffectRig rig("@T7Gate");
    gainAfter(rig, 1, 1.0f);
    rig.init();
    EXPECT_LT(gainAfter(rig, 100, 0.01f), 1e-7f);
}

TEST(Gate, ClosesDuringSkippedSilence) {
    EffectRig rig("@T7Gate");
    rig.load({{"Hold", 0.75f}});
    gainAfter(rig, 1, 1.0f);
    for (int block = 0; block < 300; ++block)
        rig.tailEndsWithNextBlock();
    EXPECT_EQ(gainAfter(rig, 1, 0.01f), 1.0f);
    for (int block = 0; block < 150; ++block)
        rig.tailEndsWithNextBlock();
    EXPECT_LT(gainAfter(rig, 1, 0.01f), 1e-6f);
}

TEST(NoiseGate, KeepsItsStateBetweenTheTwoThresholds) {
    // It opens at -48 dB and closes at -54 dB.
    EffectRig rig("@T7NoiseGate");
    rig.load({{"Depth", 0.5f}, {"Attack", 0.6f}});
    EXPECT_EQ(gainAfter(rig, 30000, 0.003f), 1.0f);
    EXPECT_EQ(gainAfter(rig, 11000, 0.001f), 1.0f);
    EXPECT_NEAR(gainAfter(rig, 26 + 326, 0.001f), 0.1f, 0.005f);
    EXPECT_NEAR(gainAfter(rig, 30000, 0.003f), 0.001f, 1e-6f);
    EXPECT_NEAR(rig.query(kGateGainQuery), -0.6f, 1e-4f);
    // Halfway through an attack of 10 ms.
    EXPECT_NEAR(gainAfter(rig, 220, -0.005f), 0.5f, 0.005f);
}

TEST(NoiseGate, ComparesEachFrameWithTheThresholdChosenAtTheFrameBefore) {
    EffectRig rig("@T7NoiseGate");
    rig.load({{"Thresh", 1.0f}, {"Hold", 0.0f}, {"Attack", 0.0f}, {"Release", 0.0f}, {"Depth", 0.5f}});
    EXPECT_NEAR(gainAfter(rig, 1000, 0.01f), 0.001f, 1e-6f);
    // The closed gate chose its 0 dB opening threshold; the new one counts from the second frame on.
    rig.set("Thresh", 0.0f);
    const Signal output = rig.process(constant(3, 0.01f)).left;
    EXPECT_NEAR(output[0], 1e-5f, 1e-8f);
    EXPECT_EQ(output[1], 0.01f);
}

TEST(NoiseGate, TakesItsThresholdsAndDepthAsTenToTheirDecibelsOverTwenty) {
    // At each of these settings 10^(dB/20) and 10^(dB x 0.05) part by an ulp in single precision.
    const auto level = [](float decibels) { return std::pow(10.0f, decibels / 20.0f); };
    const float quiet = 1.0f / 1048576.0f;
    const auto instantGate = [](float threshold) {
        auto rig = std::make_unique<EffectRig>("@T7NoiseGate");
        rig->load({{"Thresh", threshold}, {"Attack", 0.0f}, {"Hold", 0.0f}, {"Release", 0.0f}});
        return rig;
    };
    for (const float setting : {0.05f, 0.3f, 0.7f}) {
        const float open = level(-120.0f + 120.0f * setting);
        const auto rig = instantGate(setting);
        rig->process(constant(2000, quiet));
        EXPECT_LT(gainAfter(*rig, 10, open), 1.0f) << setting;
        EXPECT_EQ(gainAfter(*rig, 1, std::nextafter(open, 1.0f)), 1.0f) << setting;
    }
    for (const float setting : {0.1f, 0.21f, 0.7f}) {
        const float close = level(-120.0f + 120.0f * setting - 6.0f);
        const auto rig = instantGate(setting);
        rig->process(constant(10, 0.5f));
        EXPECT_EQ(gainAfter(*rig, 100, std::nextafter(close, 1.0f)), 1.0f) << setting;
        EXPECT_LT(gainAfter(*rig, 10, close), 1.0f) << setting;
    }
    for (const float setting : {0.04f, 0.3f, 0.7f}) {
        EffectRig rig("@T7NoiseGate");
        rig.load({{"Depth", setting}});
        EXPECT_EQ(rig.process(constant(20000, quiet)).left.back(), level(-120.0f * setting) * quiet) << setting;
    }
}

TEST(NoiseGate, CountsItsHoldFramesFromTimeAndRateInSinglePrecision) {
    // 198.390015 ms at 44100 Hz are 8748.9996 frames, which single precision holds as 8749.
    EffectRig rig("@T7NoiseGate");
    rig.load({{"Hold", 0.19839f}, {"Attack", 0.0f}});
    rig.process(constant(1000, 0.01f));
    const Signal quiet = constant(10000, 1e-4f);
    const Signal output = rig.process(quiet).left;
    EXPECT_EQ(std::ranges::mismatch(output, quiet).in1 - output.begin(), 8749);
}

TEST(NoiseGate, MetersNegativePeaksAndReadsItsOwnTexts) {
    EffectRig rig("@T7NoiseGate");
    gainAfter(rig, 100, -1.0f);
    EXPECT_EQ(rig.query(kOutputLeftQuery), 1.0f);
    EXPECT_NEAR(rig.type("Depth").fromText("-60", 0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(rig.type("Attack").toPlain(rig.type("Attack").fromText("50.00 ms", 0.0f)), 50.0f, 0.01f);
}

TEST(NoiseGate, DenoisesOnlyAboveWhatSounds) {
    for (const double rate : {32000.0, 44100.0}) {
        EffectRig rig("@T7NoiseGate", {.sampleRate = static_cast<float>(rate)});
        rig.load({{"DenoiseFilter", 1.0f}, {"Thresh", 0.0f}});
        const auto gainOfTreble = [&](float amplitude) {
            const Signal output = rig.process(sine(200000, 10000.0, rate, amplitude)).left;
            return amplitudeAt(lastFrames(output, 4000), 10000.0, rate) / amplitude;
        };
        EXPECT_LT(gainOfTreble(0.0002f), 0.04) << rate;
        EXPECT_NEAR(gainOfTreble(0.1f), 1.0, 0.01) << rate;
    }
}

TEST(NoiseGate, LowPassesThroughTheBilinearCoefficientOfItsOpenCutoff) {
    // A denoise threshold far below the input keeps the cutoff at its open 22 kHz from the first frame.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        EffectRig rig("@T7NoiseGate", {.sampleRate = rate});
        rig.load({{"DenoiseFilter", 1.0f}, {"DenoiseFilterThresh", 0.0f}});
        constexpr float kPi = 3.14159265358979f;
        const float w = 22000.0f * kPi / rate;
        const float k = -std::sin(kPi / 4.0f - w) / std::sin(kPi / 4.0f + w);
        const float m = (k + 1.0f) / 2.0f;
        const Signal output = rig.process(Signal{0.5f, 0.25f}).left;
        const float first = 0.5f * 1.0f - k * 0.0f;
        const float second = 0.25f * 1.0f - k * first;
        EXPECT_EQ(output[0], m * (0.0f + first)) << rate;
        EXPECT_EQ(output[1], m * (first + second)) << rate;
    }
}

TEST(NoiseGate, KeepsTheRetainedShareOfEachBandsDistanceToItsLevel) {
    // After a click the top band's follower holds (0 - v) r + v, with v its high-passed magnitude and r its attack
    // retention. A threshold equal to that keeps the top band shut; one just below opens it.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (const float click : {0.3f, 0.55f, 0.7f, 0.9f}) {
            kvBiquad band;
            band.setHighpass(8000.0f, 1.0f, 1.0f, rate, true);
            const float level = std::abs(band.process(click + 1e-8f)) + 1e-18f;
            const float retention = std::pow(0.1f, 1.0f / (rate * 0.001f * 0.1f));
            const float held = (0.0f - level) * retention + level;
            const auto firstOutput = [&](float threshold) {
                DenoiseFilter filter;
                filter.prepare(rate);
                filter.setThreshold(threshold);
                filter.openFully();
                return filter.process({1.0f, 1.0f}, click).left();
            };
            EXPECT_NE(firstOutput(held), firstOutput(std::nextafter(held, 0.0f))) << rate << " " << click;
        }
    }
}

TEST(NoiseGate, TakesItsDenoiseThresholdAsTenToItsDecibelsOverTwenty) {
    // -18 dB is 10^(-18/20) and, an ulp below, 10^(-18 x 0.05). Each click leaves the top band's follower holding
    // exactly the former: the top band stays shut, where with the latter it would open.
    constexpr float kSetting = 0.85f;
    const float threshold = std::pow(10.0f, (-120.0f + 120.0f * kSetting) / 20.0f);
    struct Click {
        float rate;
        float level;
    };
    for (const Click click : {Click{44100.0f, 0.634966433f}, Click{96000.0f, 0.790898561f}}) {
        kvBiquad band;
        band.setHighpass(8000.0f, 1.0f, 1.0f, click.rate, true);
        const float level = std::abs(band.process(click.level + 1e-8f)) + 1e-18f;
        const float retention = std::pow(0.1f, 1.0f / (click.rate * 0.001f * 0.1f));
        ASSERT_EQ((0.0f - level) * retention + level, threshold) << click.rate;
        const auto firstOutput = [&](float filterThreshold) {
            DenoiseFilter filter;
            filter.prepare(click.rate);
            filter.setThreshold(filterThreshold);
            filter.openFully();
            return filter.process({click.level, click.level}, click.level).left();
        };
        ASSERT_NE(firstOutput(threshold), firstOutput(std::nextafter(threshold, 0.0f))) << click.rate;
        EffectRig rig("@T7NoiseGate", {.sampleRate = click.rate});
        rig.load({{"Thresh", 0.0f}, {"DenoiseFilter", 1.0f}, {"DenoiseFilterThresh", kSetting}});
        EXPECT_EQ(rig.process(Signal{click.level}).left[0], firstOutput(threshold)) << click.rate;
    }
}

TEST(NoiseGate, OpensItsDenoiseFilterToJustBelowHalfALowRate) {
    // At 32 kHz the open cutoff lies above half the rate; the filter then passes all the way up to it.
    constexpr double kLowRate = 32000.0;
    EffectRig rig("@T7NoiseGate", {.sampleRate = static_cast<float>(kLowRate)});
    rig.load({{"DenoiseFilter", 1.0f}});
    const Signal output = rig.process(sine(8000, 15900.0, kLowRate, 0.5f)).left;
    EXPECT_NEAR(amplitudeAt(lastFrames(output, 4000), 15900.0, kLowRate), 0.5, 1e-4);
}

} // namespace

} // namespace Nimb::T7M
