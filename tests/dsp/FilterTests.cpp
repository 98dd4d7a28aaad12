/*
 * Checks filters in two ways. Some tests send an impulse or noise through a filter and compare its
 * gains at 0 Hz, at the corner and at half the sample rate with values worked out by hand, within
 * a tolerance. Others rebuild the arithmetic step by step in single precision and demand equal
 * floats, so the order of operations in the test is part of what it checks. Stateful filters start
 * from silence by being copied, reset or built anew before a measurement.
 */
#include "dsp/filters/ButterFilter.h"
#include "dsp/filters/Crossovers.h"
#include "dsp/filters/GlidingMixSVF.h"
#include "dsp/filters/SvfCoefficients.h"
#include "dsp/filters/TptSvf.h"
#include "tests/support/Signals.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Fendrel::Dsp {
namespace {

using namespace Testing;

constexpr float kRate = 48000.0f;
constexpr float kCornerHz = 2400.0f;
// The corner as a fraction of the sample rate, 2400 / 48000 = 0.05. The biquad takes its corner in
// hertz, while the other filters here take such a fraction.
constexpr float kCorner = kCornerHz / kRate;
// An impulse response has to die away within this many frames, or the gains measured from it miss
// their tolerance.
constexpr int kFrames = 4096;

// Works on its own copy of the signal and calls the same tick in frame order, so a filter that the
// tick captures by reference carries its state from sample to sample and keeps it afterwards.
template <typename Tick>
Signal filtered(Signal signal, Tick tick) {
    for (float& sample : signal) {
        sample = tick(sample);
    }
    return signal;
}

// The filter is taken by value, so the caller's state does not advance and one filter can be
// redesigned and measured again from silence.
template <typename Filter>
Signal responseOf(Filter filter) {
    return filtered(impulse(kFrames), [&](float sample) { return filter.process(sample); });
}

// The expected gains are linear: 20 dB is written as 10.
void expectGains(const Signal& response, double atZero, double atCorner, double atTop, double tolerance = 1e-3) {
    EXPECT_NEAR(responseAt(response, 0.0, kRate), atZero, tolerance);
    EXPECT_NEAR(responseAt(response, kCornerHz, kRate), atCorner, tolerance);
    EXPECT_NEAR(responseAt(response, kRate / 2, kRate), atTop, tolerance);
}

TEST(BiquadFilter, EachTypeHasItsGainsAtBothEndsAndAtTheCorner) {
    struct Case {
        BiquadType type;
        float gainDb;
        double atZero, atCorner, atTop;
    };
    // At the corner of a tenfold shelf with a Q of 2: |9 + i sqrt(10) / 2| / (1 / 2).
    const double shelf = std::sqrt(334.0);
    using enum BiquadType;
    // Types without a gain of their own get 6 or -6 dB to show that it is ignored: the low-pass
    // still has 1 at zero and its Q, 2, at the corner. A negative gain gives the reciprocal of the
    // positive one, as 0.1 against 10 for the peak.
    const Case cases[] = {
        {LowPass, 6, 1, 2, 0},         {HighPass, 6, 0, 2, 1},
        {BandPass, 6, 0, 1, 0},        {Notch, -6, 1, 0, 1},
        {Peak, 20, 1, 10, 1},          {Peak, -20, 1, 0.1, 1},
        {LowShelf, 20, 10, shelf, 1},  {LowShelf, -20, 0.1, 1 / shelf, 1},
        {HighShelf, 20, 1, shelf, 10}, {HighShelf, -20, 1, 1 / shelf, 0.1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(&row - cases);
        BiquadFilter<float> filter;
        filter.type = row.type;
        filter.frequency = kCornerHz;
        filter.q = 2.0f;
        filter.gainDb = row.gainDb;
        // Comes after the fields are set, because this call designs the coefficients from them;
        // nothing else here does so.
        filter.setSampleRate(kRate);
        expectGains(responseOf(filter), row.atZero, row.atCorner, row.atTop);
    }
}

TEST(BiquadFilter, PassesTheSignalThroughUntilItIsDesigned) {
    // Ones throughout would also pass a signal from silence, but with poles on the unit circle.
    const BiquadCoefficients identity;
    EXPECT_EQ(identity.b0, 1.0f);
    EXPECT_THAT((std::array{identity.b1, identity.b2, identity.a1, identity.a2}), testing::Each(0.0f));

    BiquadFilter<float> filter;
    // Without a type there is nothing to design, so the identity has to survive the rate change.
    filter.setSampleRate(kRate);
    for (const float sample : {1.0f, -0.5f, 0.25f, 0.0f})
        EXPECT_EQ(filter.process(sample), sample);
}

TEST(BiquadFilter, ARateChangeClearsTheStateAndLeavesCoefficientsWithoutATypeAlone) {
    BiquadFilter<float> filter;
    // The coefficient of 1 gives the first sample a share in the next output, so the second call
    // returns 0.5 alone only if the rate change cleared the state.
    filter.coefficients = {0.5f, 1.0f, 0.0f, 0.0f, 0.0f};
    filter.frequency = 30000.0f;
    filter.process(1.0f);
    filter.setSampleRate(kRate);
    EXPECT_EQ(filter.process(1.0f), 0.5f);

    filter.type = BiquadType::LowPass;
    // The rate is the same as before, yet now that a type is set the call must design the filter.
    // It also limits the stored frequency: 30000 Hz lies above half the rate and becomes 0.499 *
    // 48000 = 23952 Hz.
    filter.setSampleRate(kRate);
    EXPECT_EQ(filter.frequency, 0.499f * kRate);
}

TEST(BiquadFilter, TheFastFormPutsALowCornerAtThreeOverPi) {
    BiquadFilter<float> filter;
    filter.setSampleRate(kRate);
    filter.type = BiquadType::Notch;
    filter.setFrequency(500.0f);
    filter.updateCoefficientsFast();
    // A notch has its zero right at the corner, so a gain near 0 locates it: 500 * 3 / pi is about
    // 477.5 Hz.
    EXPECT_LT(responseAt(responseOf(filter), 500.0 * 3.0 / kPi, kRate), 2e-3);
}

TEST(ButterFilter, ResonanceRaisesTheCornerFromTheButterworthLevel) {
    ButterFilter<float, 1> single;
    // Resonances outside 0 to 1 act like the nearer end. -1 gives the damping of 0, sqrt(2), hence
    // a corner gain of sqrt(0.5); 2 gives the damping of 1, 0.05, hence a gain of 20.
    single.setParameters(kCorner, -1.0f);
    expectGains(responseOf(single), 1.0, std::sqrt(0.5), 0.0);
    single.setParameters(kCorner, 2.0f);
    expectGains(responseOf(single), 1.0, 1 / 0.05, 0.0, 0.01);

    ButterFilter<float, 2> twin;
    twin.highPass = true;
    twin.setParametersFast(kCorner, 0.0f);
    expectGains(responseOf(twin), 0.0, 0.5, 1.0, 0.005);
    // Two stages multiply their gains. At full resonance each has a damping of 0.2, not the 0.05
    // of a single stage, so the corner stands at 5 * 5 = 25.
    twin.setParameters(kCorner, 1.0f);
    expectGains(responseOf(twin), 0.0, 1 / (0.2 * 0.2), 1.0, 0.01);
}

TEST(ButterFilter, TheFastFormTakesItsSinesFromTheirSeries) {
    // This is x - x^3 / 6 + x^5 / 120, grouped so that it rounds like the code under test; another
    // grouping could break the exact comparisons below.
    const auto sineOf = [](float x) { return x - (1.0f - x * x / 20.0f) * (x * x * x) / 6.0f; };
    for (const bool highPass : {false, true}) {
        for (const float cutoff : {0.003f, 0.05f, 0.21f, 0.45f}) {
            const float s = sineOf(kPi * cutoff);
            // The cosine is taken as the sine of the complementary angle, from the same series.
            const float c = sineOf(kPi * (0.5f - cutoff));
            // The high-pass uses the tangent and the low-pass its reciprocal, which lets both
            // share the formulas below. The sign of b1 then also gives a1 its right sign.
            const float warp = highPass ? s / c : c / s;
            const float damping = (1.4142135f - 0.3f * 1.3642136f) * warp;
            const float b0 = 1.0f / (1.0f + damping + warp * warp);
            const float b1 = highPass ? -2.0f * b0 : 2.0f * b0;
            const SectionCoefficients section = ButterFilter<float, 1>::computeSectionFast(highPass, cutoff, 0.3f);
            EXPECT_EQ(section.b0, b0) << cutoff;
            EXPECT_EQ(section.b1, b1) << cutoff;
            EXPECT_EQ(section.a1, (1.0f - warp * warp) * b1) << cutoff;
            EXPECT_EQ(section.a2, (1.0f - damping + warp * warp) * b0) << cutoff;
        }
    }
}

class GlidingButterFilterTest : public testing::Test {
protected:
    GlidingButterFilterTest() { filter.setSampleRate(kRate); }

    // Sets targets without moving the filter: a test either calls snap() to jump there or renders
    // to glide there. The section and the resonance are separate targets, so both are set.
    void aimAt(bool highPass, float resonance) {
        filter.setTargetSection(ButterFilter<Stereo, 1>::computeSection(highPass, kCorner, resonance));
        filter.setTargetResonance(resonance);
    }

    // Renders in place, with the outputs over the inputs, and keeps the filter's state for the
    // next call. The right channel is silent and has to stay so, which shows that nothing leaks
    // across from the left.
    Signal render(Signal left, float wet = 1.0f) {
        Signal right(left.size());
        filter.render(left.data(), right.data(), left.data(), right.data(), static_cast<int>(left.size()), wet);
        EXPECT_EQ(peak(right), 0.0f);
        return left;
    }

    GlidingButterFilter<1> filter;
};

TEST_F(GlidingButterFilterTest, FullResonanceScalesTheDrySignalAndBoundsTheWetOne) {
    aimAt(false, 1.0f);
    filter.snap();
    // With no wet share the output is the scaled dry signal: 0.5 * (1 - 0.2 * 1^4) = 0.4.
    EXPECT_NEAR(render({0.5f}, 0.0f).front(), 0.4f, 1e-6f);
    // The corner gain of 20 lifts the scaled sine to about 8, far beyond the clipper's limits. The
    // cubic peaks at 1 for an input of 1 and gives (6 - 8) / 2 = -1 at the limit of 2, so the
    // output peaks at 1.
    EXPECT_NEAR(peak(render(sine(kFrames, kCornerHz, kRate, 0.5f))), 1.0f, 1e-5f);
}

TEST_F(GlidingButterFilterTest, GlidesToANewResponseWithinTwentyMilliseconds) {
    aimAt(false, 0.0f);
    filter.snap();
    // Settles the low-pass at 1 first, so that what is left of the constant afterwards measures
    // how far the glide has come.
    EXPECT_NEAR(render(constant(kFrames, 1.0f)).back(), 1.0f, 1e-4f);

    aimAt(true, 0.0f);
    // There is no snap here, so the section glides. The high-pass blocks a constant: exp(-pi),
    // about 0.043, remains after 480 frames (10 ms), and exp(-2 pi), about 0.002, after 960, which
    // is why 961 frames are rendered.
    const Signal output = render(constant(961, 1.0f));
    EXPECT_NEAR(output[480], std::exp(-kPi), 0.005f);
    EXPECT_NEAR(output[960], 0.0f, 0.003f);
}

TEST_F(GlidingButterFilterTest, CompensatesFiltersAndClipsEachFrameInTurn) {
    // The section stays where it was snapped, while the resonance glides down with its 10 ms pole.
    constexpr float kStart = 0.9f;
    constexpr float kTarget = 0.3f;
    constexpr float kWet = 0.7f;
    aimAt(false, kStart);
    filter.snap();
    filter.setTargetResonance(kTarget);
    const Signal input = noise(kFrames, 0.9f, 7);
    const Signal output = render(input, kWet);

    ButterFilter<float, 1> plain;
    plain.setSection(ButterFilter<float, 1>::computeSection(false, kCorner, kStart));
    const float pole = std::exp(-kTwoPi / (0.010f * kRate));
    float resonance = kStart;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        // The resonance moves before the frame uses it, so the first frame already has about 0.892
        // rather than 0.9.
        resonance = kTarget + (resonance - kTarget) * pole;
        const float square = resonance * resonance;
        // Adding and subtracting 1 rounds the sample to the float spacing near 1, which turns tiny
        // values into 0. The exact comparison needs this step.
        const float dry = (input[frame] * (1.0f - 0.2f * (square * square)) + 1.0f) - 1.0f;
        const float filtered = plain.process(dry);
        const float held = std::clamp(filtered, -2.0f, 2.0f);
        const float clipped = (3.0f * held - held * held * held) / 2.0f;
        // The resonance also sets how much of the clipped signal replaces the filtered one: none
        // at 0, all of it at 1.
        const float wet = filtered + resonance * (clipped - filtered);
        ASSERT_EQ(output[frame], dry + kWet * (wet - dry)) << frame;
    }
}

/// At a resonance of 0.5 the filter is the textbook one with a damping of 1, its corner at half the cutoff.
template <int Stages, SineAccuracy Accuracy = SineAccuracy::Exact>
MixSVF<float, Stages> makeMixSvf(float mode) {
    MixSVF<float, Stages> filter;
    filter.template setParameters<Accuracy>(2.0f * kCorner, 0.5f);
    filter.setMode(mode);
    return filter;
}

TEST(MixSVF, TheModePicksTheResponse) {
    struct Case {
        float mode;
        double atZero, atCorner, atTop;
    };
    // 0.74 and 0.75 lie on either side of a switch between responses: the corner gain falls from 1
    // to 0. At -0.3 and 1.3 the level is 1 at all three frequencies.
    const Case cases[] = {{-0.2f, 1, 1, 0}, {0.25f, 0, 1, 1}, {0.74f, 0, 1, 0}, {0.75f, 1, 0, 1},
                          {1.0f, 1, 2, 1},  {1.3f, 1, 1, 1},  {-0.3f, 1, 1, 1}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode);
        expectGains(responseOf(makeMixSvf<1>(row.mode)), row.atZero, row.atCorner, row.atTop);
        // Two stages in series square the gain, 2 becoming 4 at the corner. The ends are 0 or 1,
        // which squaring leaves alone.
        expectGains(responseOf(makeMixSvf<2>(row.mode)), row.atZero, row.atCorner * row.atCorner, row.atTop);
    }
}

