/*
 * Plays constants, noise and tones through effects that the rig creates by identifier, and checks
 * the gain that comes out against curves worked out in the tests. Checks in decibels look at
 * settled levels with a tolerance. Checks with exact equality repeat the arithmetic in single
 * precision, so the order of factors and the places where values are rounded to float are part of
 * what they test. A rig carries its envelopes, meters and song position from one process call to
 * the next, so the order of calls within a test matters, and cases that need a known start build a
 * new rig.
 */
#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/filters/StateVariableFilter.h"
#include "effects-library/dynamics/DeEsser.h"
#include "effects-library/dynamics/Pumper.h"
#include "effects-library/dynamics/Transient.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

// Plays two seconds of a constant and compares only the last sample with the input, by which time
// attack and release have run out. Repeated calls on one rig continue from the envelope the
// previous level left behind.
double settledGainDb(EffectRig& rig, double levelDb) {
    const float level = decibelsToLevel(static_cast<float>(levelDb));
    return decibels(rig.process(constant(88200, level)).left.back() / level);
}

TEST(Dyn3Compressor, FollowsItsCurveBelowWithinAndAboveTheKnee) {
    // Threshold -12 dB, a slope of -0.7425 and a knee of 15 dB.
    EffectRig rig("@T7Dyn3Compressor");
    rig.load({{"Output", 0.0f}});
    // The knee spans 7.5 dB to either side of the threshold, from -19.5 to -4.5 dB, so -24 dB lies
    // wholly below it and passes unchanged.
    EXPECT_NEAR(settledGainDb(rig, -24.0), 0.0, 0.01);
    // At the centre of a quadratic knee the reduction is the slope times an eighth of the width:
    // -0.7425 * 15 / 8 = -1.39 dB.
    EXPECT_NEAR(settledGainDb(rig, -12.0), -0.7425 * 15.0 / 8.0, 0.05);
    // Above the knee the reduction is the slope times the distance from the threshold: -0.7425 *
    // 12 = -8.91 dB.
    EXPECT_NEAR(settledGainDb(rig, 0.0), -0.7425 * 12.0, 0.05);
    // Without a knee, a level at the threshold is not reduced, so what remains is the output gain
    // of 30 dB times the setting: 30 * 0.2 = 6 dB.
    rig.set("Knee", 0.0f);
    rig.set("Output", 0.2f);
    EXPECT_NEAR(settledGainDb(rig, -12.0), 6.0, 0.05);
}

