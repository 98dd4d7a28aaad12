/*
 * Checks six drive effects by playing test signals through an EffectRig and examining what comes
 * back. One kind of test measures harmonics, levels, glides and tails against tolerances worked
 * out by hand. The other rebuilds a whole effect frame by frame as plain local state and compares
 * it for exact float equality, so the grouping of sums, the order of state updates and the
 * starting values in those loops are part of what is tested. The rig carries knobs and signal
 * through the effect, while the expected loop runs on its own from the same settings. The
 * band-limited step generator is also tested alone, without a rig.
 */
#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/distortion/drives/BandLimitedSteps.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/SharedTypes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

// The rig is built without a sample rate in every test but the one on the hold period, and the
// expected coefficients are worked out from this value, so the rig's default has to be the same
// rate.
constexpr double kRate = 44100.0;

/// The second half of a second's answer to a sine.
Signal steadyAnswer(EffectRig& rig, double hz, float amplitude) {
    const Signal output = rig.process(sine(44100, hz, kRate, amplitude)).left;
    // Dropping the first half lets filters and DC trackers settle. The 22050 frames left hold a
    // whole number of cycles of an even frequency, 110 at 220 Hz, which keeps one harmonic from
    // leaking into the reading of another.
    return {output.begin() + 22050, output.end()};
}

// Dividing by the fundamental cancels the overall gain, so a ratio can be compared across settings
// of different loudness. Harmonics count from 1, the fundamental itself; 2 is the octave.
double harmonicRatio(SignalView signal, double hz, int harmonic) {
    return amplitudeAt(signal, harmonic * hz, kRate) / amplitudeAt(signal, hz, kRate);
}

TEST(Distortion, ClipsToASquareWhoseLevelFollowsTheMode) {
    // Clipped at 0.25, which Wrap folds to 0.032; the output gain is 2 at a threshold of 0 dB.
    for (const auto& [mode, level] : {std::pair{0.0f, 0.25}, std::pair{1.0f, 0.0317}}) {
        EffectRig rig("@T7Distortion");
        rig.load({{"Mode", mode}, {"Drive", 1.0f}, {"Headroom", 1.0f}});
        // A square of height h has a fundamental of 4h / pi. In the first mode that gives 2 x 0.25
        // x 1.273 = 0.637, in Wrap 2 x 0.0317 x 1.273 = 0.081.
        const double expected = 2.0 * level * 4.0 / Fendrel::Dsp::kPi;
        EXPECT_NEAR(amplitudeAt(steadyAnswer(rig, 100.0, 0.5f), 100.0, kRate), expected, 0.05 * expected);
    }
}

TEST(Distortion, EdgeAddsEvenHarmonicsAndStartsWithoutAThump) {
    EffectRig rig("@T7Distortion");
    EXPECT_LT(harmonicRatio(steadyAnswer(rig, 200.0, 0.1f), 200.0, 2), 0.002);
    for (const float mode : {0.0f, 0.5f, 1.0f}) {
        rig.load({{"Mode", mode}, {"Bias", 0.8f}, {"Stereo", 1.0f}});
        // With Bias up the clipper rests away from zero, so the DC tracker has to start at that
        // resting level. Started at zero it would let the offset through as a thump.
        EXPECT_LT(peak(rig.processSilence(2000).left), 1e-5f) << mode;
        const StereoSignal output = rig.process(sine(22050, 200.0, kRate, 0.1f));
        EXPECT_EQ(largestDifference(output.left, output.right), 0.0f) << mode;
        EXPECT_GT(harmonicRatio(output.left, 200.0, 2), 0.05) << mode;
    }
}

TEST(Distortion, SumsTheChannelsUnlessStereoAndIsDryAtMixZero) {
    const Signal tone = sine(4000, 200.0, kRate, 0.5f);
    const Signal silence(4000);
    EffectRig rig("@T7Distortion");
    const StereoSignal mono = rig.process(tone, silence);
    EXPECT_LT(largestDifference(mono.left, mono.right), 1e-6f);
    rig.load({{"Stereo", 1.0f}});
    // With only the left channel fed, a silent right output shows that nothing is summed across in
    // stereo.
    EXPECT_LT(peak(rig.process(tone, silence).right), 1e-5f);
    rig.load({{"Mix", 0.0f}});
    // Exact equality is possible because input + (wet - input) x 0 gives back the input bit for
    // bit, whatever the wet signal is.
    EXPECT_EQ(largestDifference(rig.process(tone).left, tone), 0.0f);
}

TEST(Distortion, PreShapesFromTheInputLessTheFirstStateAndTheOffsetTakenInThatOrder) {
    // The chain step by step (mono, Edge 0, High Cut at its top): at the defaults, and driven, turned down and
    // folded, where the gains take the squares of their knobs and the fold the cube of the clipped value.
    struct Setting {
        float mode, drive, output;
    };
    for (const Setting setting :
         {Setting{0.0f, 0.5f, 1.0f}, Setting{1.0f, 0.37f, 0.61f}, Setting{0.5f, 0.83f, 0.29f}}) {
        const auto sr = static_cast<float>(kRate);
        const float shapeCoefficient = onePoleCoefficient(600.0f / sr);
        const float slewCoefficient = 300.0f / sr;
        const float slewScale = sr * 0.00013f;
        const float dcCoefficient = 100.0f / sr;
        // The 0.5 stands for Headroom, which these settings leave alone. The logarithm of -1.15
        // raises the drive by e^1.15 = 3.16 and lowers the output gain by the same factor, so the
        // clip level moves without the loudness of quiet signals following it.
        const float logThreshold = (0.5f - 1.0f) * 2.3f;
        const float drive = std::exp(6.9f * (setting.drive * setting.drive) - logThreshold);
        const float outputGain = std::exp(logThreshold) * 2.0f * (setting.output * setting.output) + 0.00001f;
        const float modeAmount = 220.0f * setting.mode;
        const float cut = onePoleCoefficient(kvTypeFreqHigh.toPlain(1.0f) / sr);
        // On paper this is just 1.5, but it is written as a ramp at its top end so that it rounds
        // in the same way. A coefficient above 1 overshoots and still converges: towards 1 the
        // state goes 1.5, 0.75, 1.125, halving the error each time.
        const float highCut = cut + (1.5f - cut);
        const float bias = 1e-8f;
        constexpr float kThreshold = 0.25f;
        // Worked for Wrap at the clip level: 0.25 + (0.03125 - 0.1) x 0.015625 x 220 = 0.0137, and
        // the second line adds 0.006 x 0.0137 x 220 to reach 0.0317. With a mode of 0 both terms
        // vanish and y passes unchanged.
        const auto fold = [&](float y) {
            y += (0.5f * (y * y) - 0.1f) * (y * y * y) * modeAmount;
            return y + 0.006f * y * modeAmount;
        };

        float shapeA = 0.0f, shapeB = 0.0f, slew = 0.0f, previousDriven = 0.0f, highCutState = 0.0f;
        // The states start where silence would hold them: the clipper's last input at the bias,
        // the DC tracker at the folded bias. Zeros here would change the first frames and fail the
        // exact comparison.
        float sign = 1.0f, previous = bias, dcState = fold(bias);
        const Signal input = sine(2000, 300.0, kRate, 0.3f);
        Signal expected;
        for (const float sample : input) {
            // The place of the 1e-8 matters. Floats near 0.3 lie 3e-8 apart, so added straight to
            // the sample it would be lost, while added to the difference it survives whenever that
            // is small.
            const float c = (sample + sample) * 0.5f - shapeA + 1e-8f;
            shapeA += (c - shapeB) * shapeCoefficient;
            shapeB += shapeA * shapeCoefficient;
            float e = ((shapeA + shapeB - c) * 0.5f - 0.5f * shapeB + c) * drive + bias;
            // For a still input this settles at 0.5, and it passes 1 only when the driven signal
            // moves by more than about 0.087 a frame on average (0.5 / 5.733 at 44.1 kHz). Only
            // then is the signal divided down.
            slew += (std::abs(e - previousDriven) * slewScale + 0.5f - slew) * slewCoefficient;
            // Stored before the division, so the next slew is measured on the driven signal and
            // not on the limited one.
            previousDriven = e;
            if (slew > 1.0f)
                e /= slew;
            // The clip below works on one polarity only. When the signal changes sign, the last
            // input is mirrored into the new polarity and limited to the threshold on the far
            // side: a last value of 0.4 becomes -0.25.
            if (sign * e < 0.0f) {
                sign = -sign;
                previous = std::max(-previous, -kThreshold);
            }
            const float u = sign * e;
            const float p = previous;
            // The result is the mean of min(x, 0.25) along the straight line from the last input
            // to this one, which softens the aliasing of a hard corner. From 0.45 to 0.05 it is
            // 0.25 - 0.2 x 0.2 x 0.5 / 0.4 = 0.2. The divisors cannot be zero, since in the mixed
            // cases the two ends lie on different sides of the threshold.
            float y = kThreshold;
            if (u < kThreshold && p < kThreshold)
                y = (p + u) / 2.0f;
            else if (u < kThreshold)
                y = kThreshold + (u - kThreshold) * 0.5f * (kThreshold - u) / (p - u);
            else if (p < kThreshold)
                y = kThreshold + (p - kThreshold) * 0.5f * (kThreshold - p) / (u - p);
            previous = u;
            y = fold(sign * y);
            // The tracker moves first and is then subtracted, so the output already uses this
            // frame's DC estimate.
            dcState += (y - dcState) * dcCoefficient;
            highCutState += ((y - dcState) * outputGain - highCutState) * highCut;
            // The factor of 1 is the full mix. Subtracting the sample and adding it back can round
            // differently from the wet value alone, so the form has to stay.
            expected.push_back(sample + (highCutState - sample) * 1.0f);
        }
        EffectRig rig("@T7Distortion");
        rig.load({{"Mode", setting.mode}, {"Drive", setting.drive}, {"Output", setting.output}});
        const Signal output = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], expected[frame]) << setting.mode << " " << frame;
    }
}