TEST(MixSVF, EachAccuracyComesCloserToTheExactResponse) {
    using enum SineAccuracy;
    const Signal exact = responseOf(makeMixSvf<1>(0.0f));
    // The range from 0.001 to 0.019 also has a lower bound, so the test fails if the coarsest
    // series turns out as good as the exact sine.
    EXPECT_NEAR(largestDifference(responseOf(makeMixSvf<1, Order3>(0.0f)), exact), 0.01f, 0.009f);
    EXPECT_LT(largestDifference(responseOf(makeMixSvf<1, Order5>(0.0f)), exact), 2e-4f);
    EXPECT_LT(largestDifference(responseOf(makeMixSvf<1, Order7>(0.0f)), exact), 5e-6f);
    EXPECT_LT(largestDifference(responseOf(makeMixSvf<1, Order9>(0.0f)), exact), 5e-7f);
}

TEST(MixSVF, TheBlockKernelsSaturateAndMixLikeTheSingleTick) {
    // Noise this loud drives the filter into saturation, which the peak of exactly 1 confirms.
    const Signal input = noise(kFrames, 8.0f);
    auto reference = makeMixSvf<2>(0.25f);
    const Signal wet = filtered(input, [&](float sample) { return reference.processSaturated(sample); });
    EXPECT_EQ(peak(wet), 1.0f);

    GlidingMixSVF<2, SineAccuracy::Exact> stereo;
    // The first targets have to apply at once: a glide towards them would make the first frames
    // differ from the reference, which has fixed parameters.
    stereo.cutoffSmoother.setTarget(2.0f * kCorner);
    stereo.rezSmoother.setTarget(0.5f);
    stereo.filter.setMode(0.25f);
    // Copied before anything is rendered, so that the mono kernel starts from the same silent
    // state.
    auto mono = stereo;

    Signal left(kFrames);
    Signal right = input;
    stereo.renderStereo<true>(left.data(), right.data(), left.data(), right.data(), kFrames, 1.0f);
    EXPECT_LT(largestDifference(right, wet), 1e-6f);
    EXPECT_LT(peak(left), 1e-20f);

    // Reuses the left buffer for the output. Half wet means the mean of the dry and the saturated
    // sample, as the last frame shows.
    mono.renderMono<true>(input.data(), left.data(), kFrames, 0.5f);
    EXPECT_NEAR(left.back(), 0.5f * (input.back() + wet.back()), 1e-6f);
}