TEST(Dyn3Compressor, TakesItsFirstGainFromTheCurvesPiecesAndMixesEachSide) {
    struct Case {
        float threshold, ratio, knee, mix, input;
    };
    // From an envelope of 0.1, an instant attack; levels within and above the knee.
    const Case cases[] = {{0.8f, 0.75f, 0.5f, 0.7f, 0.9f},
                          {0.6f, 0.4f, 0.9f, 0.35f, 0.12f},
                          {0.9f, 0.95f, 0.2f, 1.0f, 1.0f},
                          {0.3f, 0.6f, 0.05f, 0.55f, 0.7f}};
    for (const Case& test : cases) {
        // Each case needs a new rig, because the expected envelope is a single step away from its
        // starting value.
        EffectRig rig("@T7Dyn3Compressor");
        rig.load({{"Threshold", test.threshold},
                  {"Ratio", test.ratio},
                  {"Knee", test.knee},
                  {"Mix", test.mix},
                  {"Attack", 0.0f}});
        // The curve works in powers of two, about 6.02 dB each. A Threshold of 0.8 is -12 dB, or
        // -1.993 here; a Knee of 0.5 is 15 dB, or a width of 2.491.
        const double threshold = static_cast<float>(-60.0 * (1.0f - test.threshold) / (20.0 * std::log10(2.0)));
        const double width = static_cast<float>(1.5 * test.knee / std::log10(2.0));
        // The reciprocal passes through single precision and back, which keeps the rounding of a
        // stored ratio. A Ratio of 0.75 gives a slope of 0.2575.
        const double slope = 1.0 / static_cast<double>(1.0f / (1.0f - 0.99f * test.ratio));
        const double bend = (1.0 - slope) / (2.0 * width);
        const double low = threshold - width / 2.0;
        const double high = threshold + width / 2.0;
        // The tiny addend comes before the rounding to float, so a coefficient of zero becomes
        // 1e-14 instead.
        const auto term = [](double value) { return static_cast<float>(value + 1e-14); };
        // Each piece is a polynomial in the distance from the knee's upper end, not its lower one.
        // The knee therefore runs from minus its width up to 0, where it meets the line above it:
        // both constants equal -(1 - slope) * width / 2.
        const std::array<float, 3> knee = {term(-bend), term(2.0 * bend * (low - high)),
                                           term(-bend * (high - low) * (high - low))};
        const std::array<float, 3> above = {term(0.0), term(slope - 1.0),
                                            term(threshold * (1.0 - slope) + high * (slope - 1.0))};

        const float lnTenth = static_cast<float>(std::log(0.1));
        // Even at Attack 0 the follower covers only part of the way in one frame. At 44.1 kHz the
        // coefficient is 2.3026 / (2.3026 + 4.41) = 0.343, so an input of 0.9 lifts the envelope
        // from 0.1 to 0.374.
        const float attack = lnTenth / (lnTenth - 0.0001f * static_cast<float>(kRate));
        const float envelope = 0.1f + (test.input + 1e-10f - 0.1f) * attack;
        // The logarithm is read from points 1/4096 apart with straight lines between them, so an
        // exact log2 would miss the expected bits. The factor just below 4096 keeps an envelope of
        // 1 within the last interval, and the minimum guards the index beyond that.
        const float position = envelope * 4095.999f;
        const int point = std::min(static_cast<int>(position), 4095);
        const auto log2At = [](int i) { return static_cast<float>(std::log2(i / 4096.0)); };
        const float level =
            log2At(point) + (log2At(point + 1) - log2At(point)) * (position - static_cast<float>(point));
        float offset = level - term(low);
        // Only the knee and the line above it are modelled, so a level below the knee would make
        // the expected value meaningless. In the first case the level of -1.417 is 1.822 above the
        // lower end at -3.239.
        ASSERT_GE(offset, 0.0f);
        // Moves the origin to the knee's upper end, so the sign picks the piece. The first case
        // gives 1.822 - 2.491 = -0.670, within the knee, for a gain of about 0.71; the fourth case
        // is the one that lands above it.
        offset -= term(high - low);
        const auto& [q, l, c] = offset < 0.0f ? knee : above;
        const float gain = std::exp(((q * offset + l) * offset + c) * std::numbers::ln2_v<float>);
        const float wet = gain * std::pow(10.0f, 0.05f * (30.0f * 0.5f));
        // The quieter right side takes the same gain; each side is its wet share times the sample times the gain.
        const float quieter = 0.6f * test.input;
        const StereoSignal output = rig.process(constant(1, test.input), constant(1, quieter));
        EXPECT_EQ(output.left[0], test.mix * test.input * wet + (1.0f - test.mix) * test.input) << test.threshold;
        EXPECT_EQ(output.right[0], test.mix * quieter * wet + (1.0f - test.mix) * quieter) << test.threshold;
    }
}

TEST(Dyn3Compressor, KeepsMeteringWhileDry) {
    EffectRig rig("@T7Dyn3Compressor");
    rig.load({{"Mix", 0.0f}});
    const Signal loud = constant(44100, 1.0f);
    EXPECT_EQ(largestDifference(rig.process(loud, constant(44100, 0.0f)).left, loud), 0.0f);
    // Reading this meter changes it: the first query returns the peak, and a second one, with no
    // audio between them, already returns a lower value. The two lines can't be swapped or merged.
    EXPECT_NEAR(rig.query(kInputLeftQuery), 1.0f, 1e-4f);
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.9398f, 1e-4f);
    EXPECT_EQ(rig.query(kOutputRightQuery), 0.0f);
    // The RMS meter is emptied by its reading, so the second query returns 0.
    EXPECT_NEAR(rig.query(kOutputRmsQuery), 0.9398f, 1e-3f);
    EXPECT_EQ(rig.query(kOutputRmsQuery), 0.0f);
    // The reduction is reported in hundredths of a decibel's count: full scale lies 12 dB above
    // the threshold, and -0.7425 * 12 = -8.91 dB reads as -0.089. It is measured although Mix 0
    // keeps it out of the sound.
    EXPECT_NEAR(rig.query(kGainReductionQuery), -0.089f, 1e-3f);
}

