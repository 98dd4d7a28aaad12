#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace Nimb::T7M {
namespace {

using namespace Testing;

/// The normalised value of an exponential control that spans `lowest` to `highest`, at `plain`.
float expValue(float plain, float lowest, float highest) {
    return std::log(plain / lowest) / std::log(highest / lowest);
}

struct LowRateCase {
    const char* effect;
    float sampleRate;
    std::initializer_list<EffectRig::Setting> settings;
    const char* control;
    // Both put the filter's coefficient above 1 and below the point where that filter runs away.
    float lower;
    float higher;
};

StereoSignal render(const LowRateCase& test, float control) {
    EffectRig rig(test.effect, {.sampleRate = test.sampleRate});
    rig.load(test.settings);
    rig.set(test.control, control);
    return rig.process(noise(8192, 0.7f));
}

// At a low sample rate a corner above half the rate gives a coefficient past 1. Each filter stays bounded up to its
// own limit, so two such corners must still sound different.
TEST(LowRateFilters, FollowTheirCornerPastHalfTheRateAndStayBounded) {
    const LowRateCase cases[] = {
        // The gate's key filter, heard on its own, bounded up to sqrt(5) - 1.
        {"@T7Gate",
         22050.0f,
         {{"KeyFilter", 1.0f}},
         "Lowpass",
         expValue(12350.0f, 20.0f, 20000.0f),
         expValue(13230.0f, 20.0f, 20000.0f)},
        // The enhancer's treble filter, bounded until its damping reaches 0.
        {"@T7Enhancer",
         11025.0f,
         {{"HighGain", 1.0f}},
         "HighFreq",
         expValue(6174.0f, 1000.0f, 10000.0f),
         expValue(6835.0f, 1000.0f, 10000.0f)},
        // The grain cloud's high cut, in its loop, overshoots up to what the top of the control gives anyway.
        {"@T7GrainCloud",
         8000.0f,
         {{"Feedback", 1.0f}},
         "HighCut",
         expValue(4400.0f, 1000.0f, 20000.0f),
         expValue(4800.0f, 1000.0f, 20000.0f)},
    };
    for (const LowRateCase& test : cases) {
        SCOPED_TRACE(test.effect);
        const StereoSignal lower = render(test, test.lower);
        const StereoSignal higher = render(test, test.higher);
        for (const StereoSignal* output : {&lower, &higher}) {
            EXPECT_TRUE(allFinite(output->left) && allFinite(output->right));
            EXPECT_LT(peak(lastFrames(output->left, 4096)), 20.0f);
        }
        EXPECT_NE(rms(lastFrames(lower.left, 4096)), rms(lastFrames(higher.left, 4096)))
            << "the two corners sound the same";
    }
}

// Corners that pass the point where their filter would run away are held there.
TEST(LowRateFilters, StayFiniteWithTheirCornerFarPastHalfTheRate) {
    struct Case {
        const char* effect;
        std::initializer_list<EffectRig::Setting> settings;
    };
    const Case cases[] = {
        {"@T7Distortion", {{"HighCut", 0.98f}}},
        {"@T7GrainCloud", {{"HighCut", 0.98f}}},
        {"@T7Vocoder", {{"Mode", 0.0f}}},
        {"@T7FuzzWah", {{"Fuzz", 1.0f}, {"Tone", 1.0f}}},
        {"@T7VinylNoise", {}},
    };
    for (const Case& test : cases) {
        EffectRig rig(test.effect, {.sampleRate = 8000.0f});
        rig.load(test.settings);
        const StereoSignal output = rig.process(noise(20000, 0.3f));
        EXPECT_TRUE(allFinite(output.left) && allFinite(output.right)) << test.effect;
    }
}

// The cabinet's mid resonance runs away, with its most damping, from a coefficient of 0.83: below the point where a
// corner past half the rate would hold it, and lower still than where its least damping runs away.
TEST(LowRateFilters, KeepTheCabinetMidBoundedAtEveryDamping) {
    const auto render = [](std::initializer_list<EffectRig::Setting> cabinet) {
        EffectRig rig("@T7AmpSimulator", {.sampleRate = 11025.0f});
        // A model sets every cabinet control, so the controls come after it, as a user would turn them.
        rig.load({{"CabModel", 0.0f}});
        for (const EffectRig::Setting& setting : cabinet)
            rig.set(setting.id, setting.value);
        const StereoSignal output = rig.process(noise(44100, 0.7f));
        EXPECT_TRUE(allFinite(output.left) && allFinite(output.right));
        EXPECT_LT(peak(lastFrames(output.left, 4096)), 20.0f);
        return rms(lastFrames(output.left, 4096));
    };
    // The direct model itself has the mid at the top of its range with the most damping.
    render({});
    EXPECT_NE(render({{"MidQ", 1.0f}, {"MidF", 0.99f}}), render({{"MidQ", 1.0f}, {"MidF", 1.0f}}))
        << "the two corners sound the same";
}

} // namespace
} // namespace Nimb::T7M
