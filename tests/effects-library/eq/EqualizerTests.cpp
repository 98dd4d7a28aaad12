/*
 * Runs equalizer and enhancer effects by type id through an EffectRig and checks the audio, curves
 * and command replies they give back. Gains at a frequency are measured from an impulse response,
 * while exact laws are recomputed here in single precision and compared with the output, in
 * several cases bit for bit. A test sets parameters first and then processes. Values given by set
 * just before processing start a glide, so the order of set, init and process decides whether a
 * test sees a settled effect or a moving one.
 */
#include "dsp/maths/Units.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/eq/Hype.h"
#include "effects-library/eq/ThreeBandEQ.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Nimb::T7M {
namespace {

using namespace Testing;

using Curve = std::array<float, 511>;

/// In dB, from rest.
double responseDb(EffectRig& rig, double hz) {
    // Without init, filter state from an earlier render would leak into the impulse response, and
    // values just set could still be gliding while it is measured. Callers can therefore change a
    // parameter and measure again on the same rig.
    rig.init();
    return decibels(responseAt(rig.process(impulse(16384)).left, hz, rig.host.sampleRate));
}

// The type deduced for the argument decides how many bytes are handed over and how they read: 0
// goes as an int, 1.0f as a float. Pass a literal of the type the command expects. The pointer is
// to this function's own copy, so it holds only for the length of the call.
bool command(EffectRig& rig, int code, auto argument) {
    return rig.effect().handleCommand(code, &argument, sizeof argument);
}

TEST(ParametricEQ, IsTransparentWhileFlatAndFadesToANewOutputGain) {
    EffectRig rig("@T7ParametricEQ");
    // By the law in the next test, 0.502 stands for -20 + 40 x 0.502 = 0.08 dB. That is not quite
    // 0 dB, yet the output must equal the input bit for bit, so a gain this close to flat has to
    // count as no gain.
    rig.load({{"Gain", 0.502f}});
    const Signal input = noise(1000);
    EXPECT_EQ(largestDifference(rig.process(input).left, input), 0.0f);
    EXPECT_EQ(peak(rig.query<Curve>(ParametricEQ::kCurveQuery)), 0.0f);
    EXPECT_EQ(rig.query(kOutputLeftQuery), 0.0f);

    rig.set("Gain", 1.0f);
    const Signal output = rig.process(constant(1200, 0.5f)).left;
    // Full gain is +20 dB, a factor of 10, so 0.5 ends at 5.0. The first 128 frames, one block of
    // the rig, still carry the old gain, and the fade takes its first step at frame 128.
    EXPECT_EQ(output[127], 0.5f);
    EXPECT_NEAR(output[128], 0.51f, 0.005f);
    EXPECT_NEAR(output.back(), 5.0f, 1e-4f);
    EXPECT_NEAR(rig.query(kOutputLeftQuery), 1.0f, 1e-4f);
}

TEST(ParametricEQ, ScalesByTenToItsOutputGainOverTwenty) {
    // At each of these settings 10^(dB/20) and 10^(dB x 0.05) part by one to three ulps in single precision.
    for (const float setting : {0.04f, 0.29f, 0.57f, 0.93f}) {
        EffectRig rig("@T7ParametricEQ");
        // With the four bands switched out only the output gain is left, so the last frame can be
        // compared exactly. For 0.29 the gain is -8.4 dB, that is 10^(-0.42), about 0.38, and 0.5
        // becomes about 0.19.
        rig.load({{"LowIn", 0.0f}, {"LowMidIn", 0.0f}, {"HighMidIn", 0.0f}, {"HighIn", 0.0f}, {"Gain", setting}});
        const float gain = std::pow(10.0f, (-20.0f + 40.0f * setting) / 20.0f);
        EXPECT_EQ(rig.process(constant(100, 0.5f)).left.back(), 0.5f * gain) << setting;
    }
}

TEST(ParametricEQ, GlidesOnToAnOutputGainThatChangesDuringAFade) {
    // The fade to +20 dB runs its course; only then does the gain glide on to -10 dB, never stepping.
    EffectRig rig("@T7ParametricEQ", {.blockFrames = 1});
    rig.set("Gain", 1.0f);
    Signal output = rig.process(constant(200, 0.5f)).left;
    // One-frame blocks let this change land in the middle of the fade. A setting of 0.25 is -10
    // dB, so the level has to come down from 5.0 to about 0.158; a jump there would be a step of
    // more than 4.8.
    rig.set("Gain", 0.25f);
    const Signal rest = rig.process(constant(4000, 0.5f)).left;
    // The two renders are joined so that the step from the last frame before the change to the
    // first one after it is measured too.
    output.insert(output.end(), rest.begin(), rest.end());
    float largestStep = 0.0f;
    for (std::size_t frame = 1; frame < output.size(); ++frame)
        largestStep = std::max(largestStep, std::abs(output[frame] - output[frame - 1]));
    EXPECT_LT(largestStep, 0.05f);
    // Reaching almost 5.0 shows that the first fade was completed and not cut short by the new
    // target.
    EXPECT_GT(*std::max_element(output.begin(), output.end()), 4.99f);
    EXPECT_NEAR(output.back(), 0.5f * std::pow(10.0f, -0.5f), 1e-5f);
}

TEST(ParametricEQ, EachBandActsAtItsFrequencyUntilSwitchedOut) {
    struct Case {
        const char* gain;
        const char* toggle;
        double hz, expectedDb;
    };
    // The outer bands show 6 dB here although LowGain reaches 12 dB at full, as a shelf does at
    // its corner, where half its gain in dB has been applied. The two mid bands show their whole
    // 18 dB at their centres.
    for (const Case& test : {Case{"LowGain", "LowIn", 100.0, 6.0},
                             {"LowMidGain", "LowMidIn", 200.0, 18.0},
                             {"HighMidGain", "HighMidIn", 2000.0, 18.0},
                             {"HighGain", "HighIn", 6000.0, 6.0}}) {
        EffectRig rig("@T7ParametricEQ");
        rig.set(test.gain, 1.0f);
        EXPECT_NEAR(responseDb(rig, test.hz), test.expectedDb, 0.1) << test.gain;
        // The curve's points are spaced evenly in log frequency, 511 of them over the three
        // decades from 20 Hz. For 200 Hz this gives 511 x 1 / 3 = 170.3, so point 170; for 6000 Hz
        // it gives point 422.
        const auto point = static_cast<std::size_t>(std::lround(511.0 * std::log10(test.hz / 20.0) / 3.0));
        EXPECT_NEAR(rig.query<Curve>(ParametricEQ::kCurveQuery)[point], test.expectedDb, 0.2) << test.gain;
        rig.set(test.toggle, 0.0f);
        EXPECT_NEAR(responseDb(rig, test.hz), 0.0, 1e-3) << test.gain;
    }
}

TEST(ParametricEQ, CutsWithEachSlope) {
    for (int order = 1; order <= 4; ++order) {
        // Spreads the four slopes evenly over the parameter: orders 1 to 4 become 0, 1/3, 2/3 and
        // 1.
        const float slope = static_cast<float>(order - 1) / 3.0f;
        EffectRig rig("@T7ParametricEQ");
        rig.load({{"LowCutIn", 1.0f}, {"LowCutFreq", 0.65f}, {"LowCutType", slope}});
        // The two frequencies are an octave apart and both lie well inside the cut, where each
        // order adds 6 dB per octave: order 4 must show 24 dB. Nearer the corner the slope would
        // be shallower and the check would not hold.
        EXPECT_NEAR(responseDb(rig, 200.0) - responseDb(rig, 100.0), 6.0 * order, 0.3);
        // The same rig is used again, so the low cut must be switched out here, or its slope would
        // add to the one being measured.
        rig.load({{"LowCutIn", 0.0f}, {"HighCutIn", 1.0f}, {"HighCutFreq", 0.0f}, {"HighCutType", slope}});
        EXPECT_NEAR(responseDb(rig, 500.0) - responseDb(rig, 1000.0), 6.0 * order, 0.3);
    }
}

TEST(ParametricEQ, TypeChangesAndCommandsStayWithinTheInstance) {
    EffectRig rig("@T7ParametricEQ");
    rig.load({{"LowGain", 1.0f}, {"LowType", 1.0f}, {"LowMidFreq", 1.0f}, {"HighMidGain", 1.0f}, {"Gain", 1.0f}});
    EXPECT_TRUE(command(rig, ParametricEQ::kThreeBandCommand, 0));
    // The command changes what the parameters mean: LowGain at full now reads 18 dB where it was
    // 12, and LowMidFreq tops out at 16000 Hz where it was 8000.
    EXPECT_EQ(rig.text("LowGain"), "+18.0 dB");
    EXPECT_NEAR(rig.type("LowMidFreq").toPlain(1.0f), 16000.0f, 1.0f);
    EXPECT_NEAR(responseDb(rig, 100.0), 18.0, 0.1);
    // HighMidGain is at full, which gives 18 dB at this frequency in the ordinary mode, and Gain
    // at full would add 20. A reading near 0 dB shows that neither acts after the command.
    EXPECT_NEAR(responseDb(rig, 2000.0), 0.0, 1.0);

    // A second instance must still have the original ranges. If the parameter types were shared
    // between instances, the command sent to the first rig would show up here.
    EffectRig other("@T7ParametricEQ");
    EXPECT_EQ(other.type("LowGain").toPlain(1.0f), 12.0f);
    EXPECT_NEAR(other.type("LowMidFreq").toPlain(1.0f), 8000.0f, 1.0f);
    EXPECT_FALSE(command(other, ParametricEQ::kCurvePointsCode, 513));
    EXPECT_TRUE(command(other, ParametricEQ::kCurvePointsCode, 101));
    // The size is in bytes, and the curve holds one point fewer than the number sent: 101 gives
    // 100 floats of 4 bytes.
    EXPECT_EQ(other.effect().getData(ParametricEQ::kCurveQuery).size, 400);
}

TEST(Hype, MovesTwoShelves) {
    EffectRig rig("@T7Hype");
    rig.load({{"HypeLow", 1.0f}, {"HypeHi", 0.0f}});
    EXPECT_NEAR(responseDb(rig, 100.0), 6.0, 0.1);
    EXPECT_NEAR(responseDb(rig, 6000.0), -6.0, 0.1);
    EXPECT_TRUE(command(rig, Hype::kLowFrequencyCommand, 1.0f));
    EXPECT_TRUE(command(rig, Hype::kHighFrequencyCommand, 1.0f));
    // With both shelves moved to the top of their ranges, 1000 Hz lies inside the low shelf's +6
    // dB and still below the high shelf's cut. Both commands take a float, so the literals need
    // their suffix.
    EXPECT_NEAR(responseDb(rig, 1000.0), 6.0, 0.1);
}

TEST(GraphicEQ, IsFlatAtItsDefaults) {
    for (const float sampleRate : {44100.0f, 96000.0f, 192000.0f}) {
        EffectRig rig("@T7GraphicEQ", {.sampleRate = sampleRate});
        for (const double hz : {63.0, 125.0, 500.0, 2000.0, 4000.0})
            EXPECT_NEAR(responseDb(rig, hz), 0.0, sampleRate == 44100.0f ? 0.25 : 1.0) << hz << " at " << sampleRate;
    }
}

TEST(GraphicEQ, ASliderMovesItsOwnOctaveAlsoInSingleFrameBlocks) {
    EffectRig rig("@T7GraphicEQ", {.blockFrames = 1});
    rig.set("Band1k", 1.0f);
    // The slider is left to glide through silence and init is not called, so this exercises the
    // glide itself in one-frame blocks. The impulse then meets settled gains.
    rig.processSilence(8000);
    const Signal response = rig.process(impulse(8192)).left;
    EXPECT_NEAR(decibels(responseAt(response, 800.0, 44100.0)), 12.0, 1.5);
    EXPECT_NEAR(decibels(responseAt(response, 63.0, 44100.0)), 0.0, 1.0);
}

TEST(GraphicEQ, ScalesByItsOwnOutputLaw) {
    const Signal input = noise(500);
    // The bank is only nearly flat at its defaults, so the scaled output is divided by another
    // rig's output and not by the input. The law gives 1 at 0.5, 0.1 at Output 0 and about 10 at
    // Output 1.
    EffectRig flat("@T7GraphicEQ");
    const Signal reference = flat.process(input).left;
    for (const float output : {0.0f, 0.8f, 1.0f}) {
        EffectRig rig("@T7GraphicEQ");
        rig.load({{"Output", output}});
        const Signal scaled = rig.process(input).left;
        const double expected = std::exp((output - 0.5) * 4.605);
        double worst = 0.0;
        for (std::size_t frame = 100; frame < input.size(); ++frame)
            worst = std::max(worst, std::abs(scaled[frame] / reference[frame] / expected - 1.0));
        EXPECT_LT(worst, 2e-6) << output;
    }
}

/// The second frame of an impulse response, less the first, gives the 16 kHz band's resonance alone.
TEST(GraphicEQ, KeepsItsHighestBandsOwnDampingWhereverThatBandDecays) {
    constexpr double kSampleRate = 16000.0;
    // The highest band's damping and angle at this rate: both doubled each octave, bent for the two highest bands.
    const double damping = 78.125 / kSampleRate * 512.0 * 0.86 * 0.78;
    const double angle = 156.25 / kSampleRate * 512.0 * 1.27 * 0.91;
    ASSERT_GT(damping, 1.5);
    // Below 2, the factor 1 - damping stays within -1 and 1, so the resonance decays. Here it is
    // -0.677, which a rule limiting the damping to 1 would change; the lower bound keeps the test
    // in that region.
    ASSERT_LT(damping, 2.0);
    const double secondFeedback = -(1.0 - damping) * (1.0 - damping);
    const double firstFeedback = std::cos(angle) * 4.0 * secondFeedback / (secondFeedback - 1.0);

    EffectRig flat("@T7GraphicEQ", {.sampleRate = kSampleRate});
    EffectRig boosted("@T7GraphicEQ", {.sampleRate = kSampleRate});
    boosted.load({{"Band16k", 1.0f}});
    const Signal flatResponse = flat.process(impulse(2)).left;
    const Signal boostedResponse = boosted.process(impulse(2)).left;
    // Other bands and the output gain are the same in both rigs, so the subtraction removes the
    // other bands and the division removes the common gain. What is left is the band's first two
    // frames, whose ratio is its first feedback, about 1.10 here. Two frames are enough, because
    // the resonators' feed brings in older input only from the third.
    EXPECT_NEAR((boostedResponse[1] - flatResponse[1]) / (boostedResponse[0] - flatResponse[0]), firstFeedback, 1e-4);
}

/// At high rates the lowest resonators sit closest to 0 Hz, where single precision shows most.
TEST(GraphicEQ, RunsItsBankInSinglePrecision) {
    constexpr float kSampleRate = 192000.0f;
    constexpr int kBands = 10;
    // The ten band sliders in parameter order, then Output. The first is high beside a low
    // neighbour, so the rule that a low neighbour holds a band back is put to use.
    const float sliders[kBands + 1] = {1.0f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.7f};
    float first[kBands], second[kBands], weights[kBands + 1];
    float angle = 156.25f / kSampleRate;
    float damping = 78.125f / kSampleRate;
    for (int band = 0; band < kBands; ++band, angle *= 2.0f, damping *= 2.0f) {
        // The correction must come before the feedback and weight are computed, since both depend
        // on the angle. It is applied to the last band only, so doubling it afterwards affects
        // nothing.
        angle *= band == kBands - 1 ? 0.91f : 1.0f; // the highest band's correction at this rate
        second[band] = -(1.0f - damping) * (1.0f - damping);
        first[band] = std::cos(angle) * 4.0f * second[band] / (second[band] - 1.0f);
        weights[band] = (1.0f - 0.33f * angle) * angle * (band == kBands - 1 ? 2.5f : 1.0f);
    }
    weights[kBands] = 0.318f;
    float lowGain = 0.0f;
    for (int index = 0; index <= kBands; ++index) {
        // Takes the lower of the two neighbouring sliders. The first band has only an upper
        // neighbour, the last band only a lower one, and Output has none and uses the neutral 0.5.
        float below = index < 1 || index > kBands - 1 ? 0.5f : sliders[index - 1];
        if (index < kBands - 1)
            below = std::min(below, sliders[index + 1]);
        const float c = sliders[index];
        const float yielding = c < 0.5f ? 1.4f * c : 1.0f - 0.6f * c;
        // A neighbour above the middle has no effect; one below it pulls this gain down. For the
        // first band c is 1, the neighbour 0.2 and yielding 0.4, so the exponent is (0.5 - 0.3 x
        // 0.4) x 3.7 = 1.406 and the gain about 4.1; without the neighbour it would be about 6.4.
        const float gain =
            std::exp((c - 0.5f + (below > 0.5f ? 0.0f : below - 0.5f) * yielding) * (index == kBands ? 4.605f : 3.7f));
        weights[index] *= gain;
        if (index == 0)
            lowGain = gain > 1.0f ? -4.0f : -4.0f * gain;
    }

    EffectRig rig("@T7GraphicEQ", {.sampleRate = kSampleRate});
    for (int index = 0; index <= kBands; ++index)
        rig.setAt(index, sliders[index]);
    // Starts the effect at the sliders just set, since the model below has no glide.
    rig.init();
    const Signal input = noise(96000, 0.5f);
    const Signal output = rig.process(input).left;
    float y[kBands] = {}, yPrevious[kBands] = {}, previous = 0.0f, beforeThat = 0.0f, low = 0.0f;
    double worst = 0.0, loudest = 0.0;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        const float x = input[frame];
        // Subtracting the input of two frames before cancels a steady signal, so apart from the
        // tiny constant the resonators carry nothing at 0 Hz. The separate low path below supplies
        // that part.
        const float feed = x + 1e-11f - beforeThat;
        beforeThat = previous;
        previous = x;
        float sum = 0.0f;
        for (int band = 0; band < kBands; ++band) {
            const float next = first[band] * y[band] + second[band] * yPrevious[band] + feed;
            yPrevious[band] = y[band];
            y[band] = next;
            sum += weights[band] * next;
        }
        low += (x * lowGain - low) * (31.25f / kSampleRate);
        const float expected = weights[kBands] * (sum + low);
        // The low path is cleared only at the end of a block of 128 frames, once its size is below
        // 1e-4. This must come after the expected value is taken, because the block's last frame
        // still contains it.
        if ((frame + 1) % 128 == 0 && low * low < 1e-8f) // the rig's blocks
            low = 0.0f;
        worst = std::max(worst, std::abs(static_cast<double>(output[frame]) - expected));
        loudest = std::max(loudest, std::abs(static_cast<double>(expected)));
    }
    // The limit is relative to the loudest frame, as the rounding of the sum grows with the level.
    EXPECT_LT(worst, 1e-5 * loudest);
}