TEST(Dyn3Compressor, MixesEachSideAsTheSumOfItsCompressedAndItsUntouchedShare) {
    // At an even mix, halving is exact, so the mixed output follows from the fully compressed one to the bit.
    const Signal left = noise(22050, 0.9f, 1);
    const Signal right = noise(22050, 0.9f, 2);
    // Both mixes start from a new rig, so their envelopes agree frame by frame and only the mix
    // differs.
    const auto play = [&](float mix) {
        EffectRig rig("@T7Dyn3Compressor");
        rig.load({{"Threshold", 0.4f}, {"Mix", mix}});
        return rig.process(left, right);
    };
    const StereoSignal compressed = play(1.0f);
    const StereoSignal mixed = play(0.5f);
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        ASSERT_EQ(mixed.left[frame], 0.5f * compressed.left[frame] + 0.5f * left[frame]) << frame;
        ASSERT_EQ(mixed.right[frame], 0.5f * compressed.right[frame] + 0.5f * right[frame]) << frame;
    }
}

TEST(Expander, LowersWhatIsBelowTheThresholdDownToTheRange) {
    EffectRig rig("@T7Expander");
    EXPECT_NEAR(settledGainDb(rig, -10.0), 0.0, 0.01);
    // The threshold is -20 dB and the exponent 10 * 0.505 * 0.505 = 2.55, so a level 4 dB below it
    // loses about 10.2 dB.
    EXPECT_NEAR(settledGainDb(rig, -24.0), -4.0 * 10.0 * 0.505 * 0.505, 0.05);
    // By the exponent alone, 30 dB below the threshold would lose about 76 dB; the range stops the
    // loss at 20 dB, which the meter reports as -0.2.
    EXPECT_NEAR(settledGainDb(rig, -50.0), -20.0, 0.01);
    EXPECT_NEAR(rig.query(kGainReductionQuery), -0.2f, 1e-3f);
    // Ratio 0 makes the exponent 0 and the gain 1 at every level, leaving the output gain of
    // 100^0.25, or 10 dB.
    rig.load({{"Ratio", 0.0f}, {"Output", 0.75f}});
    EXPECT_NEAR(settledGainDb(rig, -50.0), 10.0, 0.01);
}

TEST(Expander, RaisesTheRelativeLevelToItsPowerThroughItsLogarithm) {
    // The exponent is ten times the square of Ratio.
    struct Case {
        float ratio;
        std::array<float, 4> levels;
    };
    // Levels where the gain stays above the 40 dB floor.
    const Case cases[] = {{0.505f, {0.02f, 0.03f, 0.05f, 0.08f}},
                          {0.35f, {0.02f, 0.03f, 0.05f, 0.08f}},
                          {0.7f, {0.07f, 0.08f, 0.09f, 0.095f}},
                          {0.8f, {0.07f, 0.08f, 0.09f, 0.095f}}};
    for (const auto& [ratio, levels] : cases) {
        EffectRig rig("@T7Expander");
        rig.load({{"Range", 1.0f}, {"Attack", 0.0f}, {"Ratio", ratio}, {"Output", 0.7f}});
        const float threshold = decibelsToLevel(-20.0f);
        const float output = std::pow(100.0f, 0.7f - 0.5f);
        const float exponent = 10.0f * (ratio * ratio);
        // Rising, so that the instant attack sets the envelope to each level plus its offset.
        for (const float level : levels) {
            // With an exponent of 2.55, a level of 0.05 is half the threshold of 0.1 and gets a
            // gain of about 0.17. The expectation goes through log and exp because a direct power
            // can round differently, and the comparison is exact.
            const float gain = std::exp(std::log((level + 1e-8f) / threshold) * exponent);
            // At the floor the gain would no longer follow the power, so a case that reached it
            // would test something else.
            ASSERT_GT(gain, 0.01f);
            // The sample takes the gain first, then the output gain.
            EXPECT_EQ(rig.process(constant(100, level)).left.back(), level * gain * output) << ratio << " " << level;
        }
    }
}