TEST(Distortion, HoldsItsTailOpenUntilTheRampsHaveArrived) {
    EffectRig rig("@T7Distortion");
    rig.set("Mode", 1.0f);
    rig.set("Drive", 1.0f);
    int blocks = 0;
    // The limit of 1000 only keeps the loop from running on if the tail never ends; the upper
    // bound below then fails. With blocks of 128 frames the accepted range is roughly 0.3 to 0.9
    // s.
    while (blocks < 1000 && !rig.tailEndsWithNextBlock())
        ++blocks;
    EXPECT_GT(blocks, 100);
    EXPECT_LT(blocks, 300);
}

TEST(Distortion, TheModeGlidesUntilItsStepsAreLostInRounding) {
    // Wrap's 220 glides by 1/32 s; its steps fall below half a float step of 220 about 0.31 s after the change, and
    // the tail ends 0.2 s of silence later.
    EffectRig rig("@T7Distortion");
    // The first step is 220 x 32 / 44100 = 0.16, and half a float step at 220 is 7.6e-6. The steps
    // shrink by e every 1/32 s, so they are lost after ln(0.16 / 7.6e-6) / 32 = 0.31 s.
    rig.set("Mode", 1.0f);
    int blocks = 0;
    while (blocks < 1000 && !rig.tailEndsWithNextBlock())
        ++blocks;
    EXPECT_NEAR(blocks * 128 / kRate, 0.51, 0.02);
}

TEST(TubeDrive, AnnouncesOnlyValuesThatChange) {
    struct Listener : kvDSPListener {
        // Adding the comparison counts one for a value change and nothing for other events.
        void parameterEvent(kvDSP&, Event event, int, float) override { changes += event == Event::valueChanged; }
        int changes = 0;
    } listener;
    EffectRig rig("@T7TubeDrive");
    rig.effect().setListener(&listener);
    rig.set("Drive", 0.3f);
    rig.set("Drive", 0.3f);
    // The expected count of 1 leaves room only for the first change of Drive: the repeat must stay
    // silent, and so must Output, which is set to the value it already has.
    rig.set("Output", 0.5f);
    EXPECT_EQ(listener.changes, 1);
    // The effect holds a pointer to a local object, so it is detached before the test ends and
    // cannot be called on later.
    rig.effect().setListener(nullptr);
}

TEST(TubeDrive, DrivesItsCurveByTheFormsOfItsGainsAndItsTone) {
    // The chain step by step at three settings: the drive from the cubic of its knob less its floor, the tone from
    // the powers of the emphasis coefficient, and the curve from the third and fifth powers of its input.
    struct Setting {
        float drive, headroom, saturation, output;
    };
    for (const Setting setting :
         {Setting{0.0f, 0.5f, 0.5f, 0.5f}, Setting{0.71f, 0.33f, 0.87f, 0.62f}, Setting{0.23f, 0.91f, 0.14f, 0.4f}}) {
        const float x = setting.drive;
        // The constant 0.072 is the floor that keeps some drive at a knob of 0. It is taken off
        // again where Headroom scales the drive, so the floor itself does not depend on that
        // scaling.
        const float b = (x * x + 0.5f) * x + 0.072f;
        const float headroomGain = 24.0f * std::exp(2.0f - 4.0f * setting.headroom);
        const float headroomComp = 6.66667f / headroomGain;
        // The compensation for drive has two forms that meet at b = 0.1, where both give 1.5. The
        // first setting, with b = 0.072, takes the quotient and gets 2.08; the other two take the
        // logarithm.
        const float c = b < 0.1f ? 0.15f / b : 0.5f - std::log10(b);
        const float outputGain = std::exp((setting.output - 0.5f) * 4.6f) * headroomComp * c;
        const float drive = ((b - 0.072f) * 2.0f * setting.headroom + 0.072f) * headroomGain;
        const float k = onePoleCoefficient(std::exp(9.9f - 4.38f * setting.saturation) / static_cast<float>(kRate));
        const float k2 = k * k;
        // At k = 1 this comes to 0.993, so the tone filter's coefficient stays just under 1 at the
        // bright end.
        const float toneCoefficient = (k2 * k2 + 0.25f - 0.862f * (k2 * k) + 0.4452f * k2 + 0.1599f * k) * k;
        const float dcCoefficient = 250.0f / static_cast<float>(kRate);

        // The DC state starts at the curve's own value at the bias: -0.22 + 0.1025 x 0.010648 -
        // 0.002914 x 0.000515 = -0.21891. If the bias or a factor of the curve changes, this
        // number has to change with it, or the effect starts with a thump.
        float emphasis = 0.0f, dcState = -0.21891f, toneState = 0.0f;
        const Signal input = sine(2000, 300.0, kRate, 0.4f);
        Signal expected;
        for (const float sample : input) {
            const float h = sample + 1e-8f;
            emphasis += (h - emphasis) * k;
            // Highs that the emphasis state does not follow are lifted up to four times, lows pass
            // at one. The shift of -0.22 makes the curve lopsided, which is where the even
            // harmonics come from.
            float v = ((h - emphasis) * 3.0f + h) * drive - 0.22f;
            // The polynomial is almost flat at 2, with a slope of 0.003 and a value of 1.273, so
            // limiting there joins smoothly. Beyond that the fifth power would soon run away.
            if (std::abs(v) >= 2.0f)
                v = std::copysign(2.0f, v);
            const float v2 = v * v;
            const float v3 = v2 * v;
            float y = v - 0.1025f * v3 + 0.002914f * (v3 * v2);
            dcState += (y - dcState) * dcCoefficient;
            y = (y - dcState) * outputGain;
            toneState += (y - toneState) * toneCoefficient;
            expected.push_back(Fendrel::Dsp::blend(y, toneState, 0.75f));
        }
        EffectRig rig("@T7TubeDrive");
        rig.load({{"Drive", setting.drive},
                  {"Headroom", setting.headroom},
                  {"Saturation", setting.saturation},
                  {"Output", setting.output}});
        const Signal output = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], expected[frame]) << setting.drive << " " << frame;
    }
}

