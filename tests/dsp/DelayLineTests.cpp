#include "dsp/delay/DelayLine.h"

#include <gmock/gmock.h>

#include <limits>

namespace Fendrel::Dsp {
namespace {

using testing::ElementsAre;

std::vector<float> contents(const DelayLine& line) {
    return {line.getSamples().begin(), line.getSamples().end()};
}

TEST(DelayLine, ResizingClearsOnlyAtTheSameLengthAndKeepsOneSample) {
    DelayLine line;
    line.write(1.0f);
    line.resize(3);
    EXPECT_THAT(contents(line), ElementsAre(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(line.getReadPosition(), 1);
    line.resize(3);
    EXPECT_THAT(contents(line), ElementsAre(0.0f, 0.0f, 0.0f));

    line.resize(-4);
    line.write(2.0f);
    EXPECT_EQ(line.read(), 2.0f);
    EXPECT_EQ(line.getLength(), 1);
}

TEST(DelayLine, DelaysByWholeFramesAndGrowsWhenItMust) {
    struct Case {
        int asked, delay, length;
    };
    for (const auto& [asked, delay, length] : {Case{0, 1, 100}, {7, 7, 100}, {100, 100, 100}, {1000, 1000, 1500}}) {
        DelayLine line;
        line.resize(100);
        line.setDelay(asked);
        EXPECT_EQ(line.getLength(), length);
        for (int frame = 0; frame < 4000; ++frame) {
            ASSERT_EQ(line.read(), static_cast<float>(std::max(frame - delay, 0))) << asked;
            line.write(static_cast<float>(frame));
        }
    }
}

TEST(DelayLine, InterpolatesAcrossTheSeamAndStaysInsideTheLine) {
    DelayLine line;
    line.resize(8);
    for (float frame = 0.0f; frame < 32.0f; ++frame) {
        line.write(frame);
        if (frame >= 8.0f) {
            for (const double delay : {0.0, 1e-17, 0.25, 3.5, 7.0}) {
                ASSERT_NEAR(line.readInterpolated(delay), frame - delay, 1e-5);
            }
            ASSERT_EQ(line.readInterpolated(1e12), frame - 7.0f);
            ASSERT_EQ(line.readInterpolated(std::numeric_limits<double>::quiet_NaN()), frame);
        }
    }
}

} // namespace
} // namespace Fendrel::Dsp