TEST(SvfCoefficients, BothFormsMatchTheirFormulasAtEveryOversampling) {
    // In the first row the cutoff of 1 at fourfold oversampling gives g = tan(pi / 4) = 1, and the
    // resonance of 0.5 a damping of 2 * (1 - 0.5) = 1. Then a1 = 1 / (1 + 1 * (1 + 1)) = 1/3, so
    // a1 - 1 = -2/3, and a2 and a3 are both 1/3.
    const std::pair<SvfCoefficients, SvfCoefficients> cases[] = {
        {SvfCoefficients::computeExact<4>(1.0f, 0.5f), {1 / 3.0f, -2 / 3.0f, 1 / 3.0f, 1.0f}},
        {SvfCoefficients::compute<1, false>(0.1f, 0.25f), {0.203973f, -0.372235f, 0.0662749f, 1.5f}},
        {SvfCoefficients::computeApproximate<2>(0.5f, 0.5f), {0.334263f, -0.667418f, 0.333156f, 1.0f}},
        {SvfCoefficients::compute<1, true>(0.1f, 0.25f), {0.204093f, -0.372411f, 0.0662716f, 1.5f}},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_NEAR(actual.a2, expected.a2, 1e-6f);
        EXPECT_NEAR(actual.a1MinusOne, expected.a1MinusOne, 1e-6f);
        EXPECT_NEAR(actual.a3, expected.a3, 1e-6f);
        EXPECT_EQ(actual.damping, expected.damping);
    }

    const auto coefficients = SvfCoefficients::computeExact<1>(kCorner, 0.75f);
    SvfStage<float> stage;
    // The step expects the input less the low state, so the caller subtracts it before the state
    // moves on. The damping here is 2 * (1 - 0.75) = 0.5, hence the corner gain of 2.
    const auto lowPass = [&](float sample) { return stage.step(coefficients, sample - stage.low).low; };
    expectGains(filtered(impulse(kFrames), lowPass), 1.0, 2.0, 0.0);
}