TEST(Equalizers, StayStableWhenTunedBeyondTheNyquistFrequency) {
    for (const char* typeId :
         {"@T7Enhancer", "@T7GraphicEQ", "@T7KillEQ", "@T7ParametricEQ", "@T7ThreeBandEQ", "@T7VintageFilter"}) {
        for (const float sampleRate : {8000.0f, 11025.0f, 22050.0f, 32000.0f}) {
            EffectRig rig(typeId, {.sampleRate = sampleRate});
            for (int index = 0; index < rig.effect().getParameterCount(true); ++index) {
                // The value ends at 1 and the rig is kept, so each parameter is tried with the
                // earlier ones still at full. The assertion stops the test at the first bad value.
                for (const float value : {0.0f, 1.0f}) {
                    rig.setAt(index, value);
                    ASSERT_TRUE(allFinite(rig.process(noise(2000, 0.1f)).left))
                        << typeId << " at " << sampleRate << ", parameter " << index << " = " << value;
                }
            }
        }
    }
}

TEST(ThreeBandEQ, EachBandReachesItsGain) {
    for (const auto& [gain, hz] : {std::pair{"LowGain", 5.0}, {"MidGain", 800.0}, {"HighGain", 22000.0}}) {
        for (const float value : {0.0f, 0.5f, 1.0f}) {
            EffectRig rig("@T7ThreeBandEQ");
            rig.set(gain, value);
            EXPECT_NEAR(responseDb(rig, hz), 30.0 * value - 15.0, 0.3) << gain;
        }
    }
}