TEST(TubeDrive, PassesAQuietSignalAtTheOutputLevelWhateverTheHeadroom) {
    // 6.667 x 0.15 = 1, times the slope of the curve at its bias.
    for (const float headroom : {0.0f, 0.5f, 1.0f}) {
        EffectRig rig("@T7TubeDrive");
        rig.load({{"Headroom", headroom}, {"Saturation", 0.0f}, {"Output", 1.0f}});
        EXPECT_LT(peak(rig.processSilence(1000).left), 1e-3f);
        // The tone has to stay on the straight part of the curve. At Headroom 0 the drive is about
        // 0.072 x 177 = 12.8, which turns 0.002 into a swing of just 0.026 around the bias.
        const double gain = amplitudeAt(steadyAnswer(rig, 400.0, 0.002f), 400.0, kRate) / 0.002;
        // The slope at -0.22 is 1 - 0.3075 x 0.0484 = 0.985, and Output at its top gives e^(0.5 x
        // 4.6), or about 9.97.
        EXPECT_NEAR(gain, 0.985 * std::exp(2.3), 0.15) << headroom;
    }
}

TEST(TubeDrive, AddsEvenHarmonicsAndBoundsAHugeSignal) {
    EffectRig rig("@T7TubeDrive");
    EXPECT_GT(harmonicRatio(steadyAnswer(rig, 200.0, 0.4f), 200.0, 2), 0.01);
    // A square of 1.273, times the output gain of 0.579.
    const double fundamental = amplitudeAt(steadyAnswer(rig, 200.0, 1000.0f), 200.0, kRate);
    // With the drive at its floor and the other knobs in the middle, the output gain is 6.667 / 24
    // x 0.15 / 0.072 = 0.579. The curve ends at plus and minus 1.273, so the huge input comes out
    // as a symmetrical square.
    EXPECT_NEAR(fundamental, 1.273 * 0.579 * 4.0 / Fendrel::Dsp::kPi, 0.1);
}

TEST(DiodeClip, ScalesTheWetSignalByTenTimesTheSquareOfLevel) {
    // At the square root of a tenth the gain is exactly 1; other settings scale that output by 10 x^2.
    const Signal input = noise(2000, 0.7f);
    // Each level gets a fresh rig and the same noise, so the runs differ by the final gain alone
    // and can be compared frame by frame.
    const auto soloAt = [&](float level) {
        EffectRig rig("@T7DiodeClip");
        rig.load({{"Solo", 1.0f}, {"Level", level}});
        return rig.process(input).left;
    };
    const Signal unit = soloAt(std::sqrt(0.1f));
    for (const float level : {0.62f, 0.71f}) {
        const Signal output = soloAt(level);
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], 10.0f * (level * level) * unit[frame]) << level << " " << frame;
    }
}

TEST(DiodeClip, AddsASquareThatFollowsTheLevel) {
    for (const float oversampling : {0.0f, 1.0f}) {
        EffectRig rig("@T7DiodeClip");
        rig.load({{"Solo", 1.0f}, {"Oversampling", oversampling}, {"InHP", 0.0f}, {"OutHP", 0.0f}, {"OutLP", 1.0f}});
        // The 0.637 in the sum below is 2 / pi, the mean of a rectified sine, the 1.273 is 4 / pi
        // for the fundamental of a square, and the 2.5 is 10 x 0.5^2 for Level in the middle.
        const Signal quiet = steadyAnswer(rig, 2000.0, 0.01f);
        // The mean of the rectified sine, as a square, times 2.5; the output filters take 4 % off.
        EXPECT_NEAR(amplitudeAt(quiet, 2000.0, kRate) / 0.01, 0.637 * 1.273 * 2.5 * 0.96, 0.1);
        // The third harmonic of a square is a third of its fundamental; the output filters bring
        // it down a little.
        EXPECT_NEAR(harmonicRatio(quiet, 2000.0, 3), 0.31, 0.04);
        // The input grows from 0.01 to 0.5, fifty times, and the output has to grow by as much. A
        // clip at a fixed threshold would flatten that ratio.
        EXPECT_NEAR(rms(steadyAnswer(rig, 2000.0, 0.5f)) / rms(quiet), 50.0, 1.0);
    }
}

TEST(DiodeClip, HoldsAtAPeriodOfEToTheLogOfTheRateOver500LessLn100) {
    // At 100 kHz that period is 2.00000095 frames, not 2, so the holds that fall on every other frame move on by one
    // frame after 1048577 frames, which upsets the square on a tone at a quarter of the rate for a while.
    constexpr float kRateHz = 100000.0f;
    // The period is 100000 / 500 / 100 = 2 on paper, but the exponential of rounded logarithms
    // lands 9.5e-7 above it. Over the 524288 holds in 1048577 frames the excess adds up to half a
    // frame. Working out the quotient directly would lose this drift.
    EffectRig rig("@T7DiodeClip", {.sampleRate = kRateHz});
    rig.load({{"Solo", 1.0f}, {"Oversampling", 0.0f}, {"OutLP", 1.0f}});
    const Signal output = rig.process(sine(1100000, kRateHz / 4.0, kRateHz, 0.5f)).left;
    // The tone repeats every 4 frames, so in a steady state each frame equals the one 4 before it.
    // The start must therefore be at least 4.
    const auto largestChangeOverACycle = [&output](std::size_t start, std::size_t end) {
        float largest = 0.0f;
        for (std::size_t frame = start; frame < end; ++frame)
            largest = std::max(largest, std::abs(output[frame] - output[frame - 4]));
        return largest;
    };
    EXPECT_LT(largestChangeOverACycle(1000000, 1048000), 1e-4f);
    EXPECT_GT(largestChangeOverACycle(1048000, 1052000), 0.01f);
}

TEST(DiodeClip, WideInvertsOnlyTheWetRightChannel) {
    EffectRig rig("@T7DiodeClip");
    rig.load({{"Wide", 1.0f}});
    const Signal input = sine(4000, 1000.0, kRate, 0.2f);
    const StereoSignal output = rig.process(input);
    // Makes sure there is a wet signal at all. Without one, left and right would both equal the
    // input and the sum below would hold for nothing.
    EXPECT_GT(largestDifference(output.left, input), 0.05f);
    // Left is input + wet and right is input - wet, so the sum leaves twice the input.
    for (std::size_t frame = 0; frame < input.size(); ++frame)
        ASSERT_NEAR(output.left[frame] + output.right[frame], 2.0f * input[frame], 1e-6f);
}

