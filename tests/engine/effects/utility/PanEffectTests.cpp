/*
 * Checks the "@Pan" effect by sending a constant 1 to both sides, so that each output is the gain
 * of its side. The tests cover the sine and linear laws with their centre compensation, the
 * scaling for unity at the centre, and the glide to a new position.
 */
#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Testing;

TEST(Pan, FollowsItsLaws) {
    const struct {
        const char* settings;
        float pan, dryWet, left, right;
    } cases[] = {
        {"{}", 0.5f, 1.0f, 0.7074f * 1.5f, 0.7074f * 1.5f},
        {"{}", 0.0f, 0.5f, 1.25f, 0.5f},
        {R"({"linearFade": true})", 0.25f, 1.0f, 2.25f, 0.75f},
        {R"({"unityCenterGain": true})", 0.5f, 1.0f, 1.0f, 1.0f},
        {R"({"unityCenterGain": true})", 1.0f, 1.0f, 0.0f, 1.4136f},
        {R"({"unityCenterGain": true, "linearFade": true})", 0.0f, 1.0f, 2.0f, 0.0f},
    };
    for (const auto& each : cases) {
        ModuleRig rig(Mvn::registerEngineEffects, "@Pan",
                      {.settings = each.settings, .parameters = {{"Pan", each.pan}, {"Dry/Wet", each.dryWet}}},
                      {.inPlace = false,
                       .description = R"({"panCenterGainCompensation": 1.5, "linearPanCenterGainCompensation": 3.0})"});
        const StereoSignal out = rig.process(constant(1, 1.0f));
        EXPECT_NEAR(out.left[0], each.left, 2e-4f) << "case " << &each - cases;
        EXPECT_NEAR(out.right[0], each.right, 2e-4f) << "case " << &each - cases;
    }
}

TEST(Pan, ScalesItsSineLawByOneFactorForUnityAtTheCentre) {
    const auto leftGain = [](const char* settings, float pan) {
        ModuleRig rig(Mvn::registerEngineEffects, "@Pan", {.settings = settings, .parameters = {{"Pan", pan}}});
        return rig.process(constant(1, 1.0f)).left[0];
    };
    // Hard left the sine law gives 1, so the unity law shows its factor there.
    const float factor = leftGain(R"({"unityCenterGain": true})", 0.0f);
    // Equality is exact, so the factor has to be applied as one multiplication of the finished
    // sine gain.
    for (const float pan : {0.08f, 0.21f, 0.3f})
        EXPECT_EQ(leftGain(R"({"unityCenterGain": true})", pan), leftGain("{}", pan) * factor) << pan;
}

TEST(Pan, GlidesByItsSetting) {
    ModuleRig rig(Mvn::registerEngineEffects, "@Pan",
                  {.settings = R"({"dezipperTime": 10})", .parameters = {{"Pan", 0.0f}}});
    rig.set("Pan", 1.0f);
    const StereoSignal out = rig.process(constant(1024, 1.0f));
    // 240 frames are half of the 10 ms at 48 kHz, which leaves exp(-pi), about 0.043. The two
    // sides add up to 1 on the way, so it is the gains that glide and not the position under the
    // sine law.
    EXPECT_NEAR(out.left[239], std::exp(-3.14159f), 1e-4f);
    EXPECT_NEAR(out.right[239], 1.0f - std::exp(-3.14159f), 1e-4f);
    EXPECT_EQ(out.left.back(), 0.0f);
}

} // namespace
