/*
 * Checks the building blocks of the effects against exact or hand-worked results: storage, an
 * overlapping transform, levels, a ring of past samples, meters, a fade and tempo divisions. The
 * tests share no state; each makes its own objects and drives them directly. Where rounding counts
 * the results must be equal to the bit, elsewhere they may differ by a stated tolerance.
 */
#include "effects-library/blocks/ChangeFade.h"
#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/OverlapFFT.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/Levels.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

namespace Nimb::T7M {
namespace {

using namespace Testing;

TEST(SampleBuffer, KeepsItsStorageWhileTheTotalSizeStays) {
    kvSampleBuffer buffer;
    buffer.resize(1000, 1);
    buffer[0] = 0.5f;
    buffer.mirrorGuard();
    buffer.position = 7;
    const std::size_t allocations = countAllocations([&] {
        // 999 + 2 is the same total as 1000 + 1, so the storage stays and the length still reads
        // 1000. The call with 0 and 0 leaves the contents alone, although its last argument is
        // true.
        buffer.resize(999, 2, false);
        buffer.resize(0, 0, true);
        EXPECT_EQ(buffer[1000], 0.5f);
        EXPECT_EQ(buffer.length(), 1000);
        EXPECT_EQ(buffer.position, 0);
        buffer.resize(1000, 1, true);
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(buffer[1000], 0.0f);
}

/// Gives each frame's bins a gain and a turn of their own, so that any change in the order of the frames shows.
class ShapedOverlap final : public Nimb::T7M::OverlapFFT {
    // Bin 7 of frame 3 is multiplied by 0.5 + 0.03i. A frame skipped or run twice shifts the count
    // and so changes the later frames.
    void processFrame(Bins bins) override {
        for (std::size_t bin = 0; bin < bins.size(); ++bin)
            bins[bin] *=
                std::complex<float>(0.3f + 0.1f * static_cast<float>(bin % 5), 0.01f * static_cast<float>(frames));
        ++frames;
    }
    int frames = 0;
};

TEST(OverlapFFT, TakesABlockAsItWouldTakeItsSamplesOneByOne) {
    const Signal input = noise(9000, 0.5f);
    for (const int overlap : {1, 3, 4}) {
        ShapedOverlap oneByOne;
        oneByOne.configure(256, overlap);
        Signal expected;
        for (const float sample : input)
            expected.push_back(oneByOne.process(sample));

        // Blocks that end within a frame, on a frame's end and past several; the last in place.
        ShapedOverlap blocks;
        blocks.configure(256, overlap);
        Signal output(input.size());
        std::size_t start = 0;
        for (const std::size_t frames : {1, 7, 64, 120, 256, 300, 1000, 3000}) {
            blocks.process(input.data() + start, output.data() + start, frames);
            start += frames;
        }
        // The blocks above take 4748 samples; the other 4252 go to the output first, because the
        // last call works in place.
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(start), input.end(),
                  output.begin() + static_cast<std::ptrdiff_t>(start));
        blocks.process(output.data() + start, output.data() + start, input.size() - start);
        for (std::size_t index = 0; index < input.size(); ++index)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(output[index]), std::bit_cast<std::uint32_t>(expected[index]))
                << overlap << " " << index;
    }
}

TEST(Levels, DecibelsAreAPowerOfTenInSinglePrecision) {
    // Far from 0 dB a natural exponential of the same level drifts by tens of ulps.
    for (const float decibels : {-200.0f, -60.0f, -12.0f, -6.0f, 0.0f, 3.0f, 12.0f, 40.0f})
        EXPECT_EQ(decibelsToLevel(decibels), std::pow(10.0f, decibels * 0.05f)) << decibels;
    EXPECT_EQ(decibelsToLevel(0.0f), 1.0f);
    EXPECT_EQ(decibelsToLevel(-20.0f), 0.1f);
}

TEST(Ring, IsReadByAgeAcrossItsSeam) {
    Ring ring;
    ring.resize(5);
    for (float sample = 1.0f; sample <= 12.0f; ++sample) {
        ring.push(sample);
        if (sample < 5.0f)
            continue;
        EXPECT_EQ(ring[4], sample - 4.0f);
        // After 12 is pushed, age 1.25 gives 0.75 * 11 + 0.25 * 10 = 10.75. Ages outside 0 to 4
        // are held at the nearest end.
        EXPECT_EQ(ring.readLinear(1.25f), sample - 1.25f);
        EXPECT_EQ(ring.readLinear(99.0f), sample - 4.0f);
        EXPECT_EQ(ring.readLinear(-1.0f), sample);
    }
}

TEST(Ring, HoldsAnAllpass) {
    Ring ring;
    ring.resize(5);
    Signal signal = impulse(7);
    for (float& sample : signal) {
        ring.advance();
        sample = ring.allpass(1, 4, 0.5f, sample);
    }
    // Slots 1 and 4 lie 3 samples apart, so the impulse returns every 3 frames: -g, 1 - g * g =
    // 0.75, then g * 0.75 = 0.375.
    EXPECT_THAT(signal, testing::ElementsAre(-0.5f, 0, 0, 0.75f, 0, 0, 0.375f));
}

TEST(Meters, HoldPeaksAndFallBackWhenRead) {
    PeakMeters meters;
    meters.output.track(0.0f, -0.1f);
    meters.output.track(0.0f, 0.01f);
    // Readings are 1 + dB / 100, so the peak 0.1, at -20 dB, gives 0.8. Reading halves the held
    // peak: the next is at -26.02 dB and gives 0.7398.
    EXPECT_FLOAT_EQ(*meters.read(kOutputRightQuery), 0.8f);
    EXPECT_NEAR(*meters.read(kOutputRightQuery), 0.7398f, 1e-4f);
    EXPECT_NEAR(*meters.read(kOutputLeftQuery), 0.0f, 1e-6f);
    EXPECT_FALSE(meters.read(kGainReductionQuery));

    GainHold gain;
    gain.trackFarthest(0.5f);
    gain.trackFarthest(10.0f);
    // A gain reads as dB / 100. 10 lies 9 from one and 0.5 only 0.5, so the boost is held.
    EXPECT_NEAR(gain.read(), 0.2f, 1e-6f);
    EXPECT_EQ(gain.readReduction(), 0.0f);
    gain.trackLowest(0.0f);
    EXPECT_EQ(gain.read(), -1.0f);
}

TEST(Meters, HoldTheGainFarthestFromOneToTheLastBit) {
    // 1 - 0x1.333332p-2 rounds, in single precision, to the distance of this boost, which lies a bit farther out.
    GainHold gain;
    gain.trackFarthest(0x1.333332p-2f);
    gain.trackFarthest(0x1.b33334p+0f);
    EXPECT_GT(gain.read(), 0.0f);
}

TEST(Meters, MeasureRmsAndForgetALoudPassage) {
    RmsHold meter;
    meter.prepare(44100.0f);
    const auto feed = [&](const Signal& signal) {
        for (const float sample : signal)
            meter.track(sample);
        return meter.read();
    };
    EXPECT_NEAR(feed(sine(44100, 1000.0, 44100.0)), 0.9699f, 0.0003f);
    feed(noise(44100, 4.0f));
    // A full window of silence drives the noise out, but what is held meanwhile may still come
    // from it. This read takes that away, so the next must find nothing.
    feed(Signal(meter.windowFrames()));
    EXPECT_NEAR(feed(Signal(10)), 0.0f, 1e-6f);
}

TEST(ChangeFade, DipsForTwentyMillisecondsEachWayAndAppliesTheChangeInTheSilence) {
    ChangeFade fade;
    fade.prepare(50000.0f);
    EXPECT_FALSE(fade.endBlock());
    fade.requestChange();
    Signal gains;
    std::vector<std::size_t> appliedAt;
    // Each pass is a block of one frame. At 50 kHz 20 ms are 1000 frames, so the silence falls
    // near gain 1000 and the way back ends near 2000.
    while (fade.isBusy()) {
        if (fade.isFading())
            gains.push_back(fade.nextGain());
        if (fade.endBlock())
            appliedAt.push_back(gains.size() - 1);
    }
    ASSERT_EQ(appliedAt.size(), 1u);
    EXPECT_NEAR(appliedAt[0], 1000, 3);
    EXPECT_EQ(gains[appliedAt[0]], 0.0f);
    EXPECT_NEAR(gains.size(), 2000, 6);
    EXPECT_NEAR(gains.front(), 1.0f, 0.01f);
    EXPECT_EQ(gains.back(), 1.0f);
}

/// "8", "1/8" and "3/4" are note values; a "T" makes a triplet and a "D" dots it.
double beatsOfLabel(const std::string& label) {
    // stoi stops at a suffix, so "8T" gives 4 * 1/8 * 2/3, a third of a beat, and "3/4" gives 3
    // beats.
    const std::size_t slash = label.find('/');
    const double wholeNotes = slash == std::string::npos ? 1.0 / std::stoi(label)
                                                         : 1.0 * std::stoi(label) / std::stoi(label.substr(slash + 1));
    return 4.0 * wholeNotes * (label.ends_with('T') ? 2.0 / 3.0 : label.ends_with('D') ? 1.5 : 1.0);
}

TEST(TempoDivisions, LastAsLongAsTheirLabelsSay) {
    for (const kvParameterTypeDivision* type :
         {&kvTypeDelayDivision, &kvTypeDelayDivisionFractions, &kvTypeFineDelayDivision,
          &kvTypeFineDelayDivisionFractions, &kvTypeShortDelayDivision, &kvTypeLfoDivision}) {
        for (const std::string& label : type->getChoices()) {
            // A plain "1" lasts one beat; beatsOfLabel would read it as a whole note, 4 beats.
            const double expected = label == "1" ? 1.0 : beatsOfLabel(label);
            EXPECT_NEAR(type->beats(type->fromText(label, 0.0f)), expected, 1e-9) << label;
        }
    }
}

TEST(TempoDivisions, AreHalvedUntilTheyFit) {
    EXPECT_EQ(halveUntilFits(4.0, 4.0), 4.0);
    // 24 is halved to 12, 6 and 3. Infinity would never fit by halving, so the limit itself is
    // given.
    EXPECT_EQ(halveUntilFits(24.0, 4.0), 3.0);
    EXPECT_EQ(halveUntilFits(HUGE_VAL, 4.0), 4.0);
}

} // namespace
} // namespace Nimb::T7M