TEST(Decimator, HoldsBandLimitedStepsAtARateThatFollowsTheEnvelope) {
    // The anti-aliased path step by step, with the LFO at no depth and no noise: the rate, the envelope's depth, the
    // filters' corners per hold, the clip and the quantiser, each in its own form.
    struct Setting {
        float bits, clip, rectify, rate, pre, post, envelopeDepth;
    };
    for (const Setting setting : {Setting{0.43f, 0.31f, 0.27f, 0.37f, 0.61f, 0.83f, 0.93f},
                                  Setting{0.71f, 0.0f, 0.0f, 0.58f, 0.35f, 0.47f, 0.12f}}) {
        EffectRig rig("@T7Decimator");
        rig.load({{"BitDepth", setting.bits},
                  {"Clip", setting.clip},
                  {"Rectify", setting.rectify},
                  {"SampleRate", setting.rate},
                  {"AntiAlias", 1.0f},
                  {"PreFilter", setting.pre},
                  {"PostFilter", setting.post},
                  {"EnvDepth", setting.envelopeDepth}});
        const auto rate = static_cast<float>(kRate);
        const float bitScale = std::exp(15.942f * (setting.bits * setting.bits));
        const float clipGain = std::exp(4.605f * setting.clip);
        // The clip yields twice the limited value, so 0.5 / gain keeps quiet signals at their
        // level while the ceiling falls. From a gain of 4 on the scale stays at 0.125, which fixes
        // the ceiling at 0.25. The first setting, with a gain of 4.17, lies just past that point;
        // the second skips the clip.
        const float clipScale = clipGain > 4.0f ? 0.125f : 0.5f / clipGain;
        const float x = setting.rectify;
        // Knobs of 0 and 1 map to 0 and 1, and 0.5 maps to a third. At a third the negative half
        // cancels, -1 + (2 + 1) / 3 = 0; at 1 the result is 2|q|.
        const float rectify = (x * x - x) * 0.66667f + x;
        // The logarithm of the hold period in frames. At 44.1 kHz a knob of 0 gives 88.2 frames,
        // which is 500 Hz, and each step of 0.5 raises the rate tenfold.
        const float rateLog = -std::log(500.0f / rate) - 4.60517f * setting.rate;
        const float preScale = 3.2f * std::exp((setting.pre - 0.5f) * 2.7726f);
        const float postScale = 3.2f * std::exp((setting.post - 0.5f) * 2.7726f);
        const float attack = coefficientForLogRate(10.0f - 9.0f * rig.get("EnvAttack"), rate);
        const float release = coefficientForLogRate(10.0f - 9.0f * rig.get("EnvRelease"), rate);
        const float e = setting.envelopeDepth;
        // A square that keeps its sign, with no effect at 0.5. The first setting gives +6.8, which
        // shortens the holds as the input gets louder; the second gives -5.3, which lengthens
        // them.
        const float envelopeDepth = std::abs(e - 0.5f) * (e - 0.5f) * 36.84136f;
        // A cast to int drops the fraction towards zero. Shifted up by 100, a value of -0.3
        // becomes 99.7, then 99, and so -1, which keeps the steps even across zero as long as the
        // shifted value is positive.
        const float offset = rig.type("DcBias").toPlain(rig.get("DcBias")) + 100.0f;
        const float quantInverse = bitScale < 4.0f ? 0.25f : 1.0f / bitScale;
        const float dcCoefficient = 100.0f / rate;
        const auto controlPeriod = static_cast<int>(rate * 0.00073f);
        const float maxHoldPeriod = rate / 440.0f;

        // At rest s4 is twice the input, because s2 is added together with its previous value. The
        // two filters thus bring a gain of 4, which the factor 0.5 in the quantiser and the 0.5
        // before the post filter take back.
        struct Steep {
            float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, previous = 0.0f;
            float step(float in, float m, float t) {
                s1 += (in - s2 - s1) * m;
                s2 += s1 * m;
                s3 += (s2 - 0.32f * s3 - s4 + previous) * t;
                s4 += s3 * t;
                previous = s2;
                return s4;
            }
        } pre, post;
        BandLimitedSteps steps;
        float holdPeriod = std::clamp(rateLog, 1.0f, maxHoldPeriod);
        // The corners follow the hold rate, so both filters move with it. The limit of 1 bounds
        // the coefficient when the holds become as short as a few frames.
        float m = std::min(1.0f, 1.0f / holdPeriod * preScale);
        float o = std::min(1.0f, 1.0f / holdPeriod * postScale);
        float peakLevel = 0.0f, envelope = 0.0f, holdPhase = 0.5f, previousPre = 0.0f, previousQuant = 0.0f;
        float held = 0.0f, dc = 0.0f;
        // A count of 1 makes the control step run in the first frame, right after the pre-filter
        // has used the starting coefficients. From then on it runs every 32 frames (44100 x
        // 0.00073, cut to a whole number).
        int counter = 1;
        const Signal input = sine(2048, 220.0, kRate, 0.6f);
        Signal expected;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float in = input[frame];
            const float filtered = pre.step(in + 1e-8f, m, 1.7f * m);
            peakLevel = std::max(peakLevel, std::abs(filtered + filtered));
            if (--counter == 0) {
                counter = controlPeriod;
                envelope += (peakLevel - envelope) * (peakLevel > envelope ? attack : release);
                // The peak loses a tenth per control step and is not cleared, so the envelope does
                // not drop between the crests of a low tone.
                peakLevel = 0.9f * peakLevel + 1e-8f;
                holdPeriod = std::clamp(std::exp(rateLog - envelopeDepth * envelope), 1.0f, maxHoldPeriod);
                const float inverseHoldPeriod = 1.0f / holdPeriod;
                m = std::min(1.0f, inverseHoldPeriod * preScale);
                o = std::min(1.0f, inverseHoldPeriod * postScale);
            }
            // A negative value means that the hold ran out between the last frame and this one.
            // With 0.3 left, late is -0.7: the signal is read 0.7 frames back by interpolation,
            // and the step is entered with a lateness of 0.7.
            const float late = holdPhase - 1.0f;
            if (late < 0.0f) {
                float c = filtered + (filtered - previousPre) * late;
                if (setting.clip > 0.0f) {
                    const float g = c * clipGain;
                    c = (std::abs(g + 1.0f) - std::abs(g - 1.0f)) * clipScale;
                }
                float q = (static_cast<float>(static_cast<int>(0.5f * bitScale * c + offset)) - offset) * quantInverse;
                q = q + (2.0f * std::abs(q) - q) * rectify;
                // Only the change of level goes in, because the running sum in held turns the
                // steps back into levels. Entering q itself would pile the levels up.
                steps.insertStep(-late, q - previousQuant);
                previousQuant = q;
                // Keeping the fraction prevents the rate from drifting. As a period is never below
                // 1 frame, the phase stays at or above 0, so one frame never has to make up for
                // two holds.
                holdPhase = late + holdPeriod;
            } else {
                holdPhase = late;
            }
            previousPre = filtered;
            // The sum leaks slightly, so rounding errors in the steps fade out and do not build up
            // to an offset.
            held = held * (1.0f - dcCoefficient) + steps.next() + 1e-8f;
            const float wet = post.step(0.5f * held, o, 1.7f * o);
            dc += (wet - dc) * dcCoefficient;
            expected.push_back(in + (wet - dc - in) * 1.0f);
            // The DC state is cleared at the end of a block of 128 once it is negligible. It has
            // to happen at the same frame as in the effect, or later frames would differ in their
            // last bits.
            if ((frame + 1) % 128 == 0 && std::abs(dc) < 1e-8f)
                dc = 0.0f;
        }
        const Signal output = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], expected[frame]) << setting.bits << " " << frame;
    }
}

TEST(Decimator, IsTransparentAtFirstAndThenClipsQuantisesAndRectifies) {
    const auto answerWith = [](const char* id, float value, float amplitude) {
        EffectRig rig("@T7Decimator");
        rig.load({{id, value}});
        return steadyAnswer(rig, 1000.0, amplitude);
    };
    // The chain above already runs at a full mix without setting it, so this value changes nothing
    // and the line measures the effect at its defaults.
    EXPECT_NEAR(peak(answerWith("Mix", 1.0f, 0.5f)), 0.5f, 0.002f);
    EXPECT_NEAR(peak(answerWith("Clip", 1.0f, 0.5f)), 0.25f, 0.01f);
    EXPECT_NEAR(amplitudeAt(answerWith("Noise", 1.0f, 0.5f), 1000.0, kRate), 0.25, 0.01);
    // The bias of 0.126 steps is the threshold of the coarsest quantiser.
    EXPECT_LT(peak(answerWith("BitDepth", 0.0f, 0.12f)), 1e-4f);
    EXPECT_GT(peak(answerWith("BitDepth", 0.0f, 0.13f)), 0.2f);
    // Full rectifying gives 2 x |sine|. The second harmonic of a rectified sine of height 1 is 4 /
    // (3 pi), and 2 x 0.5 makes that height 1, hence 0.424.
    EXPECT_NEAR(amplitudeAt(answerWith("Rectify", 1.0f, 0.5f), 2000.0, kRate), 4.0 / (3.0 * Fendrel::Dsp::kPi), 0.01);
}

TEST(Decimator, SaturatesBeyondTheRangeOfItsQuantiser) {
    EffectRig rig("@T7Decimator");
    // At the finest bit scale, e^15.942 or about 2^23, the range of an int ends at 2^31 / 2^23 =
    // 256. Values beyond it must be limited before the conversion, which C++ leaves undefined for
    // them.
    EXPECT_NEAR(rig.process(constant(1, 1000.0f)).left[0], 256.0f, 1.0f);
}