TEST(TptSvf, MixesItsOutputsAndHoldsTheLowPassWithinFullScale) {
    TptSvf<float> filter;
    filter.setCutoff(kCorner);
    const auto response = [&] {
        // The same filter is measured three times with other settings, so its state is cleared
        // each time.
        filter.reset();
        return filtered(impulse(kFrames), [&](float sample) { return filter.processMixed(sample); });
    };
    expectGains(response(), 1.0, 1.0, 0.0);

    // The corner gains below stand for a damping of 1/16: the band-pass at a gain of 0.5 gives 0.5
    // * 16 = 8, the high-pass at full gain 16.
    filter.setResonance(0.5f);
    filter.lpGain = 0.0f;
    filter.bpGain = 0.5f;
    expectGains(response(), 0.0, 8.0, 0.0);
    filter.bpGain = 0.0f;
    filter.hpGain = 1.0f;
    expectGains(response(), 0.0, 16.0, 1.0);

    EXPECT_EQ(peak(filtered(noise(kFrames, 10.0f), [&](float sample) { return filter.tick(sample).lp; })), 1.0f);
}

TEST(TptSvf, KeepsItsDampingUntilAResonanceIsFirstApplied) {
    // No resonance has been applied yet, so -1 finds nothing new and the damping stays 1, like 0 does.
    for (const float first : {-1.0f, 0.0f}) {
        TptSvf<float> filter, untouched;
        filter.setCutoff(kCorner);
        untouched.setCutoff(kCorner);
        filter.setResonance(first);
        const Signal input = noise(kFrames);
        EXPECT_EQ(filtered(input, [&](float sample) { return filter.tick(sample).bp; }),
                  filtered(input, [&](float sample) { return untouched.tick(sample).bp; }))
            << first;
    }
}