/// At very low rates each shelf follows its own law for as long as that law leaves it stable.
TEST(ThreeBandEQ, MovesItsShelvesUpToWhereTheyWouldRunAway) {
    struct Case {
        float sampleRate;
        const char* frequency;
        double lowerHz, higherHz;
    };
    // Low shelf coefficients of 1.91 and 1.96 at 14 kHz; high shelf frequencies of 1.08 and 1.25 times 12 kHz.
    for (const Case& test : {Case{14000.0f, "LowFreq", 870.0, 890.0}, {12000.0f, "HighFreq", 13000.0, 15000.0}}) {
        const bool low = test.frequency == std::string_view("LowFreq");
        const double lowestHz = low ? 20.0 : 2000.0;
        const double highestHz = low ? 1000.0 : 20000.0;
        Signal outputs[2];
        for (int which = 0; which < 2; ++which) {
            const double hz = which == 0 ? test.lowerHz : test.higherHz;
            EffectRig rig("@T7ThreeBandEQ", {.sampleRate = test.sampleRate});
            // Inverts the logarithmic range of the frequency parameter. For 870 Hz between 20 and
            // 1000 Hz it is ln(43.5) / ln(50), about 0.964.
            rig.load({{low ? "LowGain" : "HighGain", 0.0f},
                      {test.frequency, static_cast<float>(std::log(hz / lowestHz) / std::log(highestHz / lowestHz))}});
            outputs[which] = rig.process(noise(4000, 0.5f)).left;
            EXPECT_LT(peak(outputs[which]), 2.0f) << test.frequency << " at " << hz << " Hz";
        }
        // If the frequency were held at some lower limit, both settings would sound alike. A
        // difference shows that the shelf still follows its law at the higher one.
        EXPECT_GT(largestDifference(outputs[0], outputs[1]), 1e-3f) << test.frequency;
    }
}