TEST(Decimator, MirrorsAToneAboutItsRateUnlessAntiAliased) {
    EffectRig rig("@T7Decimator");
    rig.load({{"SampleRate", 0.5f}});
    // A knob of 0.5 gives 500 x 100^0.5 = 5000 Hz, so 300 Hz is mirrored to 4700 Hz. A plain hold
    // weights the image by 300 / 4700, about 0.032 here.
    EXPECT_NEAR(amplitudeAt(steadyAnswer(rig, 300.0, 0.5f), 4700.0, kRate), 0.5 * 300.0 / 4700.0, 0.003);
    rig.load({{"AntiAlias", 1.0f}, {"PostFilter", 0.2f}});
    const Signal smooth = steadyAnswer(rig, 300.0, 0.5f);
    EXPECT_NEAR(amplitudeAt(smooth, 300.0, kRate), 0.49, 0.03);
    EXPECT_LT(amplitudeAt(smooth, 4700.0, kRate), 0.003);
}

TEST(Decimator, FollowsASyncedLfoAndTheEnvelope) {
    // The image of 100 Hz shows the rate: 500 Hz, which a full modulation raises out of reach.
    const auto imageIn = [](SignalView output, std::size_t start) {
        // The image lies at 500 - 100 = 400 Hz. A window of 8820 frames is 0.2 s, with whole
        // cycles of both tone and image. At the unmodulated rate the image should be 0.5 x 100 /
        // 400 = 0.125, hence the bound of 0.1 further down.
        return amplitudeAt(output.subspan(start, 8820), 400.0, kRate);
    };
    const Signal tone = sine(44100, 100.0, kRate, 0.5f);
    EffectRig rig("@T7Decimator");
    rig.load({{"SampleRate", 0.0f}, {"LfoSync", 1.0f}, {"LfoRate", 0.6f}, {"LfoWave", 0.5f}, {"LfoDepth", 1.0f}});
    EXPECT_EQ(rig.type("LfoRate").getValueText(0.6f), "4");
    const Signal swept = rig.process(tone).left;
    EXPECT_LT(imageIn(swept, 23000), 0.005);
    EXPECT_GT(imageIn(swept, 34000), 0.1);

    // At a depth of 1 the logarithm of the hold period falls by 9.21 times the envelope. It starts
    // from 4.48, so an envelope of about 0.49 is enough to reach the shortest hold.
    rig.load({{"LfoDepth", 0.5f}, {"EnvDepth", 1.0f}});
    EXPECT_LT(imageIn(rig.process(tone).left, 34000), 0.005);
}

TEST(BandLimitedSteps, HaveTheSameHeightAtEveryPhase) {
    for (const float lateness : {0.0f, 0.13f, 0.5f, 0.99f, 1.0f}) {
        BandLimitedSteps steps;
        steps.insertStep(lateness, 1.0f);
        float height = 0.0f;
        // The generator gives out changes, so their sum is the height of the finished step. Twice
        // the number of taps lets the whole step pass at any lateness, including both ends, 0 and
        // 1.
        for (int frame = 0; frame < 2 * BandLimitedSteps::kTaps; ++frame)
            height += steps.next();
        EXPECT_NEAR(height, 0.975f, 0.002f) << lateness;
    }
}

TEST(AmpSimulator, RunsItsStagesToneStackAndCabinetInTheirOwnOrder) {
    // The whole chain step by step for a mono input, at two settings: a low cut and a shelf in the bass, with a
    // gliding bias.
    struct Setting {
        float drive, softClip, topBoost, bias, bass, mid, midFreq, treble, model;
    };
    for (const Setting setting : {Setting{0.43f, 0.37f, 0.61f, 0.72f, 0.31f, 0.66f, 0.45f, 0.57f, 0.3f},
                                  Setting{0.81f, 0.68f, 0.22f, 0.35f, 0.77f, 0.41f, 0.62f, 0.33f, 0.6f}}) {
        EffectRig rig("@T7AmpSimulator");
        rig.load({{"Drive", setting.drive},
                  {"SoftClip", setting.softClip},
                  {"TopBoost", setting.topBoost},
                  {"Bias", setting.bias},
                  {"Bass", setting.bass},
                  {"Mid", setting.mid},
                  {"MidFreq", setting.midFreq},
                  {"Treble", setting.treble},
                  {"CabModel", setting.model}});
        const auto sr = static_cast<float>(kRate);
        const auto value = [&](const char* id) { return rig.get(id); };
        const auto kCoefficient = [](float w, float damping) {
            return chamberlinCoefficient(Fendrel::Dsp::kTwoPi * w, damping);
        };
        const float d = setting.drive, s = setting.softClip;
        // The bracket is 1 - (1 - s)^2, so SoftClip opens quickly and then levels off. The
        // settings give g = 0.26 and 0.73, and drive gains of about 1.3 and 8.7.
        const float g = (2.0f * s - s * s) * d;
        const float driveGain = 16.0f * (g * g) + 0.25f;
        const float lowpass = onePoleCoefficient(((1.0f - g) * (1.0f - g) * 18000.0f + 4000.0f) / sr);
        const float l = (1.0f - 0.5f * s) * d;
        // With l = 1 the cubic y - y^3 / 12 turns over at y = 2, so the clip there stops it from
        // folding back. Near l = 0 the cubic is too weak to turn over at usual levels, and the
        // limit is lifted out of the way.
        const float clipLimit = l > 0.01f ? 2.0f : 10000.0f;
        const float cubic = 0.083333f * l;
        const float pregain = 8.0f * (l * l) + 0.5f;
        const float topBoost = 8.0f * (setting.topBoost * setting.topBoost);
        const float biasTarget = 0.9f * setting.bias + 0.1f;
        const float x = setting.bass;
        // Below the middle the gain of -1 takes the lowpassed bass away, a low cut whose corner
        // rises from 20 Hz to 270 Hz at a knob of 0. Above it the corner stays at 150 Hz and the
        // gain grows from 0 to 3, a shelf. The two settings cover one side each.
        const float bassGain = x <= 0.5f ? -1.0f : 4.0f * (x * x) - 1.0f;
        const float bassHz = x <= 0.5f ? (0.5f - x) * (0.5f - x) * 1000.0f + 20.0f : 150.0f;
        const float bassCoefficient = onePoleCoefficient(bassHz / sr);
        const float midGain = 4.0f * (setting.mid * setting.mid) - 1.0f;
        const float midCoefficient = kCoefficient(rig.type("MidFreq").toPlain(setting.midFreq) / sr, 1.0f);
        const float t = setting.treble;
        const float trebleCoefficient = kCoefficient((5000.0f * (t * t) + 2000.0f) / sr, 1.0f);
        const float outputGain = std::exp((value("Output") - 0.5f) * 2.7726f) * value("Trim") * 0.087f;
        const float lowF = value("LowF"), midF = value("MidF"), highF = value("HighF");
        const float cabLowCoefficient = onePoleCoefficient((1000.0f * (lowF * lowF) + 20.0f) / sr);
        const float cabLowDamping = 2.0f - 1.8f * value("LowQ");
        const float cabMidCoefficient = onePoleCoefficient((6000.0f * (midF * midF) + 100.0f) / sr);
        const float cabMidDamping = 2.0f - 1.8f * value("MidQ");
        const float cabMidGain = 8.0f * (value("MidG") * value("MidG")) - 2.0f;
        const float cabShelfGain = 8.0f * (value("MidShelf") * value("MidShelf")) - 2.0f;
        float c = (1.0f - value("Comb1")) * (1.0f - value("Comb1")) * sr * 0.01f;
        const int combDelay1 = c > 1.5f ? static_cast<int>(c + 0.5f) : 1;
        // The second delay is a share of the first before rounding. Using the rounded delay could
        // shift it by a frame. Both stay at 1 frame or more, so the comb never reads the current
        // frame.
        c = c * (1.0f - value("Comb2"));
        const int combDelay2 = c > 1.5f ? static_cast<int>(c + 0.5f) : 1;
        const float combMix = value("CombMix") - 0.5f;
        const float cabHighDamping = 1.0f - 0.8f * value("HighQ");
        const float cabHighCoefficient = kCoefficient((18000.0f * (highF * highF) + 2000.0f) / sr, cabHighDamping);
        // Makes up for two stages with little gain; both forms give 1 at a gain of 4. The first
        // setting gets 16 / 1.33^2, about 9, the second gets 1.
        const float makeup = driveGain > 4.0f ? 1.0f : 16.0f / (driveGain * driveGain);
        const float dcCoefficient = onePoleCoefficient(60.0f / sr);
        const float topCoefficient = onePoleCoefficient(5500.0f / sr);
        const float rampFactor = 32.0f * (1.0f / sr);

        // The DC states start at the rest of their stages. For the second, -0.5 + 0.125 / 12 =
        // -0.48958. For the first, a bias of 0.1 gives an input of -0.97014 - 0.10299 = -1.07313,
        // which the cubic brings back to -0.97014.
        float bias = 0.1f, dc1 = -0.97014f, dc2 = -0.48958f, dc3 = 0.0f, lp1 = 0.0f, lp2 = 0.0f, t1 = 0.0f, t2 = 0.0f;
        float bass = 0.0f, mb = 0.0f, ml = 0.0f, tr1 = 0.0f, tr2 = 0.0f, cm1 = 0.0f, cm2 = 0.0f;
        float ch1 = 0.0f, ch2 = 0.0f, cl1 = 0.0f, cl2 = 0.0f, previousZ = 0.0f;
        const auto cube = [](float y) { return y * y * y; };
        const Signal input = sine(2000, 180.0, kRate, 0.5f);
        Signal history, expected;
        for (const float v : input) {
            // The bias starts at 0.1 and not at its target, and glides ten times slower than the
            // plain ramp factor, with a time constant of about 0.3 s. It is still moving at the
            // end of these 2000 frames.
            bias += (biasTarget - bias) * 0.1f * rampFactor;
            // The factor of 2 stands for the sum of two equal channels.
            float y = std::clamp(2.0f * v * driveGain + dc1 - (2.0f + dc1) * bias, -2.0f, 2.0f);
            y = y - 0.083333f * cube(y) - dc1;
            dc1 += y * dcCoefficient;
            lp1 += (y - lp1) * lowpass;
            t1 += (lp1 - t1 - t2) * topCoefficient;
            t2 += t1 * topCoefficient;
            y = std::clamp((topBoost * t1 + lp1) * driveGain - 0.5f, -2.0f, 2.0f);
            y = y - 0.083333f * cube(y) - dc2;
            dc2 += y * dcCoefficient;
            lp2 += (y - lp2) * lowpass;
            y = std::clamp(makeup * pregain * lp2, -clipLimit, clipLimit);
            y = y - cubic * cube(y);
            dc3 += (y - dc3) * dcCoefficient;
            const float m = y - dc3 + 1e-8f;
            bass += (m - bass) * bassCoefficient;
            mb += (m - mb - ml) * midCoefficient;
            ml += mb * midCoefficient;
            // Bass and mid are mixed into the input of the treble filter, so Treble also darkens
            // what the other two knobs add.
            tr1 += (m - tr1 - tr2 + bassGain * bass + midGain * mb) * trebleCoefficient;
            tr2 += tr1 * trebleCoefficient;
            const float T = tr2;
            const float h = T - cm2 - cabMidDamping * cm1;
            cm1 += h * cabMidCoefficient;
            cm2 += cm1 * cabMidCoefficient;
            // The value is stored before the comb reads, so a delay of 1 means the previous frame.
            // Until enough frames have gone by, the comb hears silence.
            history.push_back(h);
            const auto delayed = [&](int frames) {
                return history.size() > static_cast<std::size_t>(frames) ? history[history.size() - 1 - frames] : 0.0f;
            };
            const float comb = delayed(combDelay1) + delayed(combDelay2);
            const float z = T + cabMidGain * cm1 + cabShelfGain * h + combMix * comb;
            ch1 += (z + previousZ - ch2 - cabHighDamping * ch1) * cabHighCoefficient;
            ch2 += ch1 * cabHighCoefficient;
            previousZ = z;
            const float o = ch2 - cl2 - cabLowDamping * cl1;
            cl1 += o * cabLowCoefficient;
            cl2 += cl1 * cabLowCoefficient;
            expected.push_back(o * outputGain);
        }
        const Signal output = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], expected[frame]) << setting.drive << " " << frame;
    }
}

