#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;

/// Grains as long as the clock's period, which is 0.1 s by default.
const float kNoOverlap = std::sqrt(1.0f / 8.0f);

TEST(GrainCloud, TransposesAndQuantises) {
    constexpr float kFifths = 5.0f / 6.0f;
    const struct {
        float semitones, quantize;
        double hz;
    } cases[] = {{12, 0, 880.0}, {-12, 0, 220.0}, {3, kFifths, 440.0}, {4, kFifths, 659.26}, {6, 0.5f, 587.33}};
    for (const auto& [semitones, quantize, hz] : cases) {
        EffectRig rig("@T7GrainCloud");
        rig.load({{"Pitch", 0.5f + semitones / 24.0f}, {"PitchQuantize", quantize}, {"Length", kNoOverlap}});
        const Signal output = rig.process(sine(13230, 440.0, kRate)).left;
        EXPECT_NEAR(toneFrequency(SignalView(output).subspan(10000, 2000), kRate), hz, 1.0) << semitones;
    }
}

TEST(GrainCloud, DelaysAndFeedsBackInverted) {
    EffectRig rig("@T7GrainCloud");
    rig.load({{"Delay", 0.25f}, {"FeedbackDelay", 0.25f}, {"Feedback", 0.5f}});
    const Signal output = rig.process(impulse(40000, 1.0f, 1000)).left;
    EXPECT_NEAR(peakIndex(output), 1000 + 11026, 1);
    const SignalView later = SignalView(output).subspan(20000);
    EXPECT_NEAR(peakIndex(later) + 20000, 1000 + 3 * 11026, 2);
    EXPECT_LT(later[peakIndex(later)], -0.1f);
}

TEST(GrainCloud, PlaysInReverse) {
    EffectRig rig("@T7GrainCloud");
    rig.load({{"Direction", 1.0f / 3.0f}, {"Length", kNoOverlap}});
    // The grain that starts at frame 4410 mirrors what came before it.
    EXPECT_NEAR(peakIndex(rig.process(impulse(8820, 1.0f, 2410)).left), 6410, 3);
}

TEST(GrainCloud, PansAtRandomAndStartsNoGrainWithoutProbability) {
    EffectRig rig("@T7GrainCloud");
    rig.load({{"RandomPan", 1.0f}});
    const StereoSignal panned = rig.process(noise(22050));
    EXPECT_GT(largestDifference(panned.left, panned.right), 0.2f);
    rig.load({{"Probability", 0.0f}});
    EXPECT_LT(peak(rig.process(noise(22050)).left), 1e-6f);
}

TEST(GrainCloud, PlaysBackToTheLastBit) {
    // Overlapping grains with an eased attack, random pan and random pitch. The attack takes the square of its setting
    // before the curve, a grain drawn towards the left keeps its left gain at 1 and takes 2 less its would-be left gain
    // on the right, and the grains add onto one offset before the high cut adds the other. Another order of any of
    // these lands a few ulps away, and the high cut carries each on.
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    // At an attack of 0.35 the two orders of the attack's terms give grains of different attack lengths.
    const struct {
        float attack;
        std::vector<Sample> expected;
    } cases[] = {{0.3f,
                  {{10092, -0x1.c78ebp-1f, 0x1.0c5cdep-3f},
                   {24091, 0x1.bbeb38p-4f, -0x1.a6a8f8p-2f},
                   {37358, -0x1.0be34ep+0f, -0x1.8174ap-9f}}},
                 {0.35f, {{26938, 0x1.a131f4p-3f, -0x1.88962p-3f}}}};
    for (const auto& [attack, expected] : cases) {
        EffectRig rig("@T7GrainCloud");
        rig.load({{"Length", 0.8f},
                  {"Attack", attack},
                  {"RandomPan", 0.7f},
                  {"RandomPitch", 0.5f},
                  {"Delay", 0.2f},
                  {"Mix", 0.8f}});
        const StereoSignal output = rig.process(noise(44100, 0.7f, 3), sine(44100, 330, kRate, 0.3f));
        for (const Sample& sample : expected) {
            EXPECT_EQ(output.left[sample.frame], sample.left) << attack << " " << sample.frame;
            EXPECT_EQ(output.right[sample.frame], sample.right) << attack << " " << sample.frame;
        }
    }
}

TEST(GrainCloud, KeepsFullFeedbackInBounds) {
    EffectRig rig("@T7GrainCloud");
    rig.load({{"Feedback", 1.0f}, {"Attack", 0.0f}});
    EXPECT_LT(peak(rig.process(noise(220500, 0.15f)).left), 5.0f);
}

TEST(GrainCloud, BringsNoOldSoundBackWhenTheFeedbackDelayGrows) {
    EffectRig rig("@T7GrainCloud");
    rig.process(noise(44100));
    rig.processSilence(15 * 44100 - 1000);
    rig.set("FeedbackDelay", 1.0f);
    EXPECT_LT(peak(rig.processSilence(44100).left), 1e-6f);
}

} // namespace
} // namespace Testing