TEST(ThreeBandEQ, ScalesByItsOwnOutputLaw) {
    for (const float output : {0.0f, 0.8f, 1.0f}) {
        EffectRig rig("@T7ThreeBandEQ");
        rig.load({{"Output", output}});
        // The law runs from about 0.1 at Output 0 to about 10 at Output 1. The comparison is
        // exact, so the constants and the order of the operations matter.
        const float expected = 0.5f * std::exp(4.6052f * output - 2.3026f);
        EXPECT_EQ(rig.process(constant(100, 0.5f)).left.back(), expected) << output;
    }
}

TEST(ThreeBandEQ, GlidesToItsOutputGainAndCopiesTheLeftSideInMono) {
    EffectRig rig("@T7ThreeBandEQ");
    rig.load({{"MonoMode", 1.0f}});
    rig.set("Output", 1.0f);
    const Signal right = rig.process(constant(20000, 0.1f), constant(20000, -1.0f)).right;
    // The right input is -1, so a positive 0.1 can only have come from the left. The mono mode is
    // loaded beforehand, while Output is set and glides from a gain of 1 to 10.
    EXPECT_NEAR(right.front(), 0.1f, 1e-3f);
    EXPECT_NEAR(right.back(), 1.0f, 1e-4f);
}

TEST(ThreeBandEQ, GlidesAgainOnceAnEarlierGlideHasArrived) {
    EffectRig rig("@T7ThreeBandEQ");
    rig.set("Output", 1.0f);
    // Exact equality requires the glide to land on its target and not merely come close to it. The
    // next glide then has to start from that gain, which the first frame of the following render
    // checks.
    EXPECT_EQ(rig.process(constant(40000, 0.1f)).left.back(), 0.1f * std::exp(4.6052f - 2.3026f));
    rig.set("Output", 0.5f);
    const Signal left = rig.process(constant(20000, 0.1f)).left;
    EXPECT_NEAR(left.front(), 1.0f, 1e-3f);
    EXPECT_NEAR(left.back(), 0.1f, 1e-4f);
}