TEST(AmpSimulator, DistortsWithDriveAndDoesNotBurstWhenItDrops) {
    EffectRig rig("@T7AmpSimulator");
    EXPECT_LT(harmonicRatio(steadyAnswer(rig, 220.0, 0.5f), 220.0, 3), 0.01);
    rig.set("Drive", 1.0f);
    EXPECT_GT(harmonicRatio(steadyAnswer(rig, 220.0, 0.5f), 220.0, 3), 0.1);
    rig.set("Drive", 0.0f);
    const Signal after = rig.process(sine(44100, 220.0, kRate, 0.5f)).left;
    EXPECT_LT(peak(after), 2.0f);
    EXPECT_LT(harmonicRatio(lastFrames(after, 22050), 220.0, 3), 0.01);
}

TEST(AmpSimulator, LiftsThePowerStageClipOnceTheCubicCanNoLongerFoldOver) {
    EffectRig rig("@T7AmpSimulator", {.blockFrames = 64});
    rig.set("Drive", 0.4f);
    // 3008 frames are 47 whole blocks of 64, so the drop in Drive falls on a block boundary.
    rig.process(sine(3008, 300.0, kRate, 0.7f));
    rig.set("Drive", 0.0f);
    const Signal after = rig.process(sine(20000, 300.0, kRate, 0.7f)).left;
    // While the cubic dies away the stage neither bursts nor stays clipped: a little after the cubic has arrived
    // the level is that of the unclipped stage at rest, where a clip at 2 would hold it below 0.3.
    EXPECT_LT(peak(after), 1.0f);
    EXPECT_GT(peak(SignalView(after).subspan(5000, 4000)), 0.6f);
}

TEST(AmpSimulator, AModelWritesTheHiddenParametersAndColoursTheSound) {
    EffectRig rig("@T7AmpSimulator");
    EXPECT_EQ(rig.effect().getParameterCount(false), 11);
    rig.load({{"CabModel", 0.0f}});
    const double directBass = rms(steadyAnswer(rig, 100.0, 0.1f));
    rig.set("CabModel", 1.0f);
    EXPECT_EQ(rig.get("LowF"), 0.947f);
    // The model puts the low corner at 1000 x 0.947^2 + 20, or about 917 Hz. A second-order low
    // cut there leaves roughly (100 / 917)^2, about 1 %, of a tone at 100 Hz.
    EXPECT_LT(rms(steadyAnswer(rig, 100.0, 0.1f)), 0.05 * directBass);
    // The model and one of its hidden values arrive together, and the model has to win: LowF ends
    // at 0.212, not at 0.
    rig.load({{"CabModel", 0.8f}, {"LowF", 0.0f}});
    EXPECT_EQ(rig.type("CabModel").getValueText(0.8f), "1x15\" Bass");
    EXPECT_EQ(rig.get("LowF"), 0.212f);
}

TEST(AmpSimulator, HearsOnlyTheLeftInputInMono) {
    EffectRig rig("@T7AmpSimulator");
    rig.load({{"Stereo", 0.0f}});
    // The seeds differ, so equal outputs cannot come from equal inputs.
    const StereoSignal output = rig.process(noise(2000, 0.5f, 1), noise(2000, 0.5f, 2));
    EXPECT_EQ(largestDifference(output.left, output.right), 0.0f);
}

