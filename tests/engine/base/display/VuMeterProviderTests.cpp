/*
 * Feeds small sample blocks to a `VuMeterProvider` and checks what a display would read back. The
 * fixture's `feed` measures one block and reads channel 0, while `update(nullptr, 0, 64)` passes
 * time without input so that the held peak decays. Tests with the fixture must add a client before
 * a reading can be other than zero. The last test runs measuring and reading on two threads at
 * once.
 */
#include "engine/base/display/VuMeterProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace Fendrel {
namespace {

class VuMeterTest : public ::testing::Test {
protected:
    /// Measures a block with this peak on channel 0 and no buffer for channel 1, and gives the reading.
    float feed(float peak) {
        // Offset 1 and length 5 select the samples between the two 9s, so a reading of 9 would
        // betray a wrong bound. The NaN must not spoil the peak, and the negative sample checks
        // that magnitude counts.
        const float samples[] = {9.0f, 0.0f, NAN, 0.0f, 0.0f, -peak, 9.0f};
        const float* buffers[] = {samples, nullptr};
        meter.update(buffers, 1, 5);
        return meter.getChannelLevel(0, linear);
    }

    VuMeterProvider meter{2};
    float linear = -1.0f;
};

TEST_F(VuMeterTest, MeasuresOnlyWhileItHasClients) {
    // Removing a client that was not there must not drive the count below zero: from -1, the two
    // additions and one removal below would end at 0 and the 0.5 would not be measured.
    meter.removeClient();
    EXPECT_EQ(feed(0.5f), 0.0f);
    meter.addClient();
    meter.addClient();
    meter.removeClient();
    EXPECT_EQ(feed(0.5f), 0.5f);
    meter.removeClient();
    EXPECT_EQ(feed(0.5f), 0.0f);
}

TEST_F(VuMeterTest, HoldsPeaksAndLetsThemDecayToExactSilence) {
    meter.addClient();
    EXPECT_EQ(feed(1e-7f), 0.0f);
    feed(0.5f);
    for (int i = 0; i < 3; ++i)
        meter.update(nullptr, 0, 64);
    // Three empty updates and this block make four decays: 0.5 * 0.99^4 is about 0.480, which
    // still beats the new peak of 0.1.
    EXPECT_FLOAT_EQ(feed(0.1f), 0.5f * std::pow(0.99f, 4.0f));

    // Held at exactly 1e-7 for one update; only a level below it is silence.
    meter.reset(true);
    // About 1.0101e-7: one decay by 0.99 rounds to exactly 1e-7f, and a second falls below it. The
    // assertion stops the test if float arithmetic does not give that product.
    constexpr float kDecaysToTheThreshold = 0x1.b1d5c8p-24f;
    ASSERT_EQ(kDecaysToTheThreshold * 0.99f, 1e-7f);
    feed(kDecaysToTheThreshold);
    meter.update(nullptr, 0, 64);
    EXPECT_EQ(meter.getLevel(0), 1e-7f);
    meter.update(nullptr, 0, 64);
    EXPECT_EQ(meter.getLevel(0), 0.0f);

    meter.restartChannel(0);
    EXPECT_EQ(feed(0.1f), 0.1f);
    feed(INFINITY);
    // Infinity times 0.99 stays infinite, so the held level must be finite. Even from the largest
    // float, about 10430 decays reach 1e-7.
    for (int i = 0; i < 11000; ++i)
        meter.update(nullptr, 0, 64);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
}

TEST_F(VuMeterTest, ReadsAsAPlaceInTheDecibelRange) {
    meter.addClient();
    meter.setDbMode(true);
    EXPECT_EQ(feed(0.0f), 0.0f);
    EXPECT_NEAR(feed(0.5f), 0.9373f, 1e-4f);
    EXPECT_EQ(feed(2.0f), 1.0f);
    // A two-channel meter has no channel 2: the reading is 0 and `linear` keeps the 2.0 from the
    // call before.
    EXPECT_EQ(meter.getChannelLevel(2, linear), 0.0f);
    EXPECT_EQ(linear, 2.0f);

    // The natural logarithm times 20 / ln 10 as a float, which rounds apart from 20 log10 at these levels.
    for (const float level : {0x1.f668d2p-15f, 0x1.42f7d6p-13f}) {
        meter.reset(true);
        EXPECT_EQ(feed(level), (std::log(level) * 8.685889f + 96.0f) * (1.0f / 96.0f)) << level;
    }

    meter.reset(true);
    meter.setDbRange(-20.0f, 20.0f);
    EXPECT_EQ(feed(1.0f), 0.5f);
    meter.reset(false);
    // A range of no width reads as 0 instead of dividing by zero.
    meter.setDbRange(0.0f, 0.0f);
    EXPECT_EQ(feed(1.0f), 0.0f);
}

TEST(VuMeterThreads, DisplaysComeAndGoWhileAudioRuns) {
    VuMeterProvider meter(1);
    std::thread audio([&] {
        const float sample = 0.5f;
        const float* buffers[] = {&sample};
        for (int i = 0; i < 20000; ++i)
            meter.update(buffers, 0, 1);
    });
    for (int i = 0; i < 2000; ++i) {
        float linear = 0.0f;
        meter.addClient();
        // A non-fatal check matters here: leaving the test early would destroy a thread that has
        // not been joined, which terminates the program.
        EXPECT_LE(meter.getChannelLevel(0, linear), 0.5f);
        meter.restartChannel(0);
        meter.removeClient();
    }
    audio.join();
}

} // namespace
} // namespace Fendrel