TEST(Expander, ScalesWhatPassesByAHundredToTheOffsetOfOutput) {
    for (const float output : {0.1f, 0.3f, 0.65f, 0.8f, 0.95f}) {
        EffectRig rig("@T7Expander");
        rig.load({{"Attack", 0.0f}, {"Output", output}});
        // An input of 0.5 is above the threshold, so the expander's own gain is 1 and only the
        // output gain shows. The setting spans 40 dB around its middle: 0.1 gives -16 dB and 0.95
        // gives +18 dB.
        EXPECT_EQ(rig.process(constant(64, 0.5f)).left.back(), 0.5f * 1.0f * std::pow(100.0f, output - 0.5f)) << output;
    }
}

TEST(DeEsser, HoldsTheTrebleAtTheThresholdAndLeavesTheBass) {
    EffectRig rig("@T7DeEsser");
    // Half a second is played and only the last tenth measured, after the gain has settled. Those
    // 4410 frames hold whole cycles of each frequency used here, 20 of them at 200 Hz.
    const auto levelDb = [&](double hz, float amplitude) {
        return decibels(amplitudeAt(lastFrames(rig.process(sine(22050, hz, kRate, amplitude)).left, 4410), hz, kRate));
    };
    EXPECT_NEAR(levelDb(200.0, 1.0f), 0.0, 0.05);
    // The tone enters at -6 dB and leaves at -30 dB, which is the gain of -24 dB that the query
    // reports below.
    EXPECT_NEAR(levelDb(10000.0, 0.5f), -30.0, 1.0);
    const float lowestGain = rig.query(DeEsser::kGainQuery);
    EXPECT_NEAR(decibels(lowestGain), -24.0, 1.0);
    // Unlike the compressor's meters, this one returns the same value when it is read twice.
    EXPECT_EQ(rig.query(DeEsser::kGainQuery), lowestGain);

    rig.load({{"Pressure", 1.0f}});
    // At -60 dB the treble is too quiet to be held, so the full pressure shows as its whole factor
    // of ten, or 20 dB.
    EXPECT_NEAR(levelDb(10000.0, 0.001f), -40.0, 0.1);
    rig.load({{"Mode", 1.0f}});
    // In this mode a full-scale treble tone is neither held nor raised, and 3 kHz comes out at
    // half its power.
    EXPECT_NEAR(levelDb(10000.0, 1.0f), 0.0, 0.1);
    EXPECT_NEAR(levelDb(3000.0, 1.0f), -3.0, 0.1);
}

TEST(DeEsser, RaisesTheTrebleByANaturalExponentialOfItsPressure) {
    // A quiet treble is not held, so the output is the bass plus the treble times e^(2.3026 x); against Pressure 0
    // (a factor of 1) the added treble of two pressures stands in the ratio of their factors less 1. Ten to the x
    // would give a ratio 6e-6 away.
    const Signal input = sine(4410, 10000.0, kRate, 0.001f);
    // The ratio below is taken over the whole render from its first frame, so the pressure is set
    // before init and each value gets a rig of its own.
    const auto render = [&](float pressure) {
        EffectRig rig("@T7DeEsser");
        rig.set("Pressure", pressure);
        rig.init();
        return rig.process(input).left;
    };
    const Signal plain = render(0.0f), half = render(0.5f), full = render(1.0f);
    // Fits one factor between the two added trebles by least squares, the sum of products over the
    // sum of squares, which avoids dividing by samples near zero. The expected factor is about (10
    // - 1) / (3.162 - 1) = 4.162.
    double product = 0.0, square = 0.0;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        const double added = static_cast<double>(half[frame]) - plain[frame];
        product += (static_cast<double>(full[frame]) - plain[frame]) * added;
        square += added * added;
    }
    const double expected = (std::exp(2.3026f) - 1.0) / (std::exp(2.3026f * 0.5f) - 1.0);
    EXPECT_NEAR(product / square, expected, 1e-6 * expected);
}

