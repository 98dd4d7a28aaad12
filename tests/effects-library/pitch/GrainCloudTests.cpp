#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>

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