/// One crossover point worked out step by step in single precision: three direct-form-I sections with a double real
/// pole, the angle rounded once and the polynomials standing in for angle / tan(angle).
class CrossoverPointModel {
public:
    CrossoverPointModel(float ratio, std::int64_t precision) {
        const float angle = static_cast<float>(std::numbers::pi * ratio);
        // Stays 1 at a ratio of 0, the limit of angle / tan(angle), where the division would be 0
        // / 0.
        float warp = 1.0f;
        if (precision == 0)
            warp = 1.0f - ratio * (0.057052f + ratio * (2.5249f + ratio * 2.7219f));
        else if (precision == 1)
            warp = 1.0f + ratio * (0.0268275f + ratio * (-3.70625f + ratio * (2.01731f - 5.42423f * ratio)));
        else if (ratio != 0.0f)
            warp = static_cast<float>(std::numbers::pi * ratio / std::tan(angle));
        // l is (angle + warp) squared, which makes the real pole a double one. Both bands share
        // the feedback terms, so low has to be filled before high reads them.
        const float h = angle * angle, c = warp * warp, m = 2.0f * warp * angle, l = h + c + m;
        low = {h / l, 2.0f * (h / l), h / l, (2.0f * h - 2.0f * c) / l, (h + c - m) / l};
        high = {c / l, static_cast<float>(-2.0 * (c / l)), c / l, low[3], low[4]};
    }