/// A tone that jumps up by 20 dB after a second, and back down half a second later.
Signal accentedTone() {
    Signal tone = sine(88200, 3000.0, kRate, 0.02f);
    std::for_each(tone.begin() + 44100, tone.begin() + 66150, [](float& sample) { sample *= 10.0f; });
    return tone;
}

TEST(Transient, ScalesItsOutputByAHundredToTheOffsetOfOutput) {
    // Attack and Sustain in their middles leave both gains at exactly 1.
    for (const float output : {0.1f, 0.3f, 0.65f, 0.8f, 0.95f}) {
        EffectRig rig("@T7Transient");
        // The limiter is off because the higher outputs pass full scale: at 0.95 the sample
        // becomes about 0.3 * 7.9 = 2.4.
        rig.load({{"Attack", 0.5f}, {"Sustain", 0.5f}, {"Limit", 0.0f}, {"Output", output}});
        EXPECT_EQ(rig.process(constant(64, 0.3f)).left.back(), std::pow(100.0f, output - 0.5f) * 1.0f * 1.0f * 0.3f)
            << output;
    }
}

TEST(Transient, ShapesAttacksAndSustainsApartAndLeavesSteadyTones) {
    const Signal input = accentedTone();
    struct Case {
        float attack, sustain;
        int onsetSign, decaySign;
    };
    for (const Case& test :
         {Case{0.5f, 0.5f, 0, 0}, {1.0f, 0.5f, 1, 0}, {0.0f, 0.5f, -1, 0}, {0.5f, 1.0f, 0, 1}, {0.5f, 0.0f, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << test.attack << ", " << test.sustain);
        EffectRig rig("@T7Transient");
        rig.load({{"Attack", test.attack}, {"Sustain", test.sustain}});
        const Signal output = rig.process(input).left;
        // Compares the RMS of 200 frames of output with that of the same input frames, so the
        // tone's own jump cancels out. Changes within 3 dB count as none.
        const auto signOfChange = [&](std::size_t start) {
            const double gainDb =
                decibels(rms(SignalView(output).subspan(start, 200)) / rms(SignalView(input).subspan(start, 200)));
            return gainDb > 3.0 ? 1 : gainDb < -3.0 ? -1 : 0;
        };
        // The three places are 100 frames after the jump up, late in the loud part where the level
        // has long been steady, and 5850 frames after the drop back.
        EXPECT_EQ(signOfChange(44200), test.onsetSign);
        EXPECT_EQ(signOfChange(65000), 0);
        EXPECT_EQ(signOfChange(72000), test.decaySign);
    }
}

TEST(Transient, ClipsOnlyWithTheLimiterOnAndReportsTheDepth) {
    EffectRig rig("@T7Transient");
    rig.load({{"Output", 1.0f}});
    EXPECT_EQ(rig.process(constant(100, -1.0f)).left.back(), -1.0f);
    // The output gain of 20 dB drives the sample to -10, and the depth of clipping is reported as
    // -20 dB over 100.
    EXPECT_NEAR(rig.query(kLimiterQuery), -0.2f, 1e-4f);
    rig.set("Limit", 0.0f);
    EXPECT_NEAR(rig.process(constant(100, -1.0f)).left.back(), -10.0f, 1e-3f);
}

TEST(Transient, KeepsItsGainFiniteWhenAnInstantFollowerFallsFromALoudKeyToNothing) {
    // A copy of the sustain key's filter finds the frame that brings its output from above 0.8 to about 0. An instant
    // follower on its way from there down to the key's floor of 1e-8 would round to 0, and it divides the other.
    constexpr double kRate48k = 48000.0;
    kvStateVariableFilter key;
    key.reset();
    key.setMode(6);
    key.setCutoffAndResonance(1000.0f / kRate48k, 100.0f / kRate48k);
    // The frame that would bring the output to 0, to the nearest step of single precision around the exact answer.
    const auto silencingFrame = [&key] {
        // Solves the filter's equations for the input that cancels its high-pass output. The
        // result is only an estimate, since the filter rounds at each step.
        const kvStateVariableFilter::Stage& stage = key.stages[0];
        const float smoothing = 1.9f - key.smoothing;
        const float estimate = stage.smoothedHigh * (smoothing - 1.0f) / smoothing + stage.low +
                               key.damping * stage.band - stage.previousInput;
        // Tries a frame on a copy of the filter, so the search doesn't advance the state of the
        // key itself.
        const auto keyAfter = [&](float frame) { return std::abs(kvStateVariableFilter(key).highpass(0, frame)); };
        float best = estimate;
        for (float frame = estimate - 2e-4f; frame < estimate + 2e-4f; frame = std::nextafter(frame, 1.0f))
            best = keyAfter(frame) < keyAfter(best) ? frame : best;
        // A residue of 1e-9 or more gives no frame, and the loop below tries again at the next
        // frame with a loud enough output.
        return keyAfter(best) < 1e-9f ? std::optional(best) : std::nullopt;
    };
    Signal input;
    std::optional<float> crafted;
    for (int frame = 0; !crafted && frame < 10000; ++frame) {
        if (frame >= 3000 && std::abs(key.stages[0].smoothedHigh) > 0.8f)
            crafted = silencingFrame();
        // Once a frame is found it takes the place of the sine, and the loop ends after this pass,
        // so the crafted frame is the last of the input.
        input.push_back(
            crafted.value_or(0.9f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 5000.0 * frame / kRate48k))));
        // The copy must take in every frame the effect will get, or its state would no longer
        // predict the effect's key.
        key.highpass(0, input.back());
    }
    ASSERT_TRUE(crafted);

    // The rate must match the one the filter copy was tuned for.
    EffectRig rig("@T7Transient", {.sampleRate = static_cast<float>(kRate48k), .blockFrames = 512});
    rig.load({{"Smooth", 0.0f}, {"FastEnv", 0.0f}});
    // Exact equality demands a gain of 1 on the silencing frame, and it also fails for a NaN,
    // which equals nothing.
    EXPECT_EQ(rig.process(input).left.back(), *crafted);
}

