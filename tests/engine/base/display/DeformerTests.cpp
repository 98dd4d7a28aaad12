/*
 * Tests three deformers that bend a curve by changing where it is read or what it returns. Each is
 * set up first and then asked for single points.
 */
#include "engine/base/display/Deformers.h"

#include <gtest/gtest.h>

namespace Fendrel {
namespace {

// Returns its input, so a deformed result directly shows the position that was read.
float ramp(float x) {
    return x;
}

TEST(Deformers, ClipCutsOnTheSideOfItsLevel) {
    ClipDeformer clip;
    clip.setParameters(0.9f, 0.3f);
    EXPECT_FLOAT_EQ(clip.deform(0.8f, ramp), 0.3f);
    EXPECT_FLOAT_EQ(clip.deform(0.1f, ramp), 0.1f);
    // The sign of the level picks the side: a negative one cuts from below, so 0.8 passes
    // untouched.
    clip.setParameters(0.9f, -0.3f);
    EXPECT_FLOAT_EQ(clip.deform(0.8f, std::negate<>()), -0.3f);
    EXPECT_FLOAT_EQ(clip.deform(0.8f, ramp), 0.8f);
}

TEST(Deformers, SyncRestartsTheCurve) {
    SyncDeformer sync;
    sync.setParameters(0.5f, 0);
    EXPECT_FLOAT_EQ(sync.deform(0.5f, ramp), 0.5f);
    EXPECT_FLOAT_EQ(sync.deform(0.625f, ramp), 0.25f);
    // The end must read the curve's end and not wrap round to its start.
    sync.setParameters(1, 0);
    EXPECT_FLOAT_EQ(sync.deform(1, ramp), 1);
}

TEST(Deformers, PwmMovesTheGrabbedPointAndRaisesABump) {
    PwmDeformer pwm;
    pwm.setOrigin(0.25f, 0.5f);
    pwm.setParameters(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(pwm.deform(0.5f, ramp), 0.25f);
    // Halfway between the moved point, which reads 0.25, and the end, which reads 1.
    EXPECT_FLOAT_EQ(pwm.deform(0.75f, ramp), 0.625f);

    pwm.setParameters(1, 0.9f); // The edge leaves the pivot where it was.
    // The bump adds 0.9 - 0.5 = 0.4 at the grabbed position and has halved 0.05 further on.
    EXPECT_NEAR(pwm.deform(0.25f, ramp), 0.125f + 0.4f, 1e-6);
    EXPECT_NEAR(pwm.deform(0.3f, ramp), 0.15f + 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(pwm.deform(0.25f, [](float) { return 0.9f; }), 1);
}

} // namespace
} // namespace Fendrel
