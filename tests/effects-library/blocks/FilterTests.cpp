/*
 * Checks the filters by what they do to known signals. Designs are measured through their impulse
 * response, whose gains at 0 Hz, 1 kHz and the Nyquist frequency are compared with the expected
 * ones. Other tests run a plain reference beside the filter and demand equal results to the last
 * bit, so the order of the sums in a reference is part of what it checks. The rest follow a filter
 * while its settings glide or fade, or its state sets change. Filters keep settings and states
 * between calls, so the order of the calls within a test matters.
 */
#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/blocks/filters/EqualizerBand.h"
#include "effects-library/blocks/filters/Lpc.h"
#include "effects-library/blocks/filters/StateVariableFilter.h"
#include "tests/support/Signals.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace Nimb::T7M {
namespace {

using namespace Testing;
using Type = kvEqualizerBand::Type;

constexpr float kRate = 48000.0f;
// The splitter and the equalizer bands take frequencies as fractions of this; the band filter and
// the state variable filter work with fractions of the sample rate.
constexpr float kNyquist = kRate / 2.0f;

// Runs step over an impulse of 8192 frames in place, one call a frame. The step's filter keeps its
// states, so when one filter is measured again the response before must have died away within
// those frames.
template <typename Step>
Signal impulseResponse(Step step) {
    Signal signal = impulse(8192);
    for (float& sample : signal)
        sample = step(sample);
    return signal;
}

/// The gains at 0 Hz, at 1 kHz and at the Nyquist frequency.
void expectGains(const Signal& response, double bottom, double atOneKilohertz, double top) {
    EXPECT_NEAR(responseAt(response, 0.0, kRate), bottom, 0.01);
    EXPECT_NEAR(responseAt(response, 1000.0, kRate), atOneKilohertz, 0.01);
    EXPECT_NEAR(responseAt(response, kNyquist, kRate), top, 0.01);
}

TEST(Biquad, HasTheGainsOfEachDesign) {
    kvBiquad filter;
    const auto response = [&] { return impulseResponse([&](float sample) { return filter.process(sample); }); };
    // The second argument is the square root of the peak's own gain and the fourth scales the
    // whole: 2 * 2 * 0.5 = 2 at the peak and 0.5 far from it. The shelves below likewise reach 4
    // at their far end and 2 at the corner.
    filter.setPeak(1000.0f, 2.0f, 1.0f, 0.5f, kRate, true);
    expectGains(response(), 0.5, 2.0, 0.5);
    filter.setLowShelf(1000.0f, 2.0f, 0.7f, 1.0f, kRate, true);
    expectGains(response(), 4.0, 2.0, 1.0);
    filter.setHighShelf(1000.0f, 2.0f, 0.7f, 1.0f, kRate, true);
    expectGains(response(), 1.0, 2.0, 4.0);
    filter.setLowpass(1000.0f, 3.0f, 1.0f, kRate, true);
    expectGains(response(), 1.0, 3.0, 0.0);
    filter.setHighpass(1000.0f, 3.0f, 1.0f, kRate, true);
    expectGains(response(), 0.0, 3.0, 1.0);

    const auto onePole = [&] { return impulseResponse([&](float sample) { return filter.processOnePole(sample); }); };
    filter.setOnePoleLowpass(1000.0f, kRate, true);
    // One pole does not reach 0 at the Nyquist frequency: 0.066 is left. What the high-pass lets
    // through there is the rest, 0.934.
    expectGains(onePole(), 1.0, 0.71, 0.066);
    filter.setOnePoleHighpass(1000.0f, kRate, true);
    expectGains(onePole(), 0.0, 0.66, 0.934);
}

TEST(Biquad, PassesTheSignalThroughUntilItIsDesigned) {
    kvBiquad filter;
    EXPECT_EQ(filter.process(0.75f), 0.75f);
    float left = 0.0f;
    float right = 0.0f;
    filter.processStereoRamped(0.5f, -0.25f, left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, -0.25f);
}

TEST(Biquad, GlidesAtTenHertzOnlyInTheRampedCalls) {
    kvBiquad filter;
    filter.setPeak(5000.0f, 1.0f, 1.0f, 1.0f, kRate, true);
    filter.setPeak(5000.0f, 1.0f, 1.0f, 0.0f, kRate, false);
    // The first design passes the signal and the second silences it. Plain process follows the
    // design at once; it runs on a copy so that the filter below still has its states and its
    // whole glide.
    EXPECT_EQ(kvBiquad(filter).process(1.0f), 0.0f);

    float left = 0.0f;
    float right = 0.0f;
    // A glide at 10 Hz has a time constant of 48000 / (2 * pi * 10) = 764 frames, after which 1/e,
    // or 0.368, of the old gain is left.
    constexpr int kTimeConstantFrames = 764;
    for (int frame = 0; frame < kTimeConstantFrames; ++frame)
        filter.processStereoRamped(1.0f, -2.0f, left, right);
    EXPECT_NEAR(left, 0.368f, 0.002f);
    EXPECT_NEAR(right, -0.736f, 0.004f);
}

TEST(Biquad, LandsOnItsDesignWhereTheGlideWouldRoundToNothing) {
    // At a high rate the glide's steps shrink below the coefficients' resolution short of the design. A peak this
    // narrow and low is then left unstable.
    constexpr float kHighRate = 192000.0f;
    kvBiquad glided;
    glided.reset(kHighRate);
    glided.setPeak(140.0f, 2.0f, 0.8f, 1.0f, kHighRate, true);
    glided.setPeak(187.0f, 2.0f, 0.8f, 1.0f, kHighRate, false);
    kvBiquad loaded;
    loaded.reset(kHighRate);
    loaded.setPeak(187.0f, 2.0f, 0.8f, 1.0f, kHighRate, true);

    float left = 0.0f;
    float right = 0.0f;
    // Five seconds are over 300 time constants of the glide. The input is silent, so the states
    // stay at zero and both filters meet the impulse below in the same condition.
    for (int frame = 0; frame < 5 * static_cast<int>(kHighRate); ++frame)
        glided.processStereoRamped(0.0f, 0.0f, left, right);
    float glidedLeft = 0.0f;
    float loadedLeft = 0.0f;
    for (int frame = 0; frame < 40000; ++frame) {
        const float input = frame == 0 ? 1.0f : 0.0f;
        glided.processStereoRamped(input, input, glidedLeft, right);
        loaded.processStereoRamped(input, input, loadedLeft, right);
        ASSERT_EQ(glidedLeft, loadedLeft) << frame;
    }
    EXPECT_LT(std::abs(glidedLeft), 1e-6f);
}

TEST(Biquad, StaysStableWhileALowCutoffGlidesDownAtAHighRate) {
    // Rounded on its own, each step of the feedback pair of this high-pass leaves it outside the stable range for
    // about 2000 frames of its glide, enough to raise the noise a millionfold.
    constexpr float kHighRate = 192000.0f;
    kvBiquad filter;
    filter.reset(kHighRate);
    filter.setHighpass(260.0f, 0.7f, 1.0f, kHighRate, true);
    filter.setHighpass(244.0f, 0.7f, 1.0f, kHighRate, false);
    float peak = 0.0f;
    // One second covers the whole glide from 260 to 244 Hz, about 63 time constants, with noise
    // going through each step of it.
    for (const float sample : noise(static_cast<std::size_t>(kHighRate), 0.5f)) {
        float left = 0.0f;
        float right = 0.0f;
        filter.processStereoRamped(sample, sample, left, right);
        peak = std::max(peak, std::abs(left));
    }
    EXPECT_LT(peak, 1.0f);
}

TEST(AllpassSplitter, CrossesOverAtItsFrequencyAndSumsFlat) {
    kvAllpassSplitter splitter;
    splitter.setFrequency(1000.0f / kNyquist);
    Signal high;
    Signal sum;
    // Gathers three responses in a single run of the splitter: the step returns the low band and
    // collects the high band and the sum on the side.
    const Signal low = impulseResponse([&](float sample) {
        const auto bands = splitter.tick(sample);
        high.push_back(bands.high);
        sum.push_back(bands.low + bands.high);
        return bands.low;
    });
    expectGains(low, 1.0, 0.707, 0.0);
    expectGains(high, 0.0, 0.707, 1.0);
    // At the crossover each band is at 0.707, yet the sum is at 1, not 1.41: the bands stand a
    // quarter turn apart there, and their powers add.
    expectGains(sum, 1.0, 1.0, 1.0);
    EXPECT_LT(responseAt(low, 3000.0, kRate), 0.01);
}

TEST(BandFilter, CutsBothEnds) {
    kvBandFilter filter;
    filter.setLowCut(20.0f, 1.0f / kRate);
    filter.setHighCut(1000.0f, 1.0f / kRate);
    expectGains(impulseResponse([&](float sample) { return filter.process(sample); }), 0.0, 0.71, 0.066);
}

TEST(EqualizerBand, SoundsAndDrawsEachType) {
    struct Case {
        Type type;
        float gainDb;
        double bottom, middle, top;
    };
    // A width of 0.5 gives the second-order passes a gain of 1 / 0.5 = 2 at the cutoff. 12.04 dB
    // is a factor of 4, which a bell has at its centre and a shelf at its far end; at its corner a
    // shelf has the square root, 2.
    const Case cases[] = {
        {Type::firstOrderLowpass, 0.0f, 1.0, 0.707, 0.0},
        {Type::firstOrderHighpass, 0.0f, 0.0, 0.707, 1.0},
        {Type::lowpass, 0.0f, 1.0, 2.0, 0.0},
        {Type::highpass, 0.0f, 0.0, 2.0, 1.0},
        {Type::bell, 12.04f, 1.0, 4.0, 1.0},
        {Type::bell, -12.04f, 1.0, 0.25, 1.0},
        {Type::lowShelf, 12.04f, 4.0, 2.0, 1.0},
        {Type::highShelf, -12.04f, 1.0, 0.5, 0.25},
    };
    for (const auto& [type, gainDb, bottom, middle, top] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        const float frequency[] = {1000.0f / kNyquist};
        kvEqualizerBand band;
        band.setSampleRate(kRate);
        // Without this the band would take up the settings only after its first block, and the
        // impulse would pass unfiltered.
        band.smoothChanges = false;
        band.setParameters(frequency[0], 0.5f, gainDb, type, true);
        Signal left = impulse(8192);
        Signal right = left;
        band.processStereo(left.data(), right.data(), 8192);
        expectGains(left, bottom, middle, top);
        EXPECT_EQ(left, right);

        float drawn[1] = {};
        EXPECT_TRUE(band.getMagnitudeResponse(frequency, drawn));
        EXPECT_NEAR(drawn[0], middle, 0.01);
    }
}

TEST(EqualizerBand, DrawsANarrowLowBellAsItSounds) {
    // Poles this close to the unit circle move a little with the float coefficients that the band runs, which puts its
    // sound within a few tenths of a decibel of the design. Evaluated in single precision, the curve would miss it by
    // more than a decibel.
    constexpr double kHz[] = {20.0, 21.0, 22.0, 24.0};
    float frequencies[std::size(kHz)] = {};
    for (std::size_t point = 0; point < std::size(kHz); ++point)
        frequencies[point] = static_cast<float>(kHz[point] / kNyquist);
    for (const float gainDb : {-18.0f, 18.0f}) {
        kvEqualizerBand band;
        band.setSampleRate(kRate);
        band.smoothChanges = false;
        band.setParameters(frequencies[0], 0.1f, gainDb, Type::bell, true);
        // By the bell's formula further down, the boost at 20 Hz rings with a time constant of
        // about 7600 frames. 2^17 = 131072 frames hold 17 of them; 8192 would cut the response
        // off.
        Signal left = impulse(1 << 17);
        Signal right = left;
        band.processStereo(left.data(), right.data(), static_cast<int>(left.size()));
        float drawn[std::size(kHz)] = {};
        ASSERT_TRUE(band.getMagnitudeResponse(frequencies, drawn));
        for (std::size_t point = 0; point < std::size(kHz); ++point)
            EXPECT_NEAR(20.0 * std::log10(drawn[point]), 20.0 * std::log10(responseAt(left, kHz[point], kRate)), 0.5)
                << gainDb << " dB, at " << kHz[point] << " Hz";
    }
}

TEST(EqualizerBand, RunsPassesTogetherToTheBitsOfOneAfterAnother) {
    // Two passes in series on one pair of buffers and two on their own, as blocks go by in which bands are changed,
    // fade, are switched off and back on.
    struct Setting {
        float frequency;
        float gainDb;
        Type type;
        bool enabled;
    };
    // One entry a block. A setting with a frequency of 0 leaves its band as it was, and empty
    // blocks let fades run on. The last entry is used again for the remaining blocks.
    const std::vector<std::vector<Setting>> blocks = {
        {{0.001f, 0, Type::highpass, true},
         {0.4f, 0, Type::lowpass, true},
         {0.2f, 0, Type::firstOrderHighpass, true},
         {0.05f, 6, Type::bell, true}},
        {},
        {{0.002f, 0, Type::highpass, true}, {}, {}, {0.05f, 6, Type::bell, false}},
        {},
        {{}, {0.1f, 0, Type::firstOrderLowpass, true}, {}, {}},
        {},
        {{}, {}, {}, {0.3f, -9, Type::highShelf, true}},
    };
    std::array<kvEqualizerBand, 4> together;
    std::array<kvEqualizerBand, 4> inTurn;
    for (kvEqualizerBand& band : together)
        band.setSampleRate(kRate);
    inTurn = together;
    Signal seriesLeft = noise(1 << 14, 0.5f, 1);
    Signal seriesRight = noise(seriesLeft.size(), 0.5f, 2);
    Signal ownLeft = noise(seriesLeft.size(), 0.5f, 3);
    Signal ownRight = noise(seriesLeft.size(), 0.5f, 4);
    Signal otherLeft = noise(seriesLeft.size(), 0.5f, 5);
    Signal otherRight = noise(seriesLeft.size(), 0.5f, 6);
    std::array<Signal, 6> expected = {seriesLeft, seriesRight, ownLeft, ownRight, otherLeft, otherRight};

    constexpr int kFrames = 700;
    for (std::size_t block = 0; block * kFrames < seriesLeft.size(); ++block) {
        const std::vector<Setting>& changes = blocks[std::min(block, blocks.size() - 1)];
        for (std::size_t band = 0; band < changes.size(); ++band) {
            if (const Setting& change = changes[band]; change.frequency > 0.0f) {
                for (auto* bands : {&together, &inTurn})
                    (*bands)[band].setParameters(change.frequency, 0.7f, change.gainDb, change.type, change.enabled);
            }
        }
        const auto at = [&](Signal& signal) { return signal.data() + block * kFrames; };
        const int frames = static_cast<int>(std::min<std::size_t>(kFrames, seriesLeft.size() - block * kFrames));
        // Passes 0 and 2 share their buffers, so band 2 must take each frame only after band 0 has
        // written it. The order in this array is the order in series.
        const std::array passes{
            kvEqualizerBand::StereoPass{&together[0], at(seriesLeft), at(seriesRight)},
            kvEqualizerBand::StereoPass{&together[1], at(ownLeft), at(ownRight)},
            kvEqualizerBand::StereoPass{&together[2], at(seriesLeft), at(seriesRight)},
            kvEqualizerBand::StereoPass{&together[3], at(otherLeft), at(otherRight)},
        };
        kvEqualizerBand::processStereoTogether(passes, frames);
        inTurn[0].processStereo(at(expected[0]), at(expected[1]), frames);
        inTurn[1].processStereo(at(expected[2]), at(expected[3]), frames);
        inTurn[2].processStereo(at(expected[0]), at(expected[1]), frames);
        inTurn[3].processStereo(at(expected[4]), at(expected[5]), frames);
    }
    const std::array<Signal, 6> heard = {seriesLeft, seriesRight, ownLeft, ownRight, otherLeft, otherRight};
    for (std::size_t signal = 0; signal < heard.size(); ++signal)
        EXPECT_EQ(heard[signal], expected[signal]) << "signal " << signal;
    // Guards against a test that holds because nothing was filtered: the same seed gives the
    // untouched input again.
    EXPECT_NE(heard[0], noise(seriesLeft.size(), 0.5f, 1));
}

TEST(EqualizerBand, FadesToNewSettingsAfterTheBlockAndIsExactWhenOff) {
    kvEqualizerBand band;
    const auto run = [&](int frames) {
        Signal left = constant(frames, 0.3f);
        Signal right = left;
        band.processStereo(left.data(), right.data(), frames);
        return left;
    };
    // The level is constant, so only the shelf's gain at 0 Hz counts: 0.3 * 4 = 1.2.
    band.setParameters(0.2f, 1.0f, 12.04f, Type::lowShelf, true);
    // A new setting is picked up at the end of a block, so the block itself comes out unchanged to
    // the bit. The fade starts with the next block and ends between 880 and 886 frames later.
    EXPECT_EQ(run(16), constant(16, 0.3f));
    EXPECT_NEAR(run(880).front(), 0.3f, 0.01f);
    EXPECT_FALSE(band.isSettled());
    run(6);
    EXPECT_TRUE(band.isSettled());
    EXPECT_NEAR(run(200).back(), 1.2f, 0.001f);

    // 0.05 dB counts as no gain, so the band turns off. The curve reports that at once, while the
    // sound still has to fade back, after which the input passes exactly.
    band.setParameters(0.2f, 1.0f, 0.05f, Type::lowShelf, true);
    EXPECT_FALSE(band.getMagnitudeResponse({}, {}));
    run(1);
    EXPECT_NEAR(run(1000).back(), 0.3f, 0.001f);
    EXPECT_EQ(run(16), constant(16, 0.3f));
}

TEST(EqualizerBand, CountsGainsUpToATenthOfADecibelAsNone) {
    // A tenth of a decibel itself is none, so a bell or shelf set to it is off; the next float up is heard.
    const float tenth = 0.1f;
    const float justAbove = std::nextafter(tenth, 1.0f);
    for (const Type type : {Type::bell, Type::lowShelf, Type::highShelf}) {
        for (const float gainDb : {tenth, -tenth, justAbove, -justAbove}) {
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " at " << gainDb << " dB");
            kvEqualizerBand band;
            band.setSampleRate(kRate);
            band.smoothChanges = false;
            band.setParameters(1000.0f / kNyquist, 1.0f, gainDb, type, true);
            const bool heard = std::abs(gainDb) > tenth;
            float drawn[1] = {};
            EXPECT_EQ(band.getMagnitudeResponse(std::array{0.1f}, drawn), heard);
            const Signal input = noise(256, 0.7f, 5);
            Signal left = input;
            Signal right = input;
            band.processStereo(left.data(), right.data(), static_cast<int>(left.size()));
            EXPECT_EQ(left == input, !heard);
        }
    }
}