/// The frames at which the gain starts to fall.
std::vector<int> dipStarts(const Signal& gain) {
    std::vector<int> starts;
    for (std::size_t frame = 2; frame < gain.size(); ++frame) {
        // Counts a fall only if the step before it was not one, so a long slope gives one entry.
        // For gains 1, 1, 0.9, 0.8 the entry is 1, the last frame before the drop.
        if (gain[frame] < gain[frame - 1] - 1e-3f && gain[frame - 1] >= gain[frame - 2] - 1e-3f)
            starts.push_back(static_cast<int>(frame) - 1);
    }
    return starts;
}

TEST(Pumper, FallsAlongThePowersOfNineTenthsThatReachTheBottom) {
    // From the trigger on beat 1 the attack curve is e^(ln 0.9 k phase), k = ln 0.01 / ln 0.9, over a floor of
    // (1 - Depth)^2 and a span of what lies above it.
    for (const float attack : {0.05f, 0.2f, 0.6f}) {
        EffectRig rig("@T7Pumper");
        rig.load({{"Depth", 0.5f}, {"AttackTime", attack}});
        // A constant input of 1 makes the output the gain itself.
        const Signal gain = rig.process(constant(22050 + 400, 1.0f)).left;
        const auto start = static_cast<std::size_t>(
            std::find_if(gain.begin(), gain.end(), [](float g) { return g < 1.0f; }) - gain.begin());
        // The trigger frame still has a phase of 0 and a gain of 1, so the first lower gain is one
        // frame after the beat at 22050. If no frame fell, the search would return the size,
        // 22450, and stop the test here before anything is read past the end.
        ASSERT_NEAR(static_cast<double>(start), 22051.0, 1.0);
        const float stepLog = static_cast<float>(std::log(0.9));
        const float steps = static_cast<float>(std::log(0.01) / std::log(0.9));
        // The attack lasts (setting + 0.01) * 0.1 seconds: 0.05 gives 6 ms, or about 265 frames,
        // so that case ends within the 300 frames compared.
        const float increment = 1.0f / ((attack + 0.01f) * 0.1f * static_cast<float>(kRate));
        float phase = 0.0f;
        for (std::size_t frame = start; frame < start + 300; ++frame) {
            phase += increment;
            if (phase >= 1.0f)
                break;
            ASSERT_EQ(gain[frame], std::exp(stepLog * steps * phase) * 0.75f + 0.25f) << attack << " " << frame;
        }
    }
}

