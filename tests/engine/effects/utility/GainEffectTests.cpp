/*
 * Checks the "@Gain" effect: how a control position becomes a factor and a text, how it glides and
 * where very large gains stop. Each test builds a rig through makeGain and reads the factor from a
 * constant input. Values given at construction hold from the first frame, so one frame is enough
 * there, while a value set later glides.
 */
#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Testing;

ModuleRig makeGain(const ModuleSetup& setup = {}) {
    return ModuleRig(Mvn::registerEngineEffects, "@Gain", setup);
}

TEST(GainEffect, FollowsTheCurveOfItsSettings) {
    struct Case {
        const char* settings;
        float position;
        float dryWet;
        float factor;
        const char* text;
    };
    const char* const inDecibels = R"({"linear": false, "minGain": -60, "centerGain": 0, "maxGain": 12})";
    // By default the amplitude runs straight from 0 to the centre and on to the maximum, so 0.25
    // is half of unity. In decibels the same position is halfway from -60 to 0, and -30 dB is
    // 0.03162. The text tells the gain alone: neither the dry share nor the inversion changes it.
    const Case cases[] = {
        {"", 0.0f, 1.0f, 0.0f, "-oo"},
        {"", 0.25f, 1.0f, 0.5f, "-6.0 dB"},
        {"", 0.5f, 1.0f, 1.0f, "0.0 dB"},
        {"", 1.0f, 1.0f, 1.9953f, "6.0 dB"},
        {"", 1.0f, 0.0f, 1.0f, "6.0 dB"},
        {"", 0.0f, 0.5f, 0.5f, "-oo"},
        {inDecibels, 0.25f, 1.0f, 0.03162f, "-30.0 dB"},
        {inDecibels, 0.75f, 1.0f, 1.9953f, "6.0 dB"},
        {R"({"invert": true, "centerGain": 0.0})", 0.25f, 1.0f, -0.5f, "-6.0 dB"},
        // Without a centre it lies halfway, in amplitude or in decibels.
        {R"({"maxGain": 12.0})", 0.5f, 1.0f, 1.9905f, "6.0 dB"},
        {R"({"linear": false, "minGain": -24.0, "maxGain": 0.0})", 0.5f, 1.0f, 0.2512f, "-12.0 dB"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.settings << " at " << each.position);
        auto rig =
            makeGain({.settings = each.settings, .parameters = {{"Gain", each.position}, {"Dry/Wet", each.dryWet}}});
        const StereoSignal out = rig.process(constant(1, 1.0f), constant(1, -0.5f));
        EXPECT_NEAR(out.left[0], each.factor, 1e-4f);
        EXPECT_NEAR(out.right[0], -0.5f * each.factor, 1e-4f);
        EXPECT_EQ(rig.text("Gain", each.position), each.text);
    }
}

TEST(GainEffect, IsBipolarOverASymmetricRange) {
    // The ends must lie equally far from 0 dB for the control to count as bipolar.
    EXPECT_TRUE(makeGain({.settings = R"({"minGain": -12.0, "maxGain": 12.0})"})->isParameterBipolar(5));
    EXPECT_FALSE(makeGain({.settings = R"({"minGain": -12.0, "maxGain": 6.0})"})->isParameterBipolar(5));
}

TEST(GainEffect, GlidesInItsSmoothingTimeAtAnyRate) {
    auto rig = makeGain();
    rig.setSampleRate(96000.0f);
    rig.set("Gain", 0.0f);
    const Signal out = rig.process(constant(9600, 1.0f)).left;
    // Frame 959 ends the first 10 ms at 96 kHz, where exp(-1.257), about 0.285, of the old gain
    // remains.
    EXPECT_NEAR(out[959], std::exp(-2.0 * std::numbers::pi * 10.0 / 50.0), 1e-3); // after 10 of 50 ms
    // After 100 ms the exponential alone would still be near 3.5e-6, so the exact zero shows that
    // the glide lands on its target.
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(GainEffect, TakesGainsUpToTheLargestFiniteFactor) {
    auto loud = makeGain({.settings = R"({"maxGain": 300.0})", .parameters = {{"Gain", 1.0f}}});
    EXPECT_EQ(loud.text("Gain", 1.0f), "300.0 dB");
    // 300 dB is a factor of 1e15, which brings 1e-12 to 1000.
    EXPECT_NEAR(loud.process(constant(1, 1e-12f)).left[0], 1000.0f, 1.0f);
    // A setting just below the edge is taken as it is; one beyond it gives the largest finite factor, 3.4028e38.
    auto nearEdge = makeGain({.settings = R"({"maxGain": 770.63})", .parameters = {{"Gain", 1.0f}}});
    // The tiny input keeps the product finite. The factors on either side of the edge differ by
    // about 2.6e5 after scaling, far more than the tolerance of 2e3, so the two cases cannot pass
    // for each other.
    EXPECT_NEAR(nearEdge.process(constant(1, 1e-30f)).left[0], 3.40018e8f, 2e3f);
    auto beyond = makeGain({.settings = R"({"maxGain": 1000.0})", .parameters = {{"Gain", 1.0f}}});
    EXPECT_EQ(beyond.text("Gain", 1.0f), "770.6 dB");
    EXPECT_NEAR(beyond.process(constant(1, 1e-30f)).left[0], 3.4028e8f, 2e3f);
}

TEST(GainEffect, TakesNewSettingsWhileRunning) {
    auto rig = makeGain();
    // The control stays at the centre, which moves from 0 to -20 dB, a factor of 0.1. The first
    // frame already has it.
    rig.applySettings(R"({"centerGain": -20.0, "dryWetDezipperTime": 0})");
    EXPECT_NEAR(rig.process(constant(1, 1.0f)).left[0], 0.1f, 1e-6f);
}

} // namespace