TEST(ThreeBandEQ, HoldsTheRightSideWhereItWasWhileMono) {
    // While mono, the mid band may also fall silent, which clears the left side's mid filter, and come back.
    for (const bool midFallsSilent : {false, true}) {
        EffectRig stereo("@T7ThreeBandEQ");
        EffectRig paused("@T7ThreeBandEQ");
        for (EffectRig* rig : {&stereo, &paused}) {
            rig->load({{"LowGain", 0.9f}, {"MidGain", 0.2f}, {"HighGain", 0.8f}});
            rig->process(noise(20000), sine(20000, 300.0, 44100.0));
        }
        paused.set("MonoMode", 1.0f);
        // The right input during mono is noise that the right side's filters must not take in. The
        // stereo rig never gets these blocks, so any trace of them would make the right outputs
        // differ later.
        paused.process(sine(500, 2000.0, 44100.0), noise(500));
        if (midFallsSilent) {
            // Each glide runs until it has arrived, so that the values stand where the other rig's do.
            paused.set("MidGain", 0.5f);
            paused.process(noise(20000), noise(20000));
            paused.set("MidGain", 0.2f);
            paused.process(noise(20000), noise(20000));
        }
        paused.set("MonoMode", 0.0f);
        const Signal left = noise(500);
        const Signal right = sine(500, 700.0, 44100.0);
        // Only the right sides are compared. The left side of the paused rig has filtered more
        // audio in the meantime, so its state is expected to differ.
        EXPECT_EQ(paused.process(left, right).right, stereo.process(left, right).right) << midFallsSilent;
    }
}

