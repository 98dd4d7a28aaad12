#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

TEST(LowRateFilters, HoldTheCabinetMidJustInsideWhereItRunsAway) {
    // The cabinet's Q gives dampings from 2 down to 0.2. At each the held coefficient lies inside k^2 + 2 k d = 4, and
    // the next one up does not.
    for (int step = 0; step <= 1000; ++step) {
        const float damping = 2.0f - 1.8f * (static_cast<float>(step) / 1000.0f);
        const float coefficient = largestStableCoefficient(damping);
        const auto edge = [damping](float k) { return static_cast<double>(k) * k + 2.0 * damping * k; };
        ASSERT_LT(edge(coefficient), 4.0) << "damping " << damping;
        ASSERT_GE(edge(std::nextafter(coefficient, 3.0f)), 4.0) << "damping " << damping;
    }

    // At a Q of 0.728 the root of the edge rounds to just beyond it, and there noise at 8 kHz built the filter up past
    // 1e5 within 7.3 million frames (15 minutes), and on without end.
    const float damping = 2.0f - 1.8f * 0.728f;
    const float coefficient = largestStableCoefficient(damping);
    ChamberlinFilter<float> filter;
    std::uint32_t state = 1;
    float loudest = 0.0f;
    for (int frame = 0; frame < 8000000; ++frame) {
        state = state * 1664525u + 1013904223u;
        const float input = 0.7f * static_cast<float>(static_cast<double>(state >> 8) / 8388608.0 - 1.0);
        filter.step(input, coefficient, damping);
        loudest = std::max(loudest, std::abs(filter.band));
    }
    EXPECT_LT(loudest, 1e4f);
}

} // namespace
} // namespace Nimb::T7M