TEST(Pumper, RisesThroughSegmentsThatWeighTheirEndsByTheirShares) {
    // Every 20 frames the release takes a new end, 0.9^(t^shape k) with t what is left of it, and blends the two ends
    // as (1 - s) from + s to. A short attack and hold bring the release on soon after the trigger on beat 1.
    for (const float shape : {0.1f, 0.5f}) {
        EffectRig rig("@T7Pumper");
        rig.load({{"Depth", 0.5f},
                  {"AttackTime", 0.0f},
                  {"HoldTime", 0.0f},
                  {"ReleaseTime", 0.3f},
                  {"ReleaseShape", shape}});
        const Signal gain = rig.process(constant(22050 + 5000, 1.0f)).left;
        const auto trigger = static_cast<std::size_t>(
            std::find_if(gain.begin(), gain.end(), [](float g) { return g < 1.0f; }) - gain.begin() - 1);
        ASSERT_NEAR(static_cast<double>(trigger), 22050.0, 1.0);

        const float rate = static_cast<float>(kRate);
        // Phase steps for attack, hold, release and rest: 1 ms, 0.5 ms and 0.1 s make about 44, 22
        // and 4410 frames, which fit into the 5000 after the beat. The rest has a step of 0, so it
        // lasts.
        const float increments[] = {1.0f / (0.01f * 0.1f * rate), 1.0f / (0.001f * 0.5f * rate),
                                    1.0f / ((0.3f * 0.3f + 0.01f) * rate), 0.0f};
        const float exponent = std::pow(100.0f, shape);
        const float stepLog = static_cast<float>(std::log(0.9));
        const float steps = static_cast<float>(std::log(0.01) / std::log(0.9));
        const float floor = 0.25f;
        // A share of 1 makes the release compute a new segment on its first frame, starting from
        // the bottom of 0.01.
        float span = 0.75f, phase = 0.0f, last = 1.0f, from = 0.01f, to = 0.01f, share = 1.0f;
        int stage = 0;
        for (std::size_t frame = trigger; frame < gain.size(); ++frame) {
            float curve = 1.0f;
            if (stage == 0) {
                curve = std::min(last, std::exp(stepLog * steps * phase));
            } else if (stage == 1) {
                curve = 0.01f;
            } else if (stage == 2) {
                if (share >= 1.0f) {
                    from = to;
                    // The new end is taken 20 frames ahead of the current phase. The clamp keeps
                    // the last segment from going past the end, where nothing is left and the
                    // curve reaches 0.9^0 = 1.
                    const float left = std::max(0.0f, 1.0f - (increments[2] * 20.0f + phase));
                    to = std::pow(0.9f, std::pow(left, exponent) * steps);
                    share = 0.0f;
                }
                curve = (1.0f - share) * from + share * to;
                share += 0.05f;
            }
            last = curve;
            const float expected = curve * span + floor;
            ASSERT_EQ(gain[frame], expected) << shape << " " << frame;
            // The phase is tested after the frame is written, so the frame that reaches 1 still
            // belongs to the old stage.
            if (phase < 1.0f) {
                phase += increments[stage];
            } else {
                // After the attack the span is measured from the gain actually reached, so the
                // hold lies a little lower than the full span would put it. Later stages return to
                // 1 less the floor, so the curve ends at a gain of exactly 1.
                span = 1.0f - (stage == 0 ? expected : floor);
                stage = std::min(stage + 1, 3);
                phase = 0.0f;
                from = to = 0.01f;
                share = 1.0f;
            }
        }
        // Confirms that the render was long enough to compare the whole release.
        EXPECT_EQ(stage, 3) << shape;
    }
}