TEST(EqualizerBand, RunsEachDesignInItsTransposedFormToTheLastBit) {
    struct Set {
        double b0, b1, b2, a1, a2;
    };
    // The designs in their own terms, with the feedback terms added.
    const auto passes = [](double f, double q, double side) {
        const double v = (q * std::sin(f * std::numbers::pi) - 2.0) / (q * std::sin(f * std::numbers::pi) + 2.0);
        const double t = std::cos(f * std::numbers::pi) * (1.0 - v);
        // Feedback terms are added, so the gain at 0 Hz is (b0 + b1 + b2) / (1 - t - v). With side
        // at 1 the upper sum is 4 * b0 = 1 - t - v, which makes the gain 1. With side at -1 the
        // same holds at the Nyquist frequency.
        const double b0 = side > 0.0 ? (1.0 - t - v) / 4.0 : (1.0 + t - v) / 4.0;
        return Set{b0, side * 2.0 * b0, b0, t, v};
    };
    const auto bell = [](double f, double q, double gainDb) {
        const double V = std::pow(10.0, gainDb / 20.0);
        const double H = V - 1.0;
        const double B = q * std::sin(f * std::numbers::pi / 2.0);
        // Boost and cut take different poles, so that a cut is the inverse of the boost by as many
        // decibels: the poles of one are the zeros of the other.
        const double c = H > 0.0 ? (B - 1.0) / (B + 1.0) : (B - V) / (B + V);
        const double cosine = std::cos(f * std::numbers::pi);
        return Set{1.0 + (1.0 + c) * H / 2.0, -cosine * (1.0 - c), -(c + (1.0 + c) * H / 2.0), cosine * (1.0 - c), c};
    };
    const auto lowShelf = [](double f, double q, double gainDb) {
        // A is the square root of the shelf's gain: 12.04 dB give A = 2, and the gain at 0 Hz
        // works out as A * A = 4.
        const double A = std::pow(10.0, gainDb / 40.0);
        const double cs = std::cos(f * std::numbers::pi);
        const double sa = std::sqrt(A) * q * std::sin(f * std::numbers::pi);
        const double a0 = (A + 1.0) + (A - 1.0) * cs + sa;
        return Set{A * ((A + 1.0) - (A - 1.0) * cs + sa) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0,
                   A * ((A + 1.0) - (A - 1.0) * cs - sa) / a0, -(-2.0 * ((A - 1.0) + (A + 1.0) * cs)) / a0,
                   -((A + 1.0) + (A - 1.0) * cs - sa) / a0};
    };
    const auto highShelf = [](double f, double q, double gainDb) {
        const double A = std::pow(10.0, gainDb / 40.0);
        const double cs = std::cos(f * std::numbers::pi);
        const double sa = std::sqrt(A) * q * std::sin(f * std::numbers::pi);
        const double a0 = (A + 1.0) - (A - 1.0) * cs + sa;
        // The low shelf mirrored: cs changes its sign, and so do the terms of one frame's delay,
        // b1 and a1, which swaps 0 Hz and the Nyquist frequency.
        return Set{A * ((A + 1.0) + (A - 1.0) * cs + sa) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0,
                   A * ((A + 1.0) + (A - 1.0) * cs - sa) / a0, -(2.0 * ((A - 1.0) - (A + 1.0) * cs)) / a0,
                   -((A + 1.0) - (A - 1.0) * cs - sa) / a0};
    };
    struct Case {
        Type type;
        float frequency, width, gainDb;
        Set design;
    };
    // Stays in float, so that the design and the band start from the same rounded frequency.
    const auto f = [](float hz) { return hz / kNyquist; };
    const Case cases[] = {
        {Type::lowpass, f(60.0f), 0.3f, 0.0f, passes(f(60.0f), 0.3f, 1.0)},
        // So low that 1 - cos w cancels: the design's own terms land an ulp away from it.
        {Type::lowpass, f(10.13f), 1.414f, 0.0f, passes(f(10.13f), 1.414f, 1.0)},
        {Type::highpass, f(9000.0f), 1.847759f, 0.0f, passes(f(9000.0f), 1.847759f, -1.0)},
        {Type::bell, f(200.0f), 0.1f, 18.0f, bell(f(200.0f), 0.1f, 18.0f)},
        {Type::bell, f(3000.0f), 2.5f, -7.3f, bell(f(3000.0f), 2.5f, -7.3f)},
        {Type::lowShelf, f(100.0f), 1.7f, 11.1f, lowShelf(f(100.0f), 1.7f, 11.1f)},
        {Type::highShelf, f(6000.0f), 0.5f, -9.9f, highShelf(f(6000.0f), 0.5f, -9.9f)},
        // Rare settings at which V taken as A squared, or the slope's factors taken in another order, round to
        // another coefficient.
        {Type::bell, 0.112246752f, 2.33797073f, -8.02591324f, bell(0.112246752f, 2.33797073f, -8.02591324f)},
        {Type::lowShelf, 0.690437436f, 1.80985153f, -27.98773f, lowShelf(0.690437436f, 1.80985153f, -27.98773f)},
        {Type::highShelf, 0.513887882f, 2.13642931f, -21.4778461f, highShelf(0.513887882f, 2.13642931f, -21.4778461f)},
    };
    const Signal leftInput = noise(48000, 0.7f, 3);
    const Signal rightInput = noise(48000, 0.7f, 4);
    for (const auto& [type, frequency, width, gainDb, design] : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(type) << " at " << frequency);
        kvEqualizerBand band;
        band.setSampleRate(kRate);
        band.smoothChanges = false;
        band.setParameters(frequency, width, gainDb, type, true);
        Signal left = leftInput;
        Signal right = rightInput;
        band.processStereo(left.data(), right.data(), static_cast<int>(left.size()));

        // Each frame of the transposed form: y = b0 x + s1; s1 = b1 x + a1 y + s2; s2 = b2 x + a2 y. Each channel
        // has states of its own.
        const float b0 = static_cast<float>(design.b0), b1 = static_cast<float>(design.b1),
                    b2 = static_cast<float>(design.b2), a1 = static_cast<float>(design.a1),
                    a2 = static_cast<float>(design.a2);
        const auto filtered = [&](Signal signal) {
            double s1 = 0.0, s2 = 0.0;
            for (float& sample : signal) {
                const double x = sample;
                const double y = b0 * x + s1;
                s1 = b1 * x + a1 * y + s2;
                s2 = b2 * x + a2 * y;
                sample = static_cast<float>(y);
            }
            return signal;
        };
        EXPECT_EQ(left, filtered(leftInput));
        EXPECT_EQ(right, filtered(rightInput));
    }
}