/// With every frequency at the bottom of its range, so that each plain value is exact. Blocks of an odd length, in
/// place and in mono, run frame for frame as whole blocks do.
TEST(ThreeBandEQ, FiltersByItsBandLawsToTheLastBit) {
    struct Case {
        float lowGain, midGain, midQ, highGain;
        EffectSetup setup;
        float mono = 0.0f;
    };
    for (const Case& test :
         {Case{0.9f, 0.7f, 0.3f, 0.2f, {.sampleRate = 44100.0f}},
          {0.2f, 0.2f, 0.8f, 0.8f, {.sampleRate = 96000.0f}},
          {0.6f, 0.95f, 0.5f, 1.0f, {.sampleRate = 88200.0f}},
          {0.9f, 0.7f, 0.3f, 0.2f, {.sampleRate = 44100.0f, .blockFrames = 7, .inPlace = true, .offset = 1}},
          {0.6f, 0.5f, 0.5f, 1.0f, {.sampleRate = 88200.0f, .blockFrames = 5}, 1.0f},
          {0.2f, 0.2f, 0.8f, 0.8f, {.sampleRate = 96000.0f, .blockFrames = 1, .inPlace = true}, 1.0f}}) {
        EffectRig rig("@T7ThreeBandEQ", test.setup);
        rig.load({{"MonoMode", test.mono},
                  {"LowGain", test.lowGain},
                  {"LowFreq", 0.0f},
                  {"MidGain", test.midGain},
                  {"MidFreq", 0.0f},
                  {"MidQ", test.midQ},
                  {"HighGain", test.highGain},
                  {"HighFreq", 0.0f},
                  {"Output", 0.6f}});
        const float rate = test.setup.sampleRate;

        const float lowRoot = std::exp(15.0f * 0.115f * (test.lowGain - 0.5f));
        const float lowCoefficient = 20.0f * 13.0f / (rate * lowRoot);
        // The root squared is the shelf's linear gain: LowGain 0.9 gives a root of e^0.69, about
        // 1.99, and a gain near 3.97. It is halved because the shelf is fed the sum of two
        // successive frames, which doubles a slow signal.
        const float lowGain = (lowRoot * lowRoot - 1.0f) / 2.0f;
        const float highRoot = std::exp(15.0f * 0.115f * (test.highGain - 0.5f));
        const float highGain = (highRoot * highRoot - 1.0f) / 2.0f;
        float share = 2000.0f / rate;
        share = 3.14f * share - 2.0f * (share * share);
        const float highCoefficient = std::min((0.7f * share * (1.0f - highRoot) + highRoot) * share, 1.0f);
        const float midGain = (std::exp((test.midGain - 0.5f) * 15.0f * 0.23f) - 1.0f) / 2.0f;
        // A cut doubles the damping. MidQ 0.8 gives 1.75 - 1.36 = 0.39, which becomes 0.78 when
        // MidGain is below 0.5.
        const float midDamping = (1.75f - 1.7f * test.midQ) * (midGain < 0.0f ? 2.0f : 1.0f);
        const float midCoefficient = chamberlinCoefficient(Fendrel::Dsp::kTwoPi * 40.0f / rate, midDamping);
        const float outputGain = std::exp(4.6052f * 0.6f - 2.3026f);

        const auto filtered = [&](const Signal& input) {
            Signal expected;
            float previousInput = 0.0f, midBand = 0.0f, midLow = 0.0f, lowShelf = 0.0f, highShelf = 0.0f,
                  previousMid = 0.0f;
            for (const float x : input) {
                // An inaudible mid band is left out.
                if (std::abs(midGain) > 0.01f) {
                    midBand = midBand + midCoefficient *
                                            (((x + previousInput) * midGain + 1e-8f - midBand) * midDamping - midLow);
                    // Uses the band value just updated, not the one from the frame before;
                    // swapping the two lines would change the result.
                    midLow = midLow + midCoefficient * midBand;
                }
                const float b = x + midBand;
                lowShelf += ((b + previousMid) * lowGain - lowShelf) * lowCoefficient;
                highShelf += (b + previousMid - highShelf) * highCoefficient;
                // For a steady b the high shelf's state settles at 2b and cancels, while the low
                // shelf adds b x (root squared - 1), leaving the low gain times b. For a signal
                // that alternates each frame both states fade out, and 2b x highGain + b is the
                // high gain times b.
                expected.push_back(((2.0f * b - highShelf) * highGain + lowShelf + b) * outputGain);
                previousMid = b;
                previousInput = x;
            }
            return expected;
        };
        // Each side has a signal of its own, so that a side that takes the other's samples shows.
        const Signal left = noise(3000, 0.7f);
        const Signal right = noise(3000, 0.7f, 2);
        const StereoSignal output = rig.process(left, right);
        EXPECT_EQ(output.left, filtered(left)) << test.midGain << ", blocks of " << test.setup.blockFrames;
        EXPECT_EQ(output.right, filtered(test.mono >= 0.5f ? left : right))
            << test.midGain << ", blocks of " << test.setup.blockFrames;
    }
}

