#include "dsp/maths/Clamp.h"
#include "dsp/maths/Denormals.h"
#include "dsp/maths/FastSine.h"
#include "dsp/maths/Random.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <gtest/gtest.h>

#include <limits>

namespace Fendrel::Dsp {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(Clamp, EveryValueGivesAnIndexInsideTheTable) {
    const std::pair<float, int> cases[] = {{2.9f, 2}, {-0.5f, 0},     {5.0f, 4},      {1e30f, 4},
                                           {kNan, 0}, {kInfinity, 4}, {-kInfinity, 0}};
    for (const auto& [position, index] : cases) {
        EXPECT_EQ(clampedIndex(position, 5), index) << position;
    }
    EXPECT_EQ(clampedIndex(std::numeric_limits<long long>::max(), 5), 4);
    EXPECT_EQ(clampedIndex(3, std::size_t{0}), 0);

    constexpr int kTable[] = {10, 20, 30};
    EXPECT_EQ(choiceEntry(kTable, 0.24f), 10);
    EXPECT_EQ(choiceEntry(kTable, 0.25f), 20);
    EXPECT_EQ(choiceEntry(kTable, 7.0f), 30);
}

TEST(Units, ConvertsLevelsAndPitches) {
    EXPECT_NEAR(dbToLinear(-20.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(linearToDb(2.0f), 6.0206f, 1e-4f);
    for (const float silent : {3e-8f, 0.0f, -1.0f, kNan}) {
        EXPECT_EQ(linearToDb(silent), -150.0f);
    }
    EXPECT_NEAR(noteToHz(60.0f), 261.6256f, 1e-3f);
    EXPECT_NEAR(hzToNote(880.0f), 81.0f, 1e-5f);
}

TEST(Denormals, TheScopeFlushesAndThenRestoresTheMode) {
    volatile float smallest = std::numeric_limits<float>::min();
    volatile float half = 0.0f;
    {
        const ScopedFlushToZero outer;
        { const ScopedFlushToZero inner; }
        half = smallest * 0.5f;
    }
    EXPECT_EQ(half, 0.0f);
    half = smallest * 0.5f;
    EXPECT_GT(half, 0.0f);
    EXPECT_EQ(flushDenormal<float>(half), 0.0f);
    EXPECT_EQ(flushDenormal(1e-6f), 1e-6f);
}

TEST(FastSine, EachOrderFollowsTheSineOverSeveralPeriods) {
    const std::pair<float (*)(float), double> orders[] = {{Mvn::fastSinHalfPi3, 0.021},
                                                          {Mvn::fastSinHalfPi, 4e-4},
                                                          {Mvn::fastSinHalfPi7, 1e-5},
                                                          {Mvn::fastSinHalfPi9, 1e-6}};
    for (const auto& [sine, tolerance] : orders) {
        for (float x = -9.0f; x <= 9.0f; x += 1.0f / 64.0f) {
            ASSERT_NEAR(sine(x), std::sin(x * std::numbers::pi / 2.0), tolerance) << x;
        }
        EXPECT_EQ(sine(1e30f), 0.0f);
    }
    EXPECT_EQ(Mvn::fastSinHalfPi(1.0f), 1.0f);
}

TEST(Random, TheSharedAndThePrivateGeneratorGiveTheSameSequence) {
    Mvn::SharedRandom::seed();
    EXPECT_EQ(Mvn::SharedRandom::unipolar(), 0.649139404296875f);
    EXPECT_EQ(Mvn::SharedRandom::bipolar(), 2.0f * 0.321624755859375f - 1.0f);

    Random random(7);
    Mvn::SharedRandom::seed(7);
    EXPECT_EQ(Mvn::SharedRandom::next(), random.next());
    EXPECT_EQ(Mvn::SharedRandom::byte(), static_cast<int>(random.next() >> 24));
}

TEST(Shapers, ClipEachLaneAsTheyClipAScalar) {
    struct Case {
        float input, cubic, knee;
    };
    const Case cases[] = {{0.75f, 0.6875f, 0.75f}, {1.0f, 23.0f / 27.0f, 0.9375f}, {1.5f, 1, 1}, {3.0f, 1, 1}};
    for (const auto& [input, cubic, knee] : cases) {
        EXPECT_FLOAT_EQ(cubicSoftClip(input), cubic);
        EXPECT_FLOAT_EQ(kneeSoftClip(input, 0.25f), knee);

        const Stereo both(input, -input);
        EXPECT_EQ(cubicSoftClip(both).left(), cubicSoftClip(input));
        EXPECT_EQ(cubicSoftClip(both).right(), -cubicSoftClip(input));
        EXPECT_EQ(kneeSoftClip(both, 0.25f).left(), knee);
        EXPECT_EQ(kneeSoftClip(both, 0.25f).right(), -knee);
    }
    EXPECT_EQ(hardClip(Stereo(kNan, 0.0f)).left(), hardClip(kNan));
}

} // namespace
} // namespace Fendrel::Dsp