TEST(StateVariableFilter, TradesDampingForCutoffNearTheTop) {
    kvStateVariableFilter filter;
    filter.setMode(0);
    filter.setCutoffAndResonance(0.45f, 0.0f);
    // The test of the sums below shows what these do: frequency and frequency2 scale the steps of
    // the two integrators, damping feeds the first one back, and smoothing sets the pace of the
    // stages after them.
    EXPECT_NEAR(filter.damping, 1.074f, 0.001f);
    EXPECT_NEAR(filter.frequency, 1.091f, 0.001f);
    EXPECT_NEAR(filter.frequency2, 1.002f, 0.001f);
    EXPECT_EQ(filter.smoothing, 1.0f);
}

TEST(StateVariableFilter, PassesItsBandAndRestrainsFullResonance) {
    kvStateVariableFilter filter;
    filter.setMode(6);
    filter.setCutoffAndResonance(200.0f / kRate, 0.0f);
    // The first argument picks a set of states, so the two outputs do not disturb each other.
    const Signal high = impulseResponse([&](float sample) { return filter.highpass(0, sample); });
    const Signal low = impulseResponse([&](float sample) { return filter.steepLowpass(1, sample); });
    EXPECT_NEAR(responseAt(high, 0.0, kRate), 0.0, 0.01);
    // The gain in the passed band is 2 because each step adds the previous input to the current
    // one.
    EXPECT_NEAR(responseAt(high, 1000.0, kRate), 2.0, 0.1);
    EXPECT_NEAR(responseAt(low, 0.0, kRate), 2.0, 0.01);
    EXPECT_LT(responseAt(low, 1000.0, kRate), 0.01);

    Signal ringing = sine(48000, 1000.0, kRate);
    for (float& sample : ringing) {
        filter.setCutoffAndResonance(2000.0f / kRate, 1.0f);
        sample = filter.highpass(0, sample);
    }
    EXPECT_LT(peak(ringing), 10.0f);
}