/// A cut doubles the damping, which the bound on the coefficient's room then holds while the two glide.
TEST(ThreeBandEQ, BoundsItsMidDampingWhileItGlides) {
    EffectRig rig("@T7ThreeBandEQ");
    rig.load({{"MidGain", 0.8f}, {"MidFreq", 1.0f}, {"MidQ", 0.0f}});
    // Given with set after load, so the effect begins at the settled boost and glides to the cut.
    // Gain, damping and coefficient move together, and the block below covers only the start of
    // that.
    rig.set("MidGain", 0.2f);
    const float rate = rig.host.sampleRate;
    // The share of the whole way covered in a frame, about 0.00073 at 44100 Hz. The full glide
    // would take some 1378 frames, so the 128 tested stay well within it.
    const float rampFactor = 32.0f * (1.0f / rate);
    const float angle = Fendrel::Dsp::kTwoPi * rig.effect().getParameterInfo(3)->type->toPlain(1.0f) / rate;
    const auto midGainOf = [](float value) { return (std::exp((value - 0.5f) * 15.0f * 0.23f) - 1.0f) / 2.0f; };
    float gain = midGainOf(0.8f), damping = 1.75f, coefficient = chamberlinCoefficient(angle, 1.75f);
    const float gainStep = (midGainOf(0.2f) - gain) * rampFactor;
    const float dampingStep = (3.5f - damping) * rampFactor;
    const float coefficientStep = (chamberlinCoefficient(angle, 3.5f) - coefficient) * rampFactor;
    const float outputGain = std::exp(4.6052f * 0.5f - 2.3026f);

    const Signal input = noise(128, 0.7f); // one block
    Signal expected;
    float previousInput = 0.0f, midBand = 0.0f, midLow = 0.0f;
    int boundedFrames = 0;
    for (const float x : input) {
        // The steps come before the filter, so even the first frame uses values one step away from
        // the old setting.
        gain += gainStep;
        damping += dampingStep;
        coefficient += coefficientStep;
        // The higher the coefficient, the less damping is allowed: at 0.98 the room is 1 and the
        // bound 1 + 0.3 + 0.15 = 1.45.
        const float room = 1.98f - coefficient;
        const float bounded =
            std::min(damping, room + 0.3f * (room * room * room) + 0.15f * (room * room * room * room * room));
        boundedFrames += bounded < damping ? 1 : 0;
        midBand = midBand + coefficient * (((x + previousInput) * gain + 1e-8f - midBand) * bounded - midLow);
        midLow = midLow + coefficient * midBand;
        expected.push_back((x + midBand) * outputGain);
        previousInput = x;
    }
    // If the bound never took hold, the comparison would pass without having tested it.
    ASSERT_GT(boundedFrames, 0);
    EXPECT_EQ(rig.process(input).left, expected);
}

TEST(ThreeBandEQ, DrawsItsCurveAtAnAcceptedSize) {
    EffectRig rig("@T7ThreeBandEQ");
    rig.load({{"LowGain", 1.0f}, {"HighGain", 0.0f}, {"HighFreq", 1.0f}});
    const auto curve = rig.query<Curve>(ThreeBandEQ::kCurveQuery);
    EXPECT_EQ(curve.front(), 15.0f);
    // Half of the low shelf's 15 dB, and at point 459 half of the high shelf's -15 dB. Both must
    // be exact.
    EXPECT_EQ(curve[195], 7.5f);
    EXPECT_EQ(curve[459], -7.5f);

    EXPECT_FALSE(command(rig, ThreeBandEQ::kCurvePointsCode, 0));
    EXPECT_FALSE(command(rig, ThreeBandEQ::kCurvePointsCode, 513));
    // One is the smallest number accepted. As the curve has one point fewer than that, it is empty
    // and its size 0.
    EXPECT_TRUE(command(rig, ThreeBandEQ::kCurvePointsCode, 1));
    EXPECT_EQ(rig.effect().getData(ThreeBandEQ::kCurveQuery).size, 0);
    EXPECT_TRUE(command(rig, ThreeBandEQ::kCurvePointsCode, 101));
    using Markers = std::array<int, 6>;
    // The markers are given as positions on the curve, so they follow the size accepted just
    // before: with 101 the last is 100.
    EXPECT_EQ(rig.query<Markers>(ThreeBandEQ::kMarkersQuery), (Markers{0, 57, 10, 97, 67, 100}));
}

TEST(KillEQ, KillsOneBandAndKeepsTheOthers) {
    const std::pair<const char*, double> bands[] = {{"Low", 40.0}, {"Mid", 630.0}, {"High", 10000.0}};
    for (const auto& killed : bands) {
        EffectRig rig("@T7KillEQ");
        rig.set(killed.first, 1.0f);
        for (const auto& band : bands) {
            // The ids are compared as pointers, which works because both pairs come from the same
            // array.
            if (band == killed)
                EXPECT_LT(responseDb(rig, band.second), -35.0) << killed.first;
            else
                EXPECT_NEAR(responseDb(rig, band.second), 0.0, 0.2) << killed.first;
        }
    }
}

