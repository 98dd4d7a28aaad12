/*
 * Checks how parameter smoothing starts, ends and recovers, for an exponential smoother, a linear
 * ramp counted in frames, and the coefficient derived from a time. A Dezipper is stepped by next
 * and then settle, which lets it land exactly on its target.
 */
#include "dsp/smoothing/CountedRamp.h"
#include "dsp/smoothing/Dezipper.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace Fendrel::Dsp {
namespace {

TEST(Dezipper, SettlesJustWithinItsTime) {
    Dezipper smoother;
    smoother.setTime(10.0f, 48000.0f);
    smoother.setTarget(1.0f);
    int frames = 0;
    for (; !smoother.isSettled() && frames < 1000; ++frames) {
        smoother.next();
        smoother.settle();
    }
    // About 475 frames: the distance left shrinks by exp(-2 pi) over the 480 frames of 10 ms and
    // reaches 0.002 just before.
    EXPECT_NEAR(frames, 480.0 * -std::log(0.002) / (2.0 * std::numbers::pi), 1.0);
    EXPECT_EQ(smoother.next(), 1.0f);

    smoother.setTarget(1.0f);
    EXPECT_TRUE(smoother.isSettled());
}

TEST(Dezipper, JumpsWithoutAPositiveTime) {
    for (const float timeMs : {0.0f, -5.0f}) {
        Dezipper smoother(3.0f);
        smoother.setTime(timeMs, 48000.0f);
        smoother.setTarget(0.25f);
        EXPECT_EQ(smoother.next(), 0.25f);
    }
}

TEST(Dezipper, RecoversFromATargetThatWasNotFinite) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Dezipper smoother;
        smoother.setTime(10.0f, 48000.0f);
        // The bad target is taken first. Were it to stay in the smoother's state, later steps
        // could not leave it.
        for (const float target : {bad, 0.5f}) {
            smoother.setTarget(target);
            smoother.next();
            smoother.settle();
        }
        EXPECT_EQ(smoother.next(), 0.5f);
    }
}

TEST(CountedRamp, LandsExactlyAndTurnsFromWhereItIs) {
    CountedRamp ramp(1.0f);
    ramp.rampTo(0.0f, 4);
    EXPECT_EQ(ramp.next(), 0.75f);
    EXPECT_EQ(ramp.next(), 0.5f);

    ramp.rampTo(0.7f, 8820);
    EXPECT_NEAR(ramp.next(), 0.5f, 1e-4f);
    // Starts at 1 because one step has been taken above.
    for (int frame = 1; frame < 8820; ++frame) {
        ASSERT_TRUE(ramp.isRunning());
        ramp.next();
    }
    EXPECT_FALSE(ramp.isRunning());
    EXPECT_EQ(ramp.next(), 0.7f);

    // Zero frames means a jump, without a call of next.
    ramp.rampTo(0.1f, 0);
    EXPECT_EQ(ramp.getCurrent(), 0.1f);
}

TEST(TimeConstants, TheSeriesCountsWholeFramesAndAtLeastOne) {
    // Terms up to the fourth power of exp(-1) give 1 - 1 + 1/2 - 1/6 + 1/24 = 0.375. 0.04 ms is
    // 1.92 frames and counts as one; 0.05 ms is 2.4 and counts as two.
    EXPECT_FLOAT_EQ(seriesTimeCoefficient(0.0f, 48000.0f), 0.375f);
    EXPECT_FLOAT_EQ(seriesTimeCoefficient(0.04f, 48000.0f), 0.375f);
    EXPECT_FLOAT_EQ(seriesTimeCoefficient(10.0f, 48000.0f), std::exp(-1.0f / 480.0f));
    EXPECT_EQ(seriesTimeCoefficient(0.05f, 48000.0f), 0.606770873f);
}

} // namespace
} // namespace Fendrel::Dsp
