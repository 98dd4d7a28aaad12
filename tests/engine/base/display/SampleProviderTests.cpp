/*
 * Tests the providers that feed sample displays: peaks and interpolation in the base class, the
 * adapters that pick a channel and zoom, and the ring that scrolls. A display adapter reads from a
 * channel adapter, which reads from the interleaved source, while settings such as the peak mode
 * and the begin and end of a read travel down the same chain.
 */
#include "engine/base/display/SampleAdapters.h"
#include "engine/base/display/ScrollingSampleProvider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Fendrel {
namespace {

// An index past the end gives zero, as the tests of the end rely on. `openReads` is above zero
// while a read is open.
struct Values : SampleProvider {
    explicit Values(std::vector<float> samples) : values(std::move(samples)) {}
    std::uint64_t getNumSamples() const override { return values.size(); }
    float getSample(std::uint64_t index) const override { return index < values.size() ? values[index] : 0.0f; }
    void beginRead() override { ++openReads; }
    void endRead() override { --openReads; }

    std::vector<float> values;
    int openReads = 0;
};

/// All values, and the one past the end.
std::vector<float> readAll(const SampleProvider& provider) {
    std::vector<float> values;
    for (std::uint64_t i = 0; i <= provider.getNumSamples(); ++i)
        values.push_back(provider.getSample(i));
    return values;
}

TEST(SampleProvider, PeaksKeepTheirSign) {
    using enum PeakMode;
    Values values({0.2f, -0.9f, 0.5f, 0.9f, 0.25f, -0.75f});
    // A length of 3.9 covers samples 0 to 2 and misses the 0.9 at 3. A length of 0.5 from 4 ends
    // halfway between 0.25 and -0.75, at -0.25. In both ties of size, 0.9 and 0.25, the absolute
    // mode gives the negative value. An unknown mode, a start past the end and a missing sign give
    // zero.
    const struct {
        PeakMode mode;
        std::uint64_t start;
        float length, peak;
    } cases[] = {
        {Positive, 0, 3.9f, 0.5f},  {Negative, 0, 3.0f, -0.9f},   {Absolute, 0, 4.0f, -0.9f},
        {Positive, 5, 3.0f, 0.0f},  {PeakMode{7}, 0, 4.0f, 0.0f}, {Absolute, 4, INFINITY, -0.75f},
        {Absolute, 99, 2.0f, 0.0f}, {Absolute, 4, 0.5f, -0.25f},  {Positive, 4, 0.5f, 0.25f},
    };
    for (const auto& [mode, start, length, peak] : cases) {
        values.setPeakMode(mode);
        EXPECT_EQ(values.getPeak(start, length), peak) << static_cast<int>(mode) << " from " << start;
    }
}

TEST(SampleProvider, InterpolatesTowardsZeroPastTheEnd) {
    const Values values({0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(values.getInterpolatedSample(2.25f), 2.25f);
    // Past the last sample the line runs down to zero: 4 * (1 - 0.75) = 1.
    EXPECT_EQ(values.getInterpolatedSample(4.75f), 1.0f);
    // Converting such a float to an unsigned index is undefined in C++, so these must give zero
    // without it.
    for (const float position : {-7.5f, 1e20f, NAN})
        EXPECT_EQ(values.getInterpolatedSample(position), 0.0f);
}

TEST(SampleProvider, RefreshesOncePerChangeOfItsModule) {
    struct Module : ISampleDataProviderInterface {
        int numWaveforms() const override { return 0; }
        std::unique_ptr<SampleProvider> getWaveformProvider(int, int, int) override { return nullptr; }
        std::string getWaveformName(int) const override { return {}; }
    } module;
    Values values({});
    int refreshes = 0;
    values.setChangeCallback([&](SampleProvider&) { ++refreshes; });

    // The first token counts as a change even though the module has not moved yet; the same token
    // again neither reports nor calls back.
    EXPECT_TRUE(values.setToken(module.getChangeCounter()));
    EXPECT_FALSE(values.setToken(module.getChangeCounter()));
    module.incrementChangeCounter();
    EXPECT_TRUE(values.setToken(module.getChangeCounter()));
    EXPECT_EQ(refreshes, 2);
}

TEST(SampleAdapters, ShowOneChannelZoomedAndScrolled) {
    Values stereo({1, -5, 2, 6, 3, 7, 4, -8, 9});
    SampleChannelProvider channel;
    SampleDisplayAdapter display;
    display.setSource(&channel);
    display.setNumDisplayPoints(2);
    display.fitToWidth();
    EXPECT_EQ(display.getSamplesPerPoint(), 1.0f);
    EXPECT_EQ(readAll(display), (std::vector<float>{0, 0, 0}));

    // Two channels make four whole frames of the nine values; the odd 9 at the end is dropped.
    channel.setSource(&stereo);
    channel.setNumChannels(2);
    display.fitToWidth();
    // Channels 2 and -1 do not exist and must leave channel 1 selected.
    for (const int wanted : {1, 2, -1})
        display.setChannel(wanted);
    EXPECT_EQ(readAll(channel), (std::vector<float>{-5, 6, 7, -8, 0}));
    // Four frames on two points are two per point: of -5 and 6 the larger is 6, of 7 and -8 it is
    // -8.
    EXPECT_EQ(readAll(display), (std::vector<float>{6, -8, 0}));
    EXPECT_EQ(display.getScrollRange(), 0.0f);

    display.setPeakMode(PeakMode::Positive);
    display.setSamplesPerPoint(1.0f);
    display.setOffset(1);
    display.beginRead();
    EXPECT_EQ(readAll(display), (std::vector<float>{6, 7, 0}));
    // Four frames at one per point, less the two points in view, leave 2 to scroll.
    EXPECT_EQ(display.getScrollRange(), 2.0f);
    EXPECT_EQ(stereo.openReads, 1);
    EXPECT_EQ(stereo.getPeakMode(), PeakMode::Positive);

    channel.setNumChannels(0);
    // Zero channels must not lead to a division by zero; a single value remains.
    EXPECT_EQ(readAll(channel), (std::vector<float>{-5, 0}));
}

TEST(ScrollingSampleProvider, ScrollsNewValuesInFromTheRight) {
    ScrollingSampleProvider ring(4);
    EXPECT_EQ(readAll(ring), (std::vector{0.0f, 0.0625f, 0.25f, 0.5625f, 0.0f}));

    for (const float value : {0.5f, -1.0f, 0.0f})
        ring.setSample(0, static_cast<std::uint64_t>(ring.shiftSamples()), value);
    ring.setSample(0, 4, 1.0f);
    // A slot keeps a positive and a negative peak. Writing -1 replaces the negative one alone, so
    // the positive view still shows the starting 0.0625, while 0 clears both. The write to slot 4
    // is out of range and changes nothing.
    EXPECT_EQ(readAll(ring), (std::vector{0.5625f, 0.5f, 0.0625f, 0.0f, 0.0f}));
    ring.setPeakMode(PeakMode::Negative);
    EXPECT_EQ(readAll(ring), (std::vector{-0.5625f, 0.0f, -1.0f, 0.0f, 0.0f}));

    // The fourth shift gives the last slot and the next wraps to 0; a ring without points also
    // answers 0.
    EXPECT_EQ(ring.shiftSamples(), 3);
    EXPECT_EQ(ring.shiftSamples(), 0);
    EXPECT_EQ(ScrollingSampleProvider(0).shiftSamples(), 0);
}

TEST(ScrollingSampleProvider, StartsAsTheSquareOfEachIndexOverTheSquareOfTheCount) {
    // One rounding: squaring a rounded quotient would miss by a bit at many widths, 5 of 100 among them.
    for (const int numPoints : {100, 101, 480}) {
        ScrollingSampleProvider ring(numPoints);
        ring.setPeakMode(PeakMode::Negative);
        const std::vector<float> negative = readAll(ring);
        ring.setPeakMode(PeakMode::Positive);
        const std::vector<float> positive = readAll(ring);
        for (int i = 0; i < numPoints; ++i) {
            // The largest square, 480 * 480 = 230400, fits a float exactly, so the division is the
            // only rounding.
            const float expected = static_cast<float>(i * i) / static_cast<float>(numPoints * numPoints);
            ASSERT_EQ(positive[i], expected) << i << " of " << numPoints;
            ASSERT_EQ(negative[i], -expected) << i << " of " << numPoints;
        }
    }

    // Wider rings square past the 24 bits of a float; the quotients are worked out exactly and rounded once. At 4097
    // of 8192 the quotient is halfway between two floats, and goes to the even one.
    struct Point {
        int numPoints;
        std::uint64_t index;
        float expected;
    };
    for (const Point point : {Point{4097, 1, 0x1.ffc006p-25f},
                              {4097, 4096, 0x1.ffc006p-1f},
                              {8192, 4097, 0x1.002p-2f},
                              {10000, 4099, 0x1.5819d4p-3f},
                              {100003, 5, 0x1.5793a8p-29f}}) {
        const ScrollingSampleProvider ring(point.numPoints);
        EXPECT_EQ(ring.getSample(point.index), point.expected) << point.index << " of " << point.numPoints;
    }
}

} // namespace
} // namespace Fendrel