TEST(KillEQ, TheOffsetCarriesACrossoverBeyondItsOwnRange) {
    EffectRig rig("@T7KillEQ");
    rig.load({{"Mid", 1.0f}, {"High", 1.0f}, {"FreqOffset", 0.75f}});
    // With mid and high killed, only the low band sounds, so its -3 dB point shows where the lower
    // crossover lies: four octaves above 200 Hz, at 3200 Hz.
    EXPECT_NEAR(responseDb(rig, 200.0 * 16.0), -3.0, 0.1);
}

TEST(KillEQ, SplitsItsBandsToTheLastBit) {
    // Both crossovers pulled down by the offset. Each allpass path of a splitter divides by one more than its prototype
    // times the square of the warped pole; the prototype times the pole, times the pole again, rounds otherwise here.
    EffectRig rig("@T7KillEQ");
    rig.load({{"High", 1.0f}, {"FreqOffset", 0.12f}});
    const StereoSignal output = rig.process(noise(12000, 0.7f, 5), noise(12000, 0.7f, 6));
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    for (const Sample& expected :
         {Sample{1145, -0.000529466604f, -0.00384457386f}, Sample{6837, 0.015437548f, -0.00206791796f},
          Sample{7975, -0.0207689125f, 0.0224337094f}}) {
        // Nine significant digits are enough to name one float exactly, so the literals can be
        // compared for equality.
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

TEST(KillEQ, ScalesItsBandsByANaturalExponentialOfItsOutput) {
    // With the other bands killed and the low gain at full, the output is the low band times e^(4.60517 x) 0.4: at
    // Output 0 exactly 0.4, so every frame of another Output stands to that one in the ratio e^(4.60517 x), to within
    // the rounding of the two products.
    const auto render = [](float output) {
        EffectRig rig("@T7KillEQ");
        for (const auto& [id, value] : {std::pair{"Mid", 1.0f}, {"High", 1.0f}, {"LowGain", 1.0f}, {"Output", output}})
            rig.set(id, value);
        rig.init();
        return rig.process(sine(2000, 100.0, 44100.0, 0.5f)).left;
    };
    const Signal reference = render(0.0f);
    for (const float output : {0.7f, 0.9f, 0.95f, 1.0f}) {
        const Signal scaled = render(output);
        // The product with 0.4f is made in single precision, so that its rounding is part of the
        // expected ratio. At Output 1 the ratio is about 100.
        const double ratio = std::exp(4.60517f * output) * 0.4f / 0.4;
        double farthest = 0.0;
        for (std::size_t frame = 0; frame < reference.size(); ++frame) {
            // Near the sine's zero crossings the quotient would divide by almost nothing, so those
            // frames are left out.
            if (std::abs(reference[frame]) > 1e-3f)
                farthest = std::max(farthest, std::abs(scaled[frame] / (reference[frame] * ratio) - 1.0));
        }
        EXPECT_LT(farthest, 1.8e-7) << output;
    }
}

TEST(Enhancer, AddsAMonoBassAndATrebleBoost) {
    EffectRig rig("@T7Enhancer");
    const Signal input = noise(1000);
    EXPECT_LT(largestDifference(rig.process(input).left, input), 1e-6f);

    rig.load({{"LowGain", 1.0f}});
    // The right input is silent, so what comes out on the right is bass taken from the left: 0.1 x
    // 2 x 0.85 = 0.17. The long constant gives the filter time to settle.
    EXPECT_NEAR(rig.process(constant(4000, 0.1f), constant(4000, 0.0f)).right.back(), 0.1f * 2.0f * 0.85f, 1e-4f);
    rig.load({{"LowGain", 0.0f}, {"HighGain", 1.0f}});
    EXPECT_NEAR(responseDb(rig, 30.0), 0.0, 0.1);
    EXPECT_GT(responseDb(rig, 15000.0), 11.0);
}

TEST(Enhancer, MakesEvenHarmonicsOfEitherSign) {
    const Signal tone = sine(8820, 3000.0, 44100.0, 0.1f);
    EffectRig rig("@T7Enhancer");
    rig.load({{"Harmonics", 1.0f}});
    Signal plus = rig.process(tone).left;
    // A half-wave's second harmonic is 2 / (3 pi) of its height.
    EXPECT_NEAR(amplitudeAt(lastFrames(plus, 4410), 6000.0, 44100.0), 0.4 * 0.2122, 0.003);
    rig.load({{"HarmPhase", 1.0f}});
    // The other phase turns the added harmonics upside down but not the tone, so the mean of the
    // two renders must be the tone alone.
    std::ranges::transform(plus, rig.process(tone).left, plus.begin(), [](float a, float b) { return (a + b) / 2.0f; });
    EXPECT_LT(largestDifference(plus, tone), 1e-6f);
}

} // namespace

} // namespace Nimb::T7M
