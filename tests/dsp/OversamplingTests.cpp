/*
 * Measures the oversampling policies from outside, by passing samples through with a callback that
 * changes nothing. What remains is the filters' own response, checked as an impulse response, as a
 * delay in frames and as the number of callback calls per frame.
 */
#include "dsp/oversampling/Oversampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace Fendrel {
namespace {

using Dsp::Stereo;

constexpr auto kIdentity = [](Stereo sample) { return sample; };

TEST(Oversampling, TwiceGivesASymmetricImpulseResponseAlsoAfterAReset) {
    Oversample2X<Stereo> policy;
    // Loud input before the reset, so that anything left in the filters would show in the
    // response.
    policy.process(5.0f, kIdentity);
    policy.reset();

    Stereo input(1.0f, 0.0f);
    for (const float expected : {0.006503f, -0.025289f, 0.118497f, 0.800578f, 0.118497f, -0.025289f, 0.006503f, 0.0f}) {
        // The exchange feeds the impulse once and silence afterwards.
        const Stereo output = policy.process(std::exchange(input, 0.0f), kIdentity);
        EXPECT_NEAR(output.left(), expected, 1e-6f);
        EXPECT_EQ(output.right(), 0.0f);
    }
}

template <typename Policy>
void expectFactorAndDelay(int factor, float delayFrames) {
    constexpr int kFrames = 100;
    const auto slowSine = [](float frame) { return std::sin(0.05f * frame); };
    Policy policy;
    int calls = 0;
    for (float frame = 0.0f; frame < kFrames; ++frame) {
        const Stereo output = policy.process(slowSine(frame), [&](Stereo sample) {
            ++calls;
            return sample;
        });
        // The first frames are skipped while the filters fill.
        if (frame > 12.0f) {
            // Delays such as 4.5 fall between frames, so the sine is evaluated at that time.
            ASSERT_NEAR(output.right(), slowSine(frame - delayFrames), 1e-3f) << factor;
        }
    }
    EXPECT_EQ(calls, factor * kFrames);
}

TEST(Oversampling, EachPolicyHasItsFactorAndDelay) {
    expectFactorAndDelay<OversampleNone<Stereo>>(1, 0.0f);
    expectFactorAndDelay<Oversample2X<Stereo>>(2, 3.0f);
    expectFactorAndDelay<Oversample4X<Stereo>>(4, 4.5f);
    expectFactorAndDelay<Oversample8X<Stereo>>(8, 5.25f);
}

} // namespace
} // namespace Fendrel