TEST(FuzzWah, FuzzesAndSweepsByItsOwnFormsAndOrder) {
    // Fuzz into wah, step by step: on the envelope in the low-pass and the high-pass voicings, and on the beat.
    struct Setting {
        float mode, drive, tone, output, pedal, minFreq, maxFreq, minReso, maxReso, rate, depth;
        bool onTheBeat;
    };
    for (const Setting setting : {Setting{0.0f, 0.62f, 0.4f, 0.8f, 0.3f, 0.4f, 0.9f, 0.6f, 0.2f, 0.45f, 0.85f, false},
                                  Setting{1.0f, 0.81f, 0.7f, 0.6f, 0.55f, 0.25f, 0.7f, 0.3f, 0.75f, 0.8f, 0.2f, false},
                                  Setting{0.0f, 0.3f, 0.6f, 0.9f, 0.45f, 0.3f, 0.8f, 0.5f, 0.4f, 0.9f, 0.95f, true}}) {
        EffectRig rig("@T7FuzzWah");
        rig.load({{"Fuzz", 1.0f},
                  {"Drive", setting.drive},
                  {"Tone", setting.tone},
                  {"Output", setting.output},
                  {"Pedal", setting.pedal},
                  {"MinFreq", setting.minFreq},
                  {"MaxFreq", setting.maxFreq},
                  {"MinReso", setting.minReso},
                  {"MaxReso", setting.maxReso},
                  {"FilterMode", setting.mode},
                  {"ModMode", setting.onTheBeat ? 0.0f : 1.0f},
                  {"ModRate", setting.rate},
                  {"ModDepth", setting.depth}});
        const auto sr = static_cast<float>(kRate);
        const bool highpass = setting.mode > 0.5f;
        const float x2 = setting.drive * setting.drive;
        // At a knob of 0 this is -0.5, which turns the highs down by half; it crosses zero at an
        // x2 of about 0.09 and then boosts them.
        const float drive = std::exp(4.6f * x2) - 1.5f;
        // The forms meet at -0.125 when x2 is 0.5, and the bias fades to 0 at full drive. Only the
        // second setting, with x2 = 0.66, takes the first form.
        const float bias = x2 > 0.5f ? 0.25f * x2 - 0.25f : -0.125f;
        const float tone = onePoleCoefficient(rig.type("Tone").toPlain(setting.tone) / sr);
        const float output = setting.output * setting.output;
        const auto wahCoefficient = [](float f) { return 6.283f * f * (1.0f - 3.0f * (f * f)); };
        const float minCoefficient = wahCoefficient(rig.type("MinFreq").toPlain(setting.minFreq) / sr);
        const float logRatio =
            std::log(wahCoefficient(rig.type("MaxFreq").toPlain(setting.maxFreq) / sr) / minCoefficient);
        // The damping runs from 1 at a knob of 0 to 0.05 at 1. The floor keeps the filter from
        // ringing on without end.
        const auto dampingOf = [](float x) { return 0.95f * ((1.0f - x) * (1.0f - x) * (1.0f - x)) + 0.05f; };
        const float minDamping = dampingOf(setting.minReso), maxDamping = dampingOf(setting.maxReso);
        const float lowSmoothing = (highpass ? 2000.0f : 100.0f) / sr;
        const float inputWeight = highpass ? 0.5f : 0.0f;
        const float a = setting.rate;
        const float envelopeWeight = 1.0f - a;
        const float envelopeRelease = std::exp(-std::exp(3.0f * (a * a) + 2.5f) / sr);
        const float tickGlide = 40.0f / sr;
        const float modSmoothing = (setting.onTheBeat ? 32.0f : 30.0f * a + 2.0f) * tickGlide;
        const double cyclesPerBeat = kvTypeLfoDivision.cyclesPerBeat(a);
        const double cycleBeats = 1.0 / cyclesPerBeat;
        const double beatsPerSample = 120.0 / (kRate * 60.0);
        // The LFO phase covers 2 per cycle and an increment stands for 32 frames, hence the 64.
        // The phase is set again from the song position at every block, so small differences do
        // not add up.
        const auto lfoIncrement = static_cast<float>(beatsPerSample * 64.0 * cyclesPerBeat);
        double songPosition = 0.0;
        float lfoPhase = 0.0f;
        const float modDepth = std::abs(setting.depth - 0.5f) * (setting.depth - 0.5f) * 6.0f;
        const float detectorCoefficient = 14000.0f / sr;
        const float emphasisCoefficient = 1250.0f / sr, slowCoefficient = 315.0f / sr;

        float detect1 = 0.0f, detect2 = 0.0f, detectPeak = 0.0f, envelopeLevel = 0.0f, envelopeSmooth = 0.0f;
        float sumLow = 0.0f, fuzzEnvelope = 0.0f, tone1 = 0.0f, tone2 = 0.0f, dcTrap = 0.0f;
        float clipSign = 1.0f, clipPrevious = 0.0f;
        // The pedal moves between the corners by equal ratios: 0 gives the lowest, 1 the highest
        // and 0.5 their geometric mean. Both smoothers start there, so the filter does not sweep
        // up from zero.
        float frequency1 = minCoefficient * std::exp(setting.pedal * logRatio);
        float frequency2 = frequency1;
        float damping = (maxDamping - minDamping) * setting.pedal + minDamping;
        float bandGain = 0.0f, bandGainStep = 0.0f, band = 0.0f, low = 0.0f, lowSmooth = 0.0f, previousInput = 0.0f;
        int tickCounter = 0;
        const auto clip = [&](float y) {
            constexpr float k = 0.375f;
            if (clipSign * y < 0.0f) {
                clipSign = -clipSign;
                clipPrevious = std::max(-clipPrevious, -k);
            }
            const float u = clipSign * y, p = clipPrevious;
            float result = k;
            if (u < k)
                result = p < k ? (p + u) / 2.0f : k - (k - u) * (k - u) / (2.0f * (p - u));
            else if (p < k)
                result = k - (k - p) * (k - p) / (2.0f * (u - p));
            clipPrevious = u;
            return clipSign * result;
        };
        const Signal input = sine(3000, 200.0, kRate, 0.3f);
        Signal expected;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float in = input[frame];
            if (frame % 128 == 0) {
                double d = songPosition;
                // Positions before the start are moved up by whole cycles, since fmod keeps the
                // sign of its argument and would give a negative phase.
                while (d < 0.0)
                    d += cycleBeats;
                lfoPhase = static_cast<float>((2.0 * std::fmod(d, cycleBeats) + 0.05) * cyclesPerBeat + 0.6);
                songPosition += 128 * beatsPerSample;
            }
            const float q = in + in - detect1 - detect2 + 1e-8f;
            detectPeak = std::max(detectPeak, q);
            detect1 += q * detectorCoefficient;
            detect2 += detect1 * detectorCoefficient;

            const float x = in + in;
            sumLow += (x - sumLow) * emphasisCoefficient;
            float y = x + (x - sumLow) * drive;
            fuzzEnvelope += (std::abs(y) - fuzzEnvelope) * slowCoefficient;
            // The level follower acts only above 1, so quiet signals keep their dynamics and loud
            // ones reach the clipper at a steady level.
            if (fuzzEnvelope > 1.0f)
                y = y / fuzzEnvelope;
            const float c = clip(y + bias) - bias;
            tone1 += (c - tone1 - tone2) * tone;
            tone2 += tone1 * tone;
            // The factor is 1 / (3 x 0.375^2), so the cubic peaks, at 0.25, just where the clipper
            // has its limit of 0.375.
            const float z = tone2 - 2.37037f * (tone2 * tone2 * tone2);
            dcTrap += (z - dcTrap) * slowCoefficient;
            float v = in + ((z - dcTrap) * output - in) * 1.0f;

            // The count runs from 32 down past 0, so a tick comes every 33 frames, the first of
            // them in the first frame.
            if (--tickCounter < 0) {
                tickCounter = 32;
                float m = 0.0f;
                if (setting.onTheBeat) {
                    lfoPhase += lfoIncrement;
                    if (lfoPhase > 2.0f)
                        lfoPhase -= 2.0f;
                    // Folds the phase into a triangle, which the next line rounds off: t = 0 gives
                    // -1, 0.5 gives 0 and 1 gives +1. Starting from 0.6, the top is reached about
                    // a fifth of a cycle later.
                    const float t = lfoPhase > 1.0f ? 2.0f - lfoPhase : lfoPhase;
                    m = (6.0f - 4.0f * t) * (t * t) - 1.0f;
                } else {
                    // Below 0.001 the level is released here and again in the lines that follow,
                    // so it falls twice as fast once the input has gone quiet.
                    if (detectPeak < 0.001f)
                        envelopeLevel *= envelopeRelease;
                    const float n =
                        10.0f * detectPeak > envelopeLevel ? 10.0f * detectPeak : envelopeLevel * envelopeRelease;
                    envelopeLevel = n;
                    // The slow copy drops with the level at once but rises gradually. Taking it
                    // off leaves mainly the attacks; at a rate of 1 its weight is 0 and the plain
                    // envelope steers the wah.
                    envelopeSmooth = envelopeSmooth > n ? n : n + (envelopeSmooth - n) * envelopeRelease;
                    m = n - envelopeSmooth * envelopeWeight;
                }
                const float l = std::clamp(m * modDepth + setting.pedal, 0.0f, 1.0f);
                damping += ((maxDamping - minDamping) * l + minDamping - damping) * modSmoothing;
                frequency1 += (minCoefficient * std::exp(l * logRatio) - frequency1) * modSmoothing;
                // The frequency passes through two smoothers in a row, the damping through one.
                // The second uses the value the first has just reached.
                frequency2 += (frequency1 - frequency2) * modSmoothing;
                bandGainStep = (1e-8f - bandGain) * tickGlide;
                detectPeak = 1e-6f;
            }
            bandGain += bandGainStep;
            // The filter takes the sum of the last two inputs, which doubles the level of low
            // tones; the factor 0.5 on its output undoes that.
            const float h = previousInput + v - low - damping * band;
            band += frequency2 * h;
            low += frequency2 * band + 1e-8f;
            lowSmooth += (low - lowSmooth) * lowSmoothing;
            const float e = highpass ? h : low - lowSmooth;
            const float wet = bandGain * band + inputWeight * (previousInput - v) + 0.5f * e;
            previousInput = v;
            v += (wet - v) * 1.0f;
            expected.push_back(in + (v - in) * 1.0f);

            if ((frame + 1) % 128 == 0) {
                for (float* state : {&fuzzEnvelope, &sumLow, &dcTrap})
                    if (std::abs(*state) < 1e-8f)
                        *state = 0.0f;
                // The two tone states are cleared together and judged by their sum, because one
                // alone passes through zero in every swing while the other still holds the signal.
                if (std::abs(tone1) + std::abs(tone2) < 1e-8f)
                    tone1 = tone2 = 0.0f;
            }
        }
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(out[frame], expected[frame]) << setting.mode << " " << frame;
    }
}