TEST(StateVariableFilter, SumsEachOutputsStepInItsOwnOrder) {
    // The two outputs add the previous input at different places in the sum, which rounds differently: the high-pass
    // after taking away the states, the steep low-pass (run twice a frame on a square) before.
    kvStateVariableFilter filter;
    filter.setMode(0);
    filter.setCutoffAndResonance(0.45f, 0.0f);
    const float f = filter.frequency, f2 = filter.frequency2, k = filter.damping, g = filter.smoothing;
    Signal square = noise(4096, 1.0f, 5);
    // Keeps just the sign of the noise and gives it a level that swells slowly between 0 and 0.6,
    // so the sums round at many different magnitudes.
    for (std::size_t frame = 0; frame < square.size(); ++frame)
        square[frame] = (square[frame] < 0.0f ? -0.3f : 0.3f) * (1.0f + std::sin(0.01f * static_cast<float>(frame)));

    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s5 = 0.0f, s6 = 0.0f;
    for (const float u : square) {
        const float high = u - s1 - k * s2 + s0;
        s2 += high * f;
        s1 += s2 * f2;
        // At 0.3 the neighbours of a float lie 3e-8 away and the added 1e-8 rounds off; below 0.25
        // they are close enough for it to count. So the reference must carry it.
        s0 = u + 1e-8f;
        s3 += (high - s3) * (1.9f - g);
        ASSERT_EQ(filter.highpass(0, u), s3);
    }
    s0 = s1 = s2 = 0.0f;
    for (const float u : square) {
        const float high = u + s0 - s1 - k * s2;
        // s1 is still that of the frame before here, while s5 below uses the new s6. Which states
        // are already updated decides the result, so the order of these lines is part of the
        // reference.
        s6 += g * (s1 - s5 - s6);
        s2 += f * high;
        s5 += g * s6;
        s0 = u + 1e-8f;
        s1 += f2 * s2;
        ASSERT_EQ(filter.steepLowpass(1, u), s5);
    }
}

