#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Testing;

ModuleRig makeReverb(const ModuleSetup& setup = {}) {
    return ModuleRig(Mvn::registerEngineEffects, "@NMDVB", setup);
}

TEST(Reverb, BeginsAfterThePreDelayAndTheFirstReflectionAtAnyRate) {
    auto rig = makeReverb();
    EXPECT_EQ(onset(rig.process(impulse(8000)).left), 6960u);
    rig.setSampleRate(64000.0f);
    rig.set("PreDelay", 0.0f);
    const StereoSignal out = rig.process(impulse(8000));
    EXPECT_EQ(onset(out.left), 1280u);
    EXPECT_EQ(onset(out.right), 1478u); // 23.10 ms

    rig.set("Dry/Wet", 0.0f);
    EXPECT_EQ(rig.process(noise(500)).left, noise(500));
}

TEST(Reverb, RoundsTheLongestTimeOfTheDiffuserStepByStep) {
    // It is 70 v + 50 - 40 ms, each step rounded: a size of 0.0835 and the next float above it give the same lines.
    const auto respond = [](float size) {
        auto rig = makeReverb({.parameters = {{"Size", size}}});
        return rig.process(impulse(8000));
    };
    const StereoSignal lower = respond(0.0835f);
    const StereoSignal upper = respond(std::nextafter(0.0835f, 1.0f));
    EXPECT_EQ(largestDifference(lower.left, upper.left), 0.0f);
    EXPECT_EQ(largestDifference(lower.right, upper.right), 0.0f);
}

TEST(Reverb, DecaysInItsTimeAndDampsTheTreble) {
    constexpr float kTwoSeconds = 1.9f / 9.9f;
    auto rig = makeReverb({.parameters = {{"DecayTime", kTwoSeconds}, {"Damping", 0.0f}}});
    EXPECT_EQ(rig.text("DecayTime", kTwoSeconds), "2.00 s");
    EXPECT_NEAR(decayTime(rig.process(impulse(150000)).left, 48000.0), 2.0, 0.2);

    const auto lateLevelAt = [&](double hz, float damping) {
        rig->resetVoices();
        rig.set("Damping", damping);
        Signal burst = sine(4800, hz, 48000.0);
        std::ranges::transform(burst, sine(4800, 5.0, 48000.0), burst.begin(), std::multiplies{});
        rig.process(burst);
        return rms(lastFrames(rig.processSilence(48000).left, 24000));
    };
    EXPECT_LT(lateLevelAt(12000.0, 1.0f), 0.1 * lateLevelAt(12000.0, 0.0f));
    EXPECT_GT(lateLevelAt(100.0, 1.0f), 0.7 * lateLevelAt(100.0, 0.0f));
}

TEST(Reverb, LeavesNoOffsetAfterTheDecayIsCutShort) {
    auto rig = makeReverb({.parameters = {{"Density", 1.0f}, {"Damping", 1.0f}}});
    rig.process(noise(24000));
    rig.set("DecayTime", 0.0f);
    EXPECT_LT(peak(lastFrames(rig.processSilence(100000).left, 4000)), 1e-9f);
}

TEST(Reverb, ClearsOnTheTransportOnlyWhenAsked) {
    auto rig = makeReverb();
    rig.process(noise(12000));
    rig.applySettings(R"({"clearOnTransportStart": true})");
    rig->transportStopped();
    EXPECT_GT(peak(rig.processSilence(100).left), 0.0f);
    rig->transportStarted();
    EXPECT_EQ(peak(rig.processSilence(24000).left), 0.0f);
}

} // namespace