TEST(FuzzWah, FindsItsBeatBeforeTheSongStartsHoweverFarBeforeItIs) {
    // A beat before the start sweeps as the same beat a whole number of cycles later.
    const Signal input = sine(2048, 200.0, kRate, 0.3f);
    const auto sweptFrom = [&](double beats) {
        EffectRig rig("@T7FuzzWah");
        rig.load({{"ModRate", 0.75f}, {"ModDepth", 1.0f}});
        rig.setSongPosition(beats);
        return rig.process(input).left;
    };
    const Signal afterTheStart = sweptFrom(5.0);
    // The start positions lie 8 beats apart, which must be a whole number of cycles at this rate
    // for the outputs to match exactly.
    EXPECT_EQ(sweptFrom(-3.0), afterTheStart);
    // At -1e300 adding a cycle leaves a double unchanged, so counting cycles one by one would
    // never reach zero. The effect has to find its phase in another way there.
    const Signal farBefore = sweptFrom(-1e300);
    EXPECT_TRUE(std::ranges::all_of(farBefore, [](float sample) { return std::isfinite(sample); }));

    // Some hundreds of beats before the start the cycles are still counted one by one, with the rounding of each
    // step, so the beat is the one that the count reaches (here with cycles of a third of a beat, in one block).
    const auto sweptInOneBlockFrom = [&](double beats) {
        EffectRig rig("@T7FuzzWah", {.blockFrames = 2048});
        rig.load({{"ModRate", 14.0f / 15.0f}, {"ModDepth", 1.0f}});
        rig.setSongPosition(beats);
        return rig.process(input).left;
    };
    constexpr double kLongBefore = -698.9598;
    // Adds the cycle about 2100 times, just as the effect counts, and keeps the rounding of every
    // addition. A single multiplication would give a slightly different beat and break the exact
    // comparison.
    double counted = kLongBefore;
    while (counted < 0.0)
        counted += 1.0 / 3.0;
    EXPECT_EQ(sweptInOneBlockFrom(kLongBefore), sweptInOneBlockFrom(counted));
}

TEST(FuzzWah, ResonatesAtThePedalInEachVoicing) {
    EffectRig rig("@T7FuzzWah");
    const auto responseOf = [&](float voicing, float pedal) {
        rig.load({{"FilterMode", voicing}, {"Pedal", pedal}});
        // Half a second of silence lets the glides to the new pedal and voicing settle before the
        // impulse is sent.
        rig.processSilence(22050);
        return [response = rig.process(impulse(8192)).left](double hz) { return responseAt(response, hz, kRate); };
    };
    const auto heel = responseOf(0.5f, 0.0f);
    const auto toe = responseOf(0.5f, 1.0f);
    EXPECT_GT(heel(428.0), 4.0 * heel(2073.0));
    EXPECT_GT(toe(2073.0), 4.0 * toe(428.0));
    const auto lowpass = responseOf(0.0f, 0.5f);
    const auto highpass = responseOf(1.0f, 0.5f);
    EXPECT_NEAR(lowpass(150.0), 1.0, 0.05);
    EXPECT_LT(lowpass(8000.0), 0.03);
    EXPECT_LT(highpass(150.0), 0.05);
    EXPECT_NEAR(highpass(8000.0), 1.0, 0.15);
}

TEST(FuzzWah, IsSweptByTheBeatOrByTheEnvelope) {
    const Signal tone = sine(44100, 2073.0, kRate, 0.3f);
    EffectRig rig("@T7FuzzWah");
    rig.load({{"ModRate", 0.6f}, {"ModDepth", 1.0f}});
    // The toe is down a fifth of a beat after each beat, and up half a beat later.
    const Signal swept = rig.process(tone).left;
    // At 120 beats a minute a beat lasts 22050 frames, so the windows start about 0.25 and 0.75
    // beats after the second beat. That is slightly behind the extremes, as the smoothing lags.
    EXPECT_GT(rms(SignalView(swept).subspan(27500, 1000)), 5.0 * rms(SignalView(swept).subspan(38500, 1000)));

    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("PTCC"), nullptr, 0));
    rig.load({{"Pedal", 0.0f}, {"ModRate", 1.0f}});
    EXPECT_EQ(rig.text("ModRate"), "100 %");
    // Levels are divided by the input amplitude, so the comparison shows the filter opening with
    // loudness and not the louder tone itself.
    const double quietGain = rms(steadyAnswer(rig, 2073.0, 0.001f)) / 0.001;
    EXPECT_GT(rms(steadyAnswer(rig, 2073.0, 0.3f)) / 0.3, 5.0 * quietGain);
}

TEST(FuzzWah, TheFuzzIsMonoAndFadesOutWhenSwitchedOff) {
    const Signal tone = sine(22050, 200.0, kRate, 0.8f);
    EffectRig rig("@T7FuzzWah");
    rig.load({{"Fuzz", 1.0f}, {"Wah", 0.0f}});
    const StereoSignal fuzzed = rig.process(tone, Signal(tone.size()));
    EXPECT_LT(largestDifference(fuzzed.left, fuzzed.right), 1e-6f);
    EXPECT_GT(harmonicRatio(fuzzed.left, 200.0, 3), 0.15);
    rig.set("Fuzz", 0.0f);
    const Signal fading = rig.process(tone).left;
    // A switch straight to the dry tone would show its peak of 0.8 after a quarter cycle, about 55
    // frames. Staying below 0.5 for 220 frames shows that the fuzz fades out.
    EXPECT_LT(peak(SignalView(fading).first(220)), 0.5f);
    // Once the fade is over the output has to be the input bit for bit, with no trace of the fuzz
    // left.
    EXPECT_EQ(largestDifference(lastFrames(fading, 4000), lastFrames(tone, 4000)), 0.0f);
}

} // namespace
} // namespace Nimb::T7M