TEST(Lpc, RecoversTheFilterThatShapedANoise) {
    const float reflections[] = {-0.7f, 0.4f, -0.2f};
    const float gain = 1.0f;
    kvLpc filter;
    filter.configure(reflections, 3, &gain, 1);
    Signal signal = noise(50000);
    // Taken before the filter runs in place; with a gain of 1 this is what remains once the
    // prediction is removed.
    const double excitationLevel = rms(signal);
    filter.process(signal.data(), 50000);

    float found[3] = {};
    const float error = kvLpc::reflectionFromSignal(found, signal);
    EXPECT_THAT(found, testing::Pointwise(testing::FloatNear(0.015f), reflections));
    // The returned error is the root of the summed squares of that remainder, so dividing by the
    // root of the frame count gives an RMS level.
    EXPECT_NEAR(error / std::sqrt(50000.0), excitationLevel, 0.01);

    // Silence has no energy to divide by; it gives an error and a first reflection of 0.
    EXPECT_EQ(kvLpc::reflectionFromSignal(found, Signal(64)), 0.0f);
    EXPECT_EQ(found[0], 0.0f);
}

TEST(Lpc, SumsEachLagOfItsAutocorrelationTermByTermInTurn) {
    // Added one at a time, each small square rounds away against the first; added in pairs first, they would not.
    const float small = std::ldexp(1.0f, -12);
    ASSERT_EQ(1.0f + small * small, 1.0f);
    ASSERT_NE(1.0f + (small * small + small * small), 1.0f);
    const auto spike = [&](std::size_t frames) {
        Signal signal(frames, small);
        signal[0] = 1.0f;
        return signal;
    };
    // Short and long signals, and orders of a few and of many lags.
    const struct {
        Signal signal;
        std::size_t order;
    } cases[] = {{spike(5), 2}, {spike(100), 48}, {noise(720, 0.5f), 48}, {noise(50, 0.5f, 2), 48}};
    for (const auto& [signal, order] : cases) {
        std::vector<float> autocorrelation(order + 1);
        // The reference sums in float with the index rising, one product at a time, since another
        // grouping would round differently.
        for (std::size_t lag = 0; lag <= order; ++lag)
            for (std::size_t index = 0; index + lag < signal.size(); ++index)
                autocorrelation[lag] += signal[index] * signal[index + lag];

        std::vector<float> expected(order);
        const float expectedError = kvLpc::reflectionFromAutocorrelation(expected, autocorrelation);
        std::vector<float> found(order);
        EXPECT_EQ(kvLpc::reflectionFromSignal(found, signal), expectedError) << signal.size();
        EXPECT_THAT(found, testing::ElementsAreArray(expected)) << signal.size();
    }
}

TEST(Lpc, UsesItsStateSetsInTurnAndSurvivesFewerOfThem) {
    const float reflection = -0.5f;
    const float gain = 2.0f;
    kvLpc filter;
    filter.configure(nullptr, 0, &gain, 1);
    EXPECT_EQ(filter.tick(1.0f), 2.0f);

    filter.configure(&reflection, 1, &gain, 3);
    Signal signal = impulse(8);
    filter.process(signal.data(), 8);
    // Three sets of states take turns, so frames 0, 3 and 6 share one. In it each output is half
    // the one before: 2, 1, 0.5.
    EXPECT_THAT(signal, testing::ElementsAre(2, 0, 0, 1, 0, 0, 0.5f, 0));

    filter.configure(&reflection, 1, &gain, 1);
    // Eight frames leave the turn at the third set, which no longer exists. The first set starts
    // empty too: had it kept its 0.5, this would give 2.25.
    EXPECT_EQ(filter.tick(1.0f), 2.0f);
    filter.configure(&reflection, 1, &gain, 1);
    // Configuring with the same counts keeps the states, so half of the 2 before comes out.
    EXPECT_EQ(filter.tick(0.0f), 1.0f);
}

} // namespace
} // namespace Nimb::T7M