    std::array<float, 2> split(float x) {
        const float lowOnce = step(low, x, input, firstLow);
        const float highOnce = step(high, x, input, firstHigh);
        // Both first sections have used the old input history by now. The second sections take the
        // first ones' outputs as their input history, so those may move on only after the bands
        // are worked out.
        input = {x, input[0]};
        const std::array<float, 2> bands{step(low, lowOnce, firstLow, secondLow),
                                         step(high, highOnce, firstHigh, secondHigh)};
        firstLow = {lowOnce, firstLow[0]};
        firstHigh = {highOnce, firstHigh[0]};
        secondLow = {bands[0], secondLow[0]};
        secondHigh = {bands[1], secondHigh[0]};
        return bands;
    }

private:
    using Section = std::array<float, 5>;
    using History = std::array<float, 2>;

    // A section holds three feedforward and then two feedback coefficients, and a history its
    // newest value first. The terms are summed from left to right, which matters for exact
    // equality.
    static float step(const Section& k, float x, const History& in, const History& out) {
        return k[0] * x + k[1] * in[0] + k[2] * in[1] - k[3] * out[0] - k[4] * out[1];
    }

    Section low{}, high{};
    History input{}, firstLow{}, firstHigh{}, secondLow{}, secondHigh{};
};

TEST(TwoBandSplitter, FollowsItsSectionsStepByStepInEachPrecision) {
    const Signal input = noise(512, 1.0f);
    // Precision -1 takes the tangent, as 2 does; 0 and 1 select the polynomials.
    for (const std::int64_t precision : {0, 1, 2, -1}) {
        for (const float ratio : {0.000078f, 1000.0f / 48000.0f, 0.013f, 0.3f, 0.499f}) {
            TwoBandSplitter splitter;
            splitter.setPoint(0, ratio, precision);
            CrossoverPointModel model(ratio, precision);
            for (std::size_t i = 0; i < input.size(); ++i) {
                // The right channel carries the negated input, so its high band has to be the
                // exact negative of the left one.
                const auto bands = splitter.split({input[i], -input[i]});
                const auto expected = model.split(input[i]);
                ASSERT_EQ(bands[0].left(), expected[0]) << precision << " " << ratio << " " << i;
                ASSERT_EQ(bands[1].left(), expected[1]) << precision << " " << ratio << " " << i;
                ASSERT_EQ(bands[1].right(), -expected[1]) << precision << " " << ratio << " " << i;
            }
        }
    }
}

} // namespace
} // namespace Fendrel::Dsp