TEST(Pumper, DipsOnEveryBeatAtAnyBlockSize) {
    for (const int blockFrames : {1, 128, 8192}) {
        EffectRig rig("@T7Pumper", {.blockFrames = blockFrames});
        const Signal gain = rig.process(constant(100000, 1.0f)).left;
        const std::vector<int> starts = dipStarts(gain);
        // The beats at 22050, 44100, 66150 and 88200 fall within the 100000 frames. The count has
        // to hold before the loop indexes the list.
        ASSERT_EQ(starts.size(), 4u);
        for (int beat = 1; beat <= 4; ++beat) {
            EXPECT_NEAR(starts[beat - 1], beat * 22050, 1);
            EXPECT_NEAR(gain[beat * 22050 + 400], 0.05f, 0.002f);
            EXPECT_NEAR(gain[beat * 22050 - 100], 1.0f, 1e-4f);
        }
    }
}

TEST(Pumper, TheOffsetMovesTheDipsButKeepsTheirPeriod) {
    for (const auto& [shift, offsetFrames] : {std::pair{0.0f, -4410}, {1.0f, 4410}}) {
        EffectRig rig("@T7Pumper");
        rig.load({{"Shift", shift}, {"ReleaseTime", 0.1f}});
        // One and a half beats of silence put the start of the measured render mid-beat, so the
        // next beat is 11025 frames in and even the earlier offset leaves its dip inside the
        // render, at 6615.
        rig.processSilence(33075);
        const std::vector<int> starts = dipStarts(rig.process(constant(66150, 1.0f)).left);
        ASSERT_EQ(starts.size(), 3u);
        for (int beat = 0; beat < 3; ++beat)
            EXPECT_NEAR(starts[beat], 11025 + beat * 22050 + offsetFrames, 1);
    }
}

TEST(Pumper, CountsTheSecondsOfItsCycleAsTheFramesOfEachBlockOverTheSampleRate) {
    // A beat lasts 0.5 s; ten blocks of 100 frames stay within the first one. In float, 100 / 96000 and
    // 100 x (1 / 96000) round differently.
    for (const float rate : {44100.0f, 96000.0f}) {
        EffectRig rig("@T7Pumper", {.sampleRate = rate, .blockFrames = 100});
        float expected = 0.0f;
        for (int block = 0; block < 10; ++block) {
            rig.process(constant(100, 1.0f));
            // Adds up block by block in single precision, because one division of the total could
            // round differently from the running sum.
            expected += 100.0f / rate;
        }
        EXPECT_EQ(rig.query(kCycleSecondsQuery), expected) << rate;
    }
}

TEST(Pumper, FindsTheGridAfterAJumpAndReportsItsCycle) {
    EffectRig rig("@T7Pumper");
    rig.host.songPositionBeats = 2.75;
    // The position is given both to the host and to the effect. From 2.75 the next beat is a
    // quarter of a beat away, or 5512.5 frames, which is where the single dip is expected.
    rig.effect().hostChanged(0, 2.75);
    EXPECT_EQ(dipStarts(rig.process(constant(10000, 1.0f)).left), std::vector{5512});
    // The cycle counts from the beat, not from the jump: (10000 - 5512.5) / 44100 = 0.102 seconds.
    EXPECT_NEAR(rig.query(fourCharCode("cPos")), 0.102f, 0.004f);

    const int changes = rig.query<int>(Pumper::kChangeCountQuery);
    rig.set("Depth", 0.1f);
    rig.set("Speed", 0.1f);
    // Two parameters were set but the count rises by one, so not every parameter change is
    // counted.
    EXPECT_EQ(rig.query<int>(Pumper::kChangeCountQuery), changes + 1);
}

} // namespace

} // namespace Nimb::T7M
